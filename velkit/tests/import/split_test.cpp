// Train and test splits on small examples worked by hand.
#include "import/split.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::size_t> all_rows(std::size_t count) {
  std::vector<std::size_t> rows(count);
  for (std::size_t i = 0; i < count; ++i) rows[i] = i;
  return rows;
}

TEST(KennardStone, StartsFarthestApartThenTakesTheFarthestFromTheSet) {
  // 0 and 10 are farthest apart; then 6 (4 from the set) beats 3 (3 away) and 1 (1 away); then 3
  // (3 away) beats 1. The compound at 1 is left for the test set.
  const velkit::DescriptorColumns table = {{"x"}, {{0, 1, 3, 6, 10}}};
  EXPECT_EQ(velkit::kennard_stone_test_set(table, {0}, all_rows(5), 4),
            (std::vector<bool>{false, true, false, false, false}));
  EXPECT_EQ(velkit::kennard_stone_test_set(table, {0}, all_rows(5), 3),
            (std::vector<bool>{false, true, true, false, false}));
}

TEST(KennardStone, MeasuresDistancesOnStandardisedDescriptors) {
  // Raw, (10, 0) and (0, 1) are farthest apart and (5, 0.5) is next. The second descriptor has a
  // tenth of the first one's spread, so standardised the points are (0,0), (10,0), (0,10), (5,5)
  // in one unit: (10,0) and (0,10) first, then (0,0), 10 away against 7.07 for (5,5).
  const velkit::DescriptorColumns table = {{"x", "y"}, {{0, 10, 0, 5}, {0, 0, 1, 0.5}}};
  EXPECT_EQ(velkit::kennard_stone_test_set(table, {0, 1}, all_rows(4), 3),
            (std::vector<bool>{false, false, false, true}));
  // Only the compounds and descriptors asked for take part.
  EXPECT_EQ(velkit::kennard_stone_test_set(table, {0}, {0, 1, 3}, 2),
            (std::vector<bool>{false, false, true}));
}

TEST(ActivitySplit, TakesEvenlySpreadCompoundsOfTheActivityOrder) {
  // Sorted: 1 (row 1), 2 (row 3), 3 (row 4), 4 (row 2), 5 (row 0).
  const std::vector<double> activities = {5, 1, 4, 2, 3};
  EXPECT_EQ(velkit::activity_test_set(activities, 1),
            (std::vector<bool>{false, false, false, false, true}));
  EXPECT_EQ(velkit::activity_test_set(activities, 2),
            (std::vector<bool>{false, false, true, true, false}));
  EXPECT_EQ(velkit::test_count_for(0.2, 22), 4u);
  EXPECT_EQ(velkit::test_count_for(0.25, 10), 3u);
}

TEST(RandomSplit, ASeedGivesOneSplitOfTheRightSize) {
  const std::vector<bool> first = velkit::random_test_set(50, 10, 7);
  EXPECT_EQ(first, velkit::random_test_set(50, 10, 7));
  EXPECT_NE(first, velkit::random_test_set(50, 10, 8));
  EXPECT_EQ(std::count(first.begin(), first.end(), true), 10);
}

}  // namespace
