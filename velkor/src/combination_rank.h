// Counting and ranking the combinations of the heavy search: how many there are, and which one
// stands at a given place of the lexicographic order, without stepping to it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace velkor {

// The number of ways to take k of n things, or nothing when it does not fit in 64 bits.
// Zero when k < 0 or k > n.
std::optional<std::uint64_t> binomial_count(int n, int k);

// The combination of k values taken from first ... last (ascending, counted as given) that
// stands at place `rank` (0 = first) of the lexicographic order, as next_combination steps
// through it. The rank must be below binomial_count(last - first + 1, k).
std::vector<int> unrank_combination(std::uint64_t rank, int first, int last, int k);

// The same for many ranks of one search, from a table of the binomial coefficients it needs.
class CombinationRanks {
 public:
  CombinationRanks(int first, int last, int k);
  std::vector<int> unrank(std::uint64_t rank) const;

 private:
  int first_, last_, k_, size_;
  std::vector<std::uint64_t> groups_;  // C(a, r), row a, column r
};

}  // namespace velkor
