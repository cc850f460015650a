#include "progress.h"

#include <unistd.h>

#include <cinttypes>
#include <cmath>

namespace velkor {

namespace {

constexpr double kInterval = 0.5;  // seconds between two showings on the terminal
// Between two lines to the descriptor; more often in the first quarter of a second, so that
// the parent learns the pace of a new part soon.
constexpr double kFeedInterval = 0.05;
constexpr double kYoungFeedInterval = 0.01;
constexpr double kYoung = 0.25;

// Writes the whole text to the descriptor; a reader that went away is not an error of ours.
void feed(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, text, size);
    if (put <= 0) return;
    text += put;
    size -= static_cast<std::size_t>(put);
  }
}

}  // namespace

void format_duration(double seconds, char* text, std::size_t size) {
  if (!std::isfinite(seconds) || seconds < 0) {
    std::snprintf(text, size, "?");
    return;
  }
  const long whole = std::lround(seconds);
  if (whole >= 3600) {
    std::snprintf(text, size, "%ld h %02ld min", whole / 3600, whole % 3600 / 60);
  } else if (whole >= 60) {
    std::snprintf(text, size, "%ld min %02ld s", whole / 60, whole % 60);
  } else {
    std::snprintf(text, size, "%ld s", whole);
  }
}

ProgressLine::ProgressLine(std::FILE* terminal, int feed_fd, std::uint64_t total)
    : terminal_(terminal),
      feed_fd_(feed_fd),
      total_(total),
      start_(std::chrono::steady_clock::now()),
      last_(start_),
      last_feed_(start_) {}

void ProgressLine::update(std::uint64_t done) {
  done_ = done;
  if (finished_ || (!terminal_ && feed_fd_ < 0)) return;
  const auto now = std::chrono::steady_clock::now();
  const double age = std::chrono::duration<double>(now - start_).count();
  const double interval = age < kYoung ? kYoungFeedInterval : kFeedInterval;
  if (feed_fd_ >= 0 && std::chrono::duration<double>(now - last_feed_).count() >= interval) {
    last_feed_ = now;
    feed_count(done);
  }
  if (!terminal_ || std::chrono::duration<double>(now - last_).count() < kInterval) return;
  last_ = now;
  show_line(done, std::chrono::duration<double>(now - start_).count());
}

void ProgressLine::feed_count(std::uint64_t done) {
  char line[64];
  const int size = std::snprintf(line, sizeof line, "%" PRIu64 " %" PRIu64 "\n", done, total_);
  feed(feed_fd_, line, static_cast<std::size_t>(size));
}

void ProgressLine::show_line(std::uint64_t done, double seconds) {
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  const double share = total_ > 0 ? 100.0 * static_cast<double>(done) / total_ : 100.0;
  char left[32];
  format_duration(rate > 0 ? static_cast<double>(total_ - done) / rate : NAN, left, sizeof left);
  // "\r" goes back to the start of the line, "\033[K" clears what a longer line left there.
  std::fprintf(terminal_,
               "\r\033[Kheavy search: %" PRIu64 " of %" PRIu64
               " combinations (%.1f%%), %.3g models/s, %s left",
               done, total_, share, rate, left);
  std::fflush(terminal_);
  shown_ = true;
}

void ProgressLine::finish() {
  if (finished_) return;
  finished_ = true;
  if (feed_fd_ >= 0) feed_count(done_);
  if (terminal_ && shown_) {
    std::fprintf(terminal_, "\r\033[K");
    std::fflush(terminal_);
  }
}

}  // namespace velkor
