// Which running part a free job splits: the one with the most time left, when that is worth
// several start-ups of a new part.
#include "shards/tail_balance.h"

#include <gtest/gtest.h>

namespace velkit {
namespace {

TEST(ChooseSplit, TakesThePartWithTheMostTimeLeftWhenItIsWorthAStart) {
  struct Case {
    const char* what;
    std::vector<RunningPart> parts;
    double startup;
    int free;
    int part;             // expected choice, -1 for none
    std::uint64_t least;  // expected least combinations of a piece
    int pieces;
  };
  const Case cases[] = {
      {"nothing runs", {}, 0.05, 3, -1, 0, 0},
      // 12.5 s left against 10 s: the slower part has more time left though fewer
      // combinations; cut into two pieces, each near the other part's 10 s.
      {"most time, not most combinations",
       {{1'000'000, 100'000}, {500'000, 40'000}},
       0.05,
       3,
       1,
       4000,
       2},
      // 10 s left and nothing else long: as many pieces as the free jobs can take, each of at
      // least two start-ups' work.
      {"a part whose pace is not known yet",
       {{1'000'000, 0.0}, {10'000, 1000}},
       0.05,
       3,
       1,
       100,
       4},
      {"no job free", {{10'000, 1000}}, 0.05, 0, -1, 0, 0},
      // 0.3 s left, worth splitting from 0.2 s: two pieces, though three jobs are free.
      {"a short tail", {{30'000, 100'000}}, 0.05, 3, 0, 10'000, 2},
      // 0.15 s left: less than four start-ups of 0.05 s.
      {"too little left", {{15'000, 100'000}}, 0.05, 3, -1, 0, 0},
      // Start-ups of no measurable length: at least 20 ms left, each piece 10 ms of work.
      {"start-ups free", {{3'000, 100'000}}, 0.0, 1, 0, 1000, 2},
      {"start-ups free, too short", {{1'000, 100'000}}, 0.0, 1, -1, 0, 0},
      {"one combination left", {{1, 1e-3}}, 0.0, 1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SplitChoice choice = choose_split(c.parts, c.startup, c.free);
    EXPECT_EQ(choice.part, c.part);
    EXPECT_EQ(choice.least, c.least);
    EXPECT_EQ(choice.pieces, c.pieces);
  }
}

}  // namespace
}  // namespace velkit
