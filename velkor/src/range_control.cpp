#include "range_control.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>

namespace velkor {

namespace {

// Reading the descriptor costs a system call; the search passes a checkpoint far more often.
constexpr std::chrono::milliseconds kReadInterval{2};

// Writes the whole line; a parent that went away is not an error of ours.
void send(int fd, const char* text, int size) {
  while (fd >= 0 && size > 0) {
    const ssize_t put = write(fd, text, static_cast<std::size_t>(size));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text += put;
    size -= static_cast<int>(put);
  }
}

}  // namespace

void announce_range(int feed_fd, const RankRange& range, std::uint64_t total) {
  char line[96];
  const int size = std::snprintf(line, sizeof line, "range %" PRIu64 " %" PRIu64 " %" PRIu64 "\n",
                                 range.begin, range.end, total);
  send(feed_fd, line, size);
}

RangeControl::RangeControl(int control_fd, int feed_fd, RankRange range)
    : control_fd_(control_fd), feed_fd_(feed_fd), range_(range) {
  const int flags = fcntl(control_fd_, F_GETFL);
  open_ = flags != -1 && fcntl(control_fd_, F_SETFL, flags | O_NONBLOCK) != -1;
}

std::uint64_t RangeControl::checkpoint(std::uint64_t visited, std::uint64_t count) {
  if (!open_) return count;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_read_ < kReadInterval) return count;
  last_read_ = now;
  char buffer[256];
  for (;;) {
    const ssize_t got = read(control_fd_, buffer, sizeof buffer);
    if (got > 0) {
      pending_.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) open_ = false;
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  std::size_t start = 0;
  for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
    count = answer(pending_.substr(start, end - start), visited, count);
  }
  pending_.erase(0, start);
  return count;
}

std::uint64_t RangeControl::answer(const std::string& request, std::uint64_t visited,
                                   std::uint64_t count) {
  std::uint64_t least = 0;
  std::uint64_t parts = 2;
  char tail = '\0';
  // Anything but "split MIN" or "split MIN PARTS" is not a request of velkit's: it is left
  // unanswered.
  const int read =
      std::sscanf(request.c_str(), "split %" SCNu64 " %" SCNu64 "%c", &least, &parts, &tail);
  if ((read != 1 && read != 2) || least == 0 || parts < 2 || request.compare(0, 6, "split ") != 0 ||
      request.find_first_not_of("split 0123456789") != std::string::npos)
    return count;
  const std::uint64_t left = count - visited;
  // The run keeps the first of `parts` equal shares, at least `least`, and gives the rest away.
  const std::uint64_t share = std::max(left / parts, std::min(least, left));
  const std::uint64_t given = left - share;
  char line[64];
  int size;
  if (given >= least) {
    count -= given;
    range_.end = range_.begin + count;
    size = std::snprintf(line, sizeof line, "split %" PRIu64 "\n", range_.end);
  } else {
    size = std::snprintf(line, sizeof line, "keep\n");
  }
  send(feed_fd_, line, size);
  return count;
}

}  // namespace velkor
