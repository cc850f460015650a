/*
 * Streams text into a temporary file and renames it onto the target. The order is open(), then
 * write() as often as needed, then commit(); a failed write is only remembered in failed_ and
 * reported by commit(). temporary_ stays set until the rename succeeds, which tells the destructor
 * that there is a file to remove.
 */
#include "common/streamed_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace velkit {

StreamedOutput::~StreamedOutput() {
  if (file_ != nullptr) std::fclose(file_);
  if (!temporary_.empty()) std::remove(temporary_.c_str());
}

bool StreamedOutput::open(const std::string& path, std::string& error) {
  path_ = path;
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int descriptor = mkstemp(pattern.data());
  // The name stays in the local pattern until both calls succeed, so a failure has to close and
  // remove here.
  if (descriptor < 0 || (file_ = fdopen(descriptor, "wb")) == nullptr) {
    if (descriptor >= 0) {
      ::close(descriptor);
      std::remove(pattern.c_str());
    }
    error = "Can not write '" + path + "'";
    return false;
  }
  temporary_ = pattern;
  return true;
}

void StreamedOutput::write(std::string_view text) {
  if (file_ != nullptr && !failed_ &&
      std::fwrite(text.data(), 1, text.size(), file_) != text.size())
    failed_ = true;
}

bool StreamedOutput::commit(std::string& error) {
  bool ok = file_ != nullptr && !failed_;
  // fclose writes out what is still buffered, so a full disk may show only here and its result
  // counts.
  if (file_ != nullptr && std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  if (ok) {
    // mkstemp makes the file readable by its owner alone; an output is as readable as any other.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temporary_.c_str(), 0666 & ~mask);
    ok = std::rename(temporary_.c_str(), path_.c_str()) == 0;
  }
  if (!ok) {
    error = "Can not write '" + path_ + "'";
    return false;
  }
  temporary_.clear();
  return true;
}

}  // namespace velkit
