// velkor's side of the tail balancing: the requests on the control descriptor and the answers
// on the progress descriptor, over real pipes.
#include "range_control.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace velkor {
namespace {

struct Pipe {
  Pipe() {
    EXPECT_EQ(pipe(fds), 0);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  void put(const std::string& text) {
    EXPECT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  std::string take() {
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    return text;
  }
  int fds[2] = {-1, -1};
};

// Requests are read at most every few milliseconds.
void wait_past_interval() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

TEST(RangeControl, GivesAwayTheLaterHalfOnlyWhenEachSideKeepsEnough) {
  Pipe control, feed;
  announce_range(feed.fds[1], RankRange{1000, 21000}, 50000);
  EXPECT_EQ(feed.take(), "range 1000 21000 50000\n");
  RangeControl range(control.fds[0], feed.fds[1], RankRange{1000, 21000});
  // Nothing asked: the count stays.
  EXPECT_EQ(range.checkpoint(4096, 20000), 20000u);
  EXPECT_EQ(feed.take(), "");
  // 15,904 left: the later 7,952 go, the run keeps 12,048 and ends before rank 13,048.
  wait_past_interval();
  control.put("split 100\n");
  EXPECT_EQ(range.checkpoint(4096, 20000), 12048u);
  EXPECT_EQ(feed.take(), "split 13048\n");
  EXPECT_EQ(range.range().end, 13048u);
  // Too little left for the least asked; then a line that is no request, and half of one.
  wait_past_interval();
  control.put("split 5000\nhello\nsplit 0\nsplit 12x\nsp");
  EXPECT_EQ(range.checkpoint(8192, 12048), 12048u);
  EXPECT_EQ(feed.take(), "keep\n");
  wait_past_interval();
  control.put("lit 1\n");  // completes "split 1": 3,856 left, 1,928 go
  EXPECT_EQ(range.checkpoint(8192, 12048), 10120u);
  EXPECT_EQ(feed.take(), "split 11120\n");
  // Three shares of the 1,927 left: the run keeps 642 and leaves 1,285 to the others.
  wait_past_interval();
  control.put("split 10 3\nsplit 10 1\nsplit 10 3 3\nsplit -3\n");
  EXPECT_EQ(range.checkpoint(8193, 10120), 8835u);
  EXPECT_EQ(feed.take(), "split 9835\n");
  // With one combination left nothing can go; once the parent is gone nothing is read.
  wait_past_interval();
  control.put("split 1\n");
  EXPECT_EQ(range.checkpoint(8834, 8835), 8835u);
  EXPECT_EQ(feed.take(), "keep\n");
  close(control.fds[1]);
  control.fds[1] = -1;
  wait_past_interval();
  EXPECT_EQ(range.checkpoint(8834, 8835), 8835u);
  EXPECT_EQ(feed.take(), "");
}

}  // namespace
}  // namespace velkor
