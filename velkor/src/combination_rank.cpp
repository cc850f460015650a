#include "combination_rank.h"

#include <numeric>

namespace velkor {

std::optional<std::uint64_t> binomial_count(int n, int k) {
  if (k < 0 || k > n) return 0;
  if (k > n - k) k = n - k;
  std::uint64_t count = 1;
  // count = C(n, j) before each pass. C(n, j) * (n - j) is a multiple of j + 1; dividing out
  // the common factor of count and j + 1 first keeps the product from overflowing before the
  // result does.
  for (int j = 0; j < k; ++j) {
    const std::uint64_t divisor = static_cast<std::uint64_t>(j) + 1;
    const std::uint64_t common = std::gcd(count, divisor);
    const std::uint64_t factor = static_cast<std::uint64_t>(n - j) / (divisor / common);
    if (__builtin_mul_overflow(count / common, factor, &count)) return std::nullopt;
  }
  return count;
}

CombinationRanks::CombinationRanks(int first, int last, int k)
    : first_(first), last_(last), k_(k), size_(last - first + 1) {
  const std::size_t rows = size_ > 0 ? static_cast<std::size_t>(size_) + 1 : 1;
  const std::size_t columns = k > 0 ? static_cast<std::size_t>(k) : 1;
  groups_.assign(rows * columns, 0);
  // C(a, r) for a = 0 ... size and r = 0 ... k - 1, saturated where it does not fit: a rank
  // below 2^64 never skips a group that large.
  for (std::size_t a = 0; a < rows; ++a) {
    for (std::size_t r = 0; r < columns; ++r) {
      groups_[a * columns + r] =
          binomial_count(static_cast<int>(a), static_cast<int>(r)).value_or(UINT64_MAX);
    }
  }
}

std::vector<int> CombinationRanks::unrank(std::uint64_t rank) const {
  std::vector<int> combination;
  combination.reserve(k_ > 0 ? static_cast<std::size_t>(k_) : 0);
  const std::size_t columns = k_ > 0 ? static_cast<std::size_t>(k_) : 1;
  int value = first_;
  for (int position = 0; position < k_; ++position, ++value) {
    // The combinations that keep `value` at this place fill the remaining places from the
    // values above it, C(last - value, k - position - 1) of them; skip whole groups of them
    // until the rank falls inside one.
    const std::size_t r = static_cast<std::size_t>(k_ - position - 1);
    for (; value <= last_; ++value) {
      const std::uint64_t group = groups_[static_cast<std::size_t>(last_ - value) * columns + r];
      if (rank < group) break;
      rank -= group;
    }
    combination.push_back(value);
  }
  return combination;
}

std::vector<int> unrank_combination(std::uint64_t rank, int first, int last, int k) {
  return CombinationRanks(first, last, k).unrank(rank);
}

}  // namespace velkor
