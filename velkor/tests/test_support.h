// Small helpers shared by the velkor unit tests.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scanner.h"

namespace velkor_test {

// Puts /dev/null on standard input for its lifetime. The better-without-constant report waits
// for a key when standard input is a terminal; tests that reach it read from /dev/null
// instead, so a run from a shell does not stop.
class StdinFromNull {
 public:
  StdinFromNull() : saved_(dup(STDIN_FILENO)) {
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) {
      dup2(null_fd, STDIN_FILENO);
      close(null_fd);
    }
  }
  ~StdinFromNull() {
    if (saved_ >= 0) {
      dup2(saved_, STDIN_FILENO);
      close(saved_);
    }
  }
  StdinFromNull(const StdinFromNull&) = delete;
  StdinFromNull& operator=(const StdinFromNull&) = delete;

 private:
  int saved_;
};

// A scanner over an in-memory stream holding `text`.
struct TextStream {
  explicit TextStream(const std::string& text)
      : bytes(text), file(fmemopen(bytes.data(), bytes.size(), "r")), scanner(file) {}
  ~TextStream() { std::fclose(file); }
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  std::string bytes;
  std::FILE* file;
  velkor::Scanner scanner;
};

// Design matrix [1 | d] for one descriptor.
inline std::vector<double> with_constant(const std::vector<double>& d) {
  std::vector<double> design;
  for (double v : d) {
    design.push_back(1.0);
    design.push_back(v);
  }
  return design;
}

}  // namespace velkor_test
