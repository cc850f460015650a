#include "whole_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace velkor {

namespace {

// The permissions fopen() gives a new file: 0666 under the umask (mkstemp makes it 0600).
mode_t new_file_mode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

}  // namespace

bool write_whole_file(const std::string& name, const std::function<bool(std::FILE*)>& write,
                      std::string& error) {
  const std::string pattern = name + ".XXXXXX";
  std::vector<char> temporary(pattern.begin(), pattern.end());
  temporary.push_back('\0');
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  ::fchmod(fd, new_file_mode());
  std::FILE* out = ::fdopen(fd, "w");
  if (!out) {
    error = std::strerror(errno);
    ::close(fd);
    std::remove(temporary.data());
    return false;
  }
  bool ok = write(out);
  if (!ok && std::ferror(out)) error = std::strerror(errno);
  if (std::fclose(out) != 0 && ok) {
    ok = false;
    error = std::strerror(errno);
  }
  if (ok && std::rename(temporary.data(), name.c_str()) != 0) {
    ok = false;
    error = std::strerror(errno);
  }
  if (!ok) {
    if (error.empty()) error = "a write failed";
    std::remove(temporary.data());
  }
  return ok;
}

}  // namespace velkor
