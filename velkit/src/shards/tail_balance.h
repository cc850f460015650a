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
  std::uint64_t least = 0;  // combinations each piece must hold at least
  int pieces = 0;           // the part keeps one of them, new parts take the others
};

// A new part costs `startup` seconds before it searches (the start of velkor, the data set,
// the conditioning, the screen's tables). Splitting a part with t seconds left into p pieces
// ends it after t / p, the new ones after startup + t / p: worth it while t is several
// start-ups long. The part with the most time left is chosen; it is cut into as many pieces
// as make each about as long as the part with the next most time left (or as a few start-ups,
// when no other part is long), but never more than the `free` jobs can take beside it. Each
// piece must hold at least two start-ups' worth of combinations at the part's own rate
// (velkor refuses the split otherwise: its rate has fallen or its end is near).
SplitChoice choose_split(const std::vector<RunningPart>& parts, double startup, int free);

}  // namespace velkit
