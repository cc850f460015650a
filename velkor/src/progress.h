// The progress line of a long search: candidates done, percentage, models per second and the
// time left, on a terminal, rewritten at most twice a second and erased at the end. A second
// form, one "done total" line at a time, up to twenty a second (a hundred in the first
// quarter of a second), goes to a descriptor that a parent program reads.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace velkor {

class ProgressLine {
 public:
  // terminal: where the line is shown, or null; feed_fd: where the plain lines go, or -1.
  // total: the candidates of the whole search.
  ProgressLine(std::FILE* terminal, int feed_fd, std::uint64_t total);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine() { finish(); }

  // `done` candidates are behind; shown when half a second has passed since the last showing.
  void update(std::uint64_t done);
  // The search has `total` candidates now (a part that stops early has fewer).
  void set_total(std::uint64_t total) { total_ = total; }
  // Erases the line from the terminal and sends the last count; later updates show nothing.
  void finish();

 private:
  void show_line(std::uint64_t done, double seconds);
  void feed_count(std::uint64_t done);

  std::FILE* terminal_;
  int feed_fd_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  bool shown_ = false;
  bool finished_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;       // of the terminal's line
  std::chrono::steady_clock::time_point last_feed_;  // of the descriptor's line
};

// "1 h 05 min", "3 min 20 s", "42 s": a span of seconds for people.
void format_duration(double seconds, char* text, std::size_t size);

}  // namespace velkor
