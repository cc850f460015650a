// velkor's side of velkit heavy's tail balancing. A run of a part of the heavy search tells its
// parent program, on the progress descriptor, which ranks it searches; told to by the parent
// on the control descriptor (VELKOR_CONTROL_FD), it stops early and leaves the end of its range
// to another process, which the parent then starts on exactly those ranks.
//
// The lines, each ended by "\n" (besides the "done total" lines of the progress line):
//   to the parent, as the search begins:  "range B E T"  its ranks B ... E - 1 of T
//   from the parent:                      "split MIN P"  keep the first of P equal shares of
//                                                        what is left (at least MIN
//                                                        combinations) and leave the rest to
//                                                        other processes, if that is at least
//                                                        MIN too; "split MIN" is P = 2
//   to the parent, for each request:      "split E"      the run now ends before rank E; the
//                                                        ranks from E on are another's
//                                     or  "keep"         the range stays as it is
// A request that arrives after the search has ended is never answered: the parent learns so
// when the progress descriptor closes.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "shard.h"

namespace velkor {

// Writes "range B E T" to the descriptor (nothing when it is -1).
void announce_range(int feed_fd, const RankRange& range, std::uint64_t total);

class RangeControl {
 public:
  // control_fd: where the requests come from (read without waiting); feed_fd: where the
  // answers go. `range`: the ranks the run searches.
  RangeControl(int control_fd, int feed_fd, RankRange range);

  // With `visited` combinations of the range behind (at least 1) and `count` to visit in all:
  // reads the requests that have arrived (at most every few milliseconds) and answers them.
  // Returns the count to visit now, `count` or less but above `visited` when it is less.
  std::uint64_t checkpoint(std::uint64_t visited, std::uint64_t count);

  const RankRange& range() const { return range_; }

 private:
  std::uint64_t answer(const std::string& request, std::uint64_t visited, std::uint64_t count);

  int control_fd_;
  int feed_fd_;
  RankRange range_;
  std::string pending_;  // a request not yet complete
  bool open_ = true;     // false once the control descriptor has ended or failed
  std::chrono::steady_clock::time_point last_read_{};
};

}  // namespace velkor
