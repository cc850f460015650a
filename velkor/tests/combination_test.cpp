#include "combination.h"

#include <gtest/gtest.h>

#include <list>
#include <numeric>
#include <vector>

namespace velkor {
namespace {

struct StepCase {
  std::vector<int> before;
  std::vector<int> after;
  bool stepped;
};

TEST(NextCombination, StepsFromOneToFiveTakenThree) {
  const std::vector<int> full{1, 2, 3, 4, 5};
  const StepCase cases[] = {
      {{1, 2, 5}, {1, 3, 4}, true}, {{1, 4, 5}, {2, 3, 4}, true},  {{1, 2, 3}, {1, 2, 4}, true},
      {{2, 4, 5}, {3, 4, 5}, true}, {{3, 4, 5}, {3, 4, 5}, false},  // the last one is left as it is
  };
  for (const StepCase& c : cases) {
    std::vector<int> comb = c.before;
    SCOPED_TRACE(comb[0] * 100 + comb[1] * 10 + comb[2]);
    EXPECT_EQ(next_combination(full.begin(), full.end(), comb.begin(), comb.end()), c.stepped);
    EXPECT_EQ(comb, c.after);
  }
}

// All k-subsets of 1..n in lexicographic order, built by counting through bit masks and sorting
// (a second method, independent of the step).
std::vector<std::vector<int>> all_subsets(int n, int k) {
  std::vector<std::vector<int>> subsets;
  for (unsigned mask = 0; mask < (1u << n); ++mask) {
    std::vector<int> s;
    for (int b = 0; b < n; ++b) {
      if (mask & (1u << b)) s.push_back(b + 1);
    }
    if (static_cast<int>(s.size()) == k) subsets.push_back(s);
  }
  std::sort(subsets.begin(), subsets.end());
  return subsets;
}

long long binomial(int n, int k) {
  long long c = 1;
  for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
  return c;
}

TEST(NextCombination, EnumeratesEveryCombinationInLexicographicOrder) {
  for (int n = 1; n <= 8; ++n) {
    for (int k = 1; k <= n; ++k) {
      SCOPED_TRACE(n * 10 + k);
      std::vector<int> full(n);
      std::iota(full.begin(), full.end(), 1);
      std::vector<int> comb(full.begin(), full.begin() + k);
      std::vector<std::vector<int>> seen{comb};
      while (next_combination(full.data(), full.data() + n, comb.data(), comb.data() + k)) {
        seen.push_back(comb);
      }
      EXPECT_EQ(static_cast<long long>(seen.size()), binomial(n, k));
      EXPECT_EQ(seen, all_subsets(n, k));
    }
  }
}

TEST(NextCombination, WorksOnBidirectionalIteratorsAndAnyValues) {
  const std::list<char> full{'a', 'c', 'e', 'g'};
  std::list<char> comb{'a', 'g'};
  ASSERT_TRUE(next_combination(full.begin(), full.end(), comb.begin(), comb.end()));
  EXPECT_EQ(comb, (std::list<char>{'c', 'e'}));
}

TEST(NextCombination, FullSelectionAndEmptyCombinationHaveNoSuccessor) {
  std::vector<int> full{1, 2, 3};
  std::vector<int> comb = full;
  EXPECT_FALSE(next_combination(full.begin(), full.end(), comb.begin(), comb.end()));
  EXPECT_EQ(comb, full);
  std::vector<int> empty;
  EXPECT_FALSE(next_combination(full.begin(), full.end(), empty.begin(), empty.end()));
}

TEST(NextCombination, ValueOutsideTheFullSequenceEndsWithoutReadingPastIt) {
  std::vector<int> full{1, 2, 3, 4};
  std::vector<int> comb{1, 9};
  EXPECT_FALSE(next_combination(full.begin(), full.end(), comb.begin(), comb.end()));
}

}  // namespace
}  // namespace velkor
