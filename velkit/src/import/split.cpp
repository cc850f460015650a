/*
 * Chooses which compounds form the test set, by descriptor distance, by activity rank or by a
 * seeded draw. The three selectors return one flag per compound, true for test, indexed by
 * position in the input and not by table row. The Kennard-Stone path first standardises the chosen
 * descriptors into one row-major matrix. random_test_set and shuffled_order both draw through
 * uniform_below, so a seed leads them through the same shuffle.
 */
#include "import/split.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace velkit {

std::size_t test_count_for(double fraction, std::size_t compounds) {
  // llround takes halves away from zero: a fraction of 0.25 of 10 compounds is 2.5 and gives 3.
  return static_cast<std::size_t>(std::llround(fraction * static_cast<double>(compounds)));
}

namespace {

// The descriptors `columns` over `rows`, standardised, row-major: rows.size() x columns.size().
// A descriptor without spread is left at 0.
std::vector<double> standardised_rows(const DescriptorColumns& table,
                                      const std::vector<std::size_t>& columns,
                                      const std::vector<std::size_t>& rows) {
  const std::size_t m = rows.size(), n = columns.size();
  std::vector<double> values(m * n, 0.0);
  for (std::size_t c = 0; c < n; ++c) {
    const std::vector<double>& column = table.columns[columns[c]];
    // The cells must hold numbers: a single NaN among `rows` would make the mean, and with it the
    // whole standardised column, NaN.
    double mean = 0.0;
    for (std::size_t i : rows) mean += column[i];
    mean /= static_cast<double>(m);
    double squares = 0.0;
    for (std::size_t i : rows) squares += (column[i] - mean) * (column[i] - mean);
    const double deviation = m > 1 ? std::sqrt(squares / static_cast<double>(m - 1)) : 0.0;
    // Skipping a constant column avoids dividing by zero; its zeros add nothing to a distance.
    if (deviation == 0.0) continue;
    for (std::size_t r = 0; r < m; ++r) values[r * n + c] = (column[rows[r]] - mean) / deviation;
  }
  return values;
}

// The root is left out because only comparisons are made, and squaring keeps their order.
double squared_distance(const double* a, const double* b, std::size_t n) {
  double sum = 0.0;
  for (std::size_t c = 0; c < n; ++c) sum += (a[c] - b[c]) * (a[c] - b[c]);
  return sum;
}

}  // namespace

std::vector<bool> kennard_stone_test_set(const DescriptorColumns& table,
                                         const std::vector<std::size_t>& columns,
                                         const std::vector<std::size_t>& rows,
                                         std::size_t training_count) {
  const std::size_t m = rows.size(), n = columns.size();
  std::vector<bool> test(m, true);
  if (training_count == 0 || m == 0) return test;
  const std::vector<double> x = standardised_rows(table, columns, rows);
  const auto row = [&x, n](std::size_t r) { return x.data() + r * n; };

  std::size_t first = 0, second = m > 1 ? 1 : 0;
  // Starting below zero lets a pair at distance 0 count, so identical compounds still yield a
  // pair. The strict comparison keeps the first of equal pairs.
  double farthest = -1.0;
  for (std::size_t a = 0; a < m; ++a)
    for (std::size_t b = a + 1; b < m; ++b)
      if (const double d = squared_distance(row(a), row(b), n); d > farthest) {
        farthest = d;
        first = a;
        second = b;
      }
  // nearest[r]: squared distance of compound r to its nearest training compound.
  std::vector<double> nearest(m);
  for (std::size_t r = 0; r < m; ++r) nearest[r] = squared_distance(row(r), row(first), n);
  test[first] = false;
  std::size_t chosen = 1, next = second;
  // `first` is already in, so a `training_count` of 1 skips the loop. The bound on m ends it when
  // no test compound is left.
  while (chosen < training_count && chosen < m) {
    test[next] = false;
    ++chosen;
    double best = -1.0;
    for (std::size_t r = 0; r < m; ++r) {
      if (!test[r]) continue;
      nearest[r] = std::min(nearest[r], squared_distance(row(r), row(next), n));
      if (nearest[r] > best) {
        best = nearest[r];
        next = r;
      }
    }
  }
  return test;
}

std::vector<bool> activity_test_set(const std::vector<double>& activities, std::size_t test_count) {
  const std::size_t m = activities.size();
  std::vector<std::size_t> order(m);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The activities must not be NaN, which would break the ordering the sort relies on.
  std::stable_sort(order.begin(), order.end(), [&activities](std::size_t a, std::size_t b) {
    return activities[a] < activities[b];
  });
  std::vector<bool> test(m, false);
  // Integer form of floor((k + 1/2) * m / test_count): for 10 compounds and 2 test places, k = 0
  // gives 10 / 4 = 2 and k = 1 gives 30 / 4 = 7. With a `test_count` of 0 the loop does not run,
  // so nothing is divided by zero.
  for (std::size_t k = 0; k < test_count && k < m; ++k)
    test[order[((2 * k + 1) * m) / (2 * test_count)]] = true;
  return test;
}

namespace {

// A uniform integer in 0 ... bound - 1 by rejection, the same on every standard library.
std::uint64_t uniform_below(std::mt19937_64& engine, std::uint64_t bound) {
  // `limit` is a multiple of `bound`, so each remainder is equally likely below it. For a bound of
  // 10 the six highest 64-bit values are drawn again. `bound` must not be 0.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  std::uint64_t draw;
  do draw = engine();
  while (draw >= limit);
  return draw % bound;
}

}  // namespace

std::vector<bool> random_test_set(std::size_t count, std::size_t test_count, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The first test_count places of a Fisher-Yates shuffle.
  std::vector<bool> test(count, false);
  for (std::size_t k = 0; k < test_count && k < count; ++k) {
    // The partner comes from places k ... count - 1, so a compound already drawn cannot be drawn
    // twice.
    std::swap(order[k], order[k + uniform_below(engine, count - k)]);
    test[order[k]] = true;
  }
  return test;
}

std::vector<std::size_t> shuffled_order(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stops one short of the end, as the last place has no choice left; written as k + 1 so that a
  // count of 0 does not wrap around.
  for (std::size_t k = 0; k + 1 < count; ++k)
    std::swap(order[k], order[k + uniform_below(engine, count - k)]);
  return order;
}

}  // namespace velkit
