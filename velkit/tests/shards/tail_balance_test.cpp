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
    int part;             // expected choice, -1 for none
    std::uint64_t least;  // expected least combinations each half keeps
  };
  const Case cases[] = {
      {"nothing runs", {}, 0.05, -1, 0},
      // 10 s left against 2 s: the slower part has more time left though fewer combinations.
      {"most time, not most combinations",
       {{1'000'000, 100'000}, {500'000, 40'000}},
       0.05,
       1,
       2000},
      {"a part whose pace is not known yet", {{1'000'000, 0.0}, {10'000, 1000}}, 0.05, 1, 50},
      // 0.15 s left: less than four start-ups of 0.05 s.
      {"too little left", {{15'000, 100'000}}, 0.05, -1, 0},
      // Start-ups of no measurable length: at least 20 ms left, each half 10 ms of work.
      {"start-ups free", {{3'000, 100'000}}, 0.0, 0, 1000},
      {"start-ups free, too short", {{1'000, 100'000}}, 0.0, -1, 0},
      {"one combination left", {{1, 1e-3}}, 0.0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SplitChoice choice = choose_split(c.parts, c.startup);
    EXPECT_EQ(choice.part, c.part);
    EXPECT_EQ(choice.least, c.least);
  }
}

}  // namespace
}  // namespace velkit
