#include "centred_columns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace velkor {
namespace {

// The sum a plain loop forms over the long double values, the reference of every cross sum.
long double plain_sum(const std::vector<long double>& a, const std::vector<long double>& b) {
  long double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
  return sum;
}

bool same_bits(long double a, long double b) {
  return std::memcmp(&a, &b, 10) == 0;  // the 80 bits of x87's extended format
}

// True when the value does not come back from its two doubles exactly.
bool splits_inexactly(long double v) {
  const double high = static_cast<double>(v);
  const double low = static_cast<double>(v - high);
  return static_cast<long double>(high) + low != v;
}

// Columns of doubles with their long double means, as the screen forms them: ordinary
// spreads, offsets far from zero, a constant, values near double's range limits, and values
// so small that the remainder of their difference from the mean falls below double's range.
struct Sample {
  std::vector<std::vector<double>> columns;
  std::vector<long double> means;
  // column less mean, in long double: the values of the plain loop
  std::vector<long double> centred(int a) const {
    std::vector<long double> out;
    for (double v : columns[a]) out.push_back(v - means[a]);
    return out;
  }
};

Sample sample_columns(int m) {
  std::mt19937_64 generator(77);
  std::normal_distribution<double> normal;
  Sample sample;
  const auto add = [&](const std::vector<double>& raw) {
    long double mean = 0;
    for (double v : raw) mean += v;
    sample.columns.push_back(raw);
    sample.means.push_back(mean / static_cast<long double>(raw.size()));
  };
  const double scales[] = {1.0, 1e-3, 250.0, 1e140, 1e-140};
  for (int c = 0; c < 11; ++c) {
    std::vector<double> raw;
    for (int i = 0; i < m; ++i) raw.push_back(scales[c % 5] * normal(generator) + (c % 3) * 1e6);
    add(raw);
  }
  add(std::vector<double>(static_cast<std::size_t>(m), 4.25));
  std::vector<double> tiny;  // two large values cancel: the mean and the others near 1e-307
  for (int i = 0; i < m; ++i) tiny.push_back(i == 0 ? 1e-140 : i == 1 ? -1e-140 : 3e-308 * (i + 1));
  add(tiny);
  return sample;
}

TEST(CentredColumns, CrossSumsHoldTheBitsOfThePlainLoop) {
  const int m = 37;
  const Sample sample = sample_columns(m);
  const int n = static_cast<int>(sample.columns.size());
  std::vector<std::vector<long double>> columns;
  for (int a = 0; a < n; ++a) columns.push_back(sample.centred(a));
  bool inexact = false;  // the fixture reaches the columns kept whole
  for (long double v : columns.back()) inexact = inexact || splits_inexactly(v);
  // (Where long double is double itself, every value splits.)
  if (std::numeric_limits<long double>::digits > std::numeric_limits<double>::digits) {
    ASSERT_TRUE(inexact);
  }
  // The columns side by side, row by row, as the table holds them.
  std::vector<double> x;
  for (int i = 0; i < m; ++i) {
    for (int a = 0; a < n; ++a) x.push_back(sample.columns[a][i]);
  }
  // All the columns, and those from a later one on.
  for (const int first : {0, 5}) {
    CentredColumns centred;
    centred.assign(m, first, n);
    for (int a = first; a < n; ++a) centred.store(a, x.data() + a, n, sample.means[a]);
    // Every column against runs of others of every length (whole groups of four and the rest),
    // in ascending and mixed order, itself and the whole column included.
    std::vector<int> order;
    for (int b = 0; b < n; ++b) {
      if ((b * 5) % n >= first) order.push_back((b * 5) % n);
    }
    const int stored = static_cast<int>(order.size());
    for (int a = first; a < n; ++a) {
      for (int count = 0; count <= stored; ++count) {
        std::vector<long double> sums(static_cast<std::size_t>(n) + 1);
        centred.cross_sums(a, order.data(), count, sums.data());
        for (int g = 0; g < count; ++g) {
          const long double expected = plain_sum(columns[a], columns[order[g]]);
          EXPECT_TRUE(same_bits(sums[g], expected)) << a << " x " << order[g] << " in " << count;
        }
      }
      for (int b = first; b < n; ++b) {
        EXPECT_TRUE(same_bits(centred.cross_sum(a, b), plain_sum(columns[a], columns[b])))
            << a << " x " << b;
      }
    }
  }
}

}  // namespace
}  // namespace velkor
