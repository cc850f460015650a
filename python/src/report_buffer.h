// A C stream whose text is kept in memory and can be read while another thread writes it: the
// report of a search that runs on a thread of its own, shown piece by piece as it grows.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace velkor_python {

class ReportBuffer {
 public:
  // Throws std::bad_alloc when the stream cannot be opened.
  ReportBuffer();
  ~ReportBuffer();
  ReportBuffer(const ReportBuffer&) = delete;
  ReportBuffer& operator=(const ReportBuffer&) = delete;

  // The stream to write to, on any one thread.
  std::FILE* stream() const { return stream_; }

  // The text written since the last call (what the stream has handed over so far).
  std::string take_new();

  // Closes the stream and returns everything written to it.
  std::string finish();

 private:
  static ssize_t write(void* cookie, const char* bytes, std::size_t size);

  std::mutex mutex_;
  std::string text_;
  std::size_t taken_ = 0;
  std::FILE* stream_ = nullptr;
};

}  // namespace velkor_python
