// An output file written piece by piece and put in place whole: the text goes into a temporary
// file beside the target, which replaces the target only when commit() succeeds. A run that ends
// before that leaves the older file as it was.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace velkit {

class StreamedOutput {
 public:
  StreamedOutput() = default;
  ~StreamedOutput();  // removes the temporary file unless committed
  StreamedOutput(const StreamedOutput&) = delete;
  StreamedOutput& operator=(const StreamedOutput&) = delete;

  // Starts the temporary file for `path`; false with `error` naming the file.
  bool open(const std::string& path, std::string& error);
  void write(std::string_view text);
  // Flushes, closes and renames onto the target; false with `error` when any write failed.
  bool commit(std::string& error);

 private:
  std::string path_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace velkit
