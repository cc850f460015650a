// A C stream that writes into memory, for the library routines of velkor and karvent that print
// on a stream: what they printed is read back as text.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velkit {

class MemoryStream {
 public:
  MemoryStream() : stream_(open_memstream(&buffer_, &size_)) {}
  ~MemoryStream() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  // nullptr when no stream could be opened.
  std::FILE* stream() const { return stream_; }
  // Everything printed so far.
  std::string text() {
    if (stream_ == nullptr) return "";
    std::fflush(stream_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_;
};

}  // namespace velkit
