#include "centred_columns.h"

#include <gtest/gtest.h>

#include <cstring>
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

// Columns of long double values less a long double mean, as the screen forms them: ordinary
// spreads, offsets far from zero, a constant, values near double's range limits, and values
// so small that their remainder in double falls below its normal range.
std::vector<std::vector<long double>> sample_columns(int m) {
  std::mt19937_64 generator(77);
  std::normal_distribution<double> normal;
  const auto centred = [&](const std::vector<double>& raw) {
    long double mean = 0;
    for (double v : raw) mean += v;
    mean /= static_cast<long double>(raw.size());
    std::vector<long double> out;
    for (double v : raw) out.push_back(v - mean);
    return out;
  };
  std::vector<std::vector<long double>> columns;
  const double scales[] = {1.0, 1e-3, 250.0, 1e140, 1e-140};
  for (int c = 0; c < 11; ++c) {
    std::vector<double> raw;
    for (int i = 0; i < m; ++i) raw.push_back(scales[c % 5] * normal(generator) + (c % 3) * 1e6);
    columns.push_back(centred(raw));
  }
  columns.push_back(centred(std::vector<double>(static_cast<std::size_t>(m), 4.25)));
  std::vector<double> tiny;  // two large values cancel: the mean and the others near 1e-307
  for (int i = 0; i < m; ++i) tiny.push_back(i == 0 ? 1e-140 : i == 1 ? -1e-140 : 3e-308 * (i + 1));
  columns.push_back(centred(tiny));
  return columns;
}

TEST(CentredColumns, CrossSumsHoldTheBitsOfThePlainLoop) {
  const int m = 37;
  const std::vector<std::vector<long double>> columns = sample_columns(m);
  const int n = static_cast<int>(columns.size());
  bool inexact = false;  // the fixture reaches the columns kept whole
  for (long double v : columns.back()) inexact = inexact || splits_inexactly(v);
  ASSERT_TRUE(inexact);
  CentredColumns centred;
  centred.assign(m, n);
  for (int a = 0; a < n; ++a) centred.store(a, columns[a].data());
  // Every column against runs of others of every length (whole groups of four and the rest),
  // in ascending and mixed order, itself and the whole column included.
  std::vector<int> order;
  for (int b = 0; b < n; ++b) order.push_back((b * 5) % n);
  for (int a = 0; a < n; ++a) {
    for (int count = 0; count <= n; ++count) {
      std::vector<long double> sums(static_cast<std::size_t>(n) + 1);
      centred.cross_sums(a, order.data(), count, sums.data());
      for (int g = 0; g < count; ++g) {
        const long double expected = plain_sum(columns[a], columns[order[g]]);
        EXPECT_TRUE(same_bits(sums[g], expected)) << a << " x " << order[g] << " in " << count;
      }
    }
    for (int b = 0; b < n; ++b) {
      EXPECT_TRUE(same_bits(centred.cross_sum(a, b), plain_sum(columns[a], columns[b])))
          << a << " x " << b;
    }
  }
}

}  // namespace
}  // namespace velkor
