/*
 * Gathers what is written to a stdio stream in a string, through a write callback. The mutex lets
 * one thread read while another writes; text still in stdio's buffer reaches only finish.
 */
#include "report_buffer.h"

#include <new>

namespace velkor_python {

ReportBuffer::ReportBuffer() {
  cookie_io_functions_t functions{};
  functions.write = &ReportBuffer::write;
  stream_ = fopencookie(this, "w", functions);
  if (!stream_) throw std::bad_alloc{};
}

ReportBuffer::~ReportBuffer() {
  if (stream_) std::fclose(stream_);
}

ssize_t ReportBuffer::write(void* cookie, const char* bytes, std::size_t size) {
  auto* buffer = static_cast<ReportBuffer*>(cookie);
  try {
    const std::lock_guard<std::mutex> lock(buffer->mutex_);
    buffer->text_.append(bytes, size);
  } catch (const std::bad_alloc&) {
    return -1;  // the stream's error indicator: the run ends with ReportLost
  }
  return static_cast<ssize_t>(size);
}

std::string ReportBuffer::take_new() {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::string fresh = text_.substr(taken_);
  taken_ = text_.size();
  return fresh;
}

std::string ReportBuffer::finish() {
  if (stream_) {
    // Closing flushes the remaining text through write, which takes the mutex, so it must come
    // before the lock below.
    std::fclose(stream_);
    stream_ = nullptr;
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  return text_;
}

}  // namespace velkor_python
