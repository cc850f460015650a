// The choice behind velkit heavy's tail balancing: when a job is free and no shard waits, which
// running part should leave the later half of its range to a new velkor process, if any.
#pragma once

#include <cstdint>
#include <vector>

namespace velkit {

// What the runner knows of a part that runs and can still be asked.
struct RunningPart {
  std::uint64_t left = 0;  // combinations of its range still to search
  double rate = 0.0;       // combinations it searches a second; 0 while not yet known
};

struct SplitChoice {
  int part = -1;            // index into the parts; -1: none is worth splitting
  std::uint64_t least = 0;  // combinations each half must keep at least
};

// A new part costs `startup` seconds before it searches (the start of velkor, the data set,
// the conditioning). Splitting a part with t seconds left ends it after t / 2, the new one
// after startup + t / 2: worth it while t is several start-ups long. The part with the most
// time left is chosen, and each half must keep at least a start-up's worth of combinations at
// its own rate (velkor refuses the split otherwise: its rate has fallen or its end is near).
SplitChoice choose_split(const std::vector<RunningPart>& parts, double startup);

}  // namespace velkit
