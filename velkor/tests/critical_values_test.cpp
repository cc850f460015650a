#include "critical_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace velkor {
namespace {

std::string three_decimals(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3lf", v);
  return text;
}

// Upper 5 % points of F rounded up to the next 0.001. The exact quantiles come from published
// F tables and were checked to seven digits with an incomplete-beta continued fraction
// (Lentz) and bisection, a method independent of the series used here: F(1,10) = 4.9646027,
// F(2,10) = 4.1028210, F(3,20) = 3.0983912, F(4,25) = 2.7587105, F(1,1) = 161.4476388,
// F(5,10) = 3.3258345, F(1,3) = 10.1279645, F(6,7) = 3.8659689, F(7,6) = 4.2066585. The
// large-denominator points are those of the fish toxicity reference report (908 compounds).
TEST(Fcrit, TableValuesAtNinetyFivePercent) {
  struct Case {
    int m, n;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {1, 10, "4.965"},  {2, 10, "4.103"},  {3, 20, "3.099"},  {4, 25, "2.759"}, {1, 1, "161.448"},
      {5, 10, "3.326"},  {1, 3, "10.128"},  {6, 7, "3.866"},   {7, 6, "4.207"},  {1, 906, "3.852"},
      {2, 905, "3.006"}, {3, 904, "2.615"}, {4, 903, "2.382"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "F(" << c.m << "," << c.n << ")");
    const double f = fcrit(c.m, c.n, 0.95);
    EXPECT_EQ(three_decimals(f), c.expected);
    // The result is a grid point: a whole number of thousandths.
    EXPECT_NEAR(f * 1000.0, std::round(f * 1000.0), 1e-6);
  }
}

// Two-sided 5 % points of Student t from published tables: t(1) = 12.706, t(3) = 3.182,
// t(5) = 2.571, t(10) = 2.228, t(30) = 2.042, t(903) = 1.963 (fish toxicity reference).
TEST(Tcrit, TableValuesAtNinetyFivePercent) {
  struct Case {
    int df;
    const char* expected;
  };
  const std::vector<Case> cases = {{1, "12.706"}, {3, "3.182"},  {5, "2.571"},
                                   {10, "2.228"}, {30, "2.042"}, {903, "1.963"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.df);
    EXPECT_EQ(three_decimals(tcrit(c.df, 0.95)), c.expected);
  }
}

TEST(Tcrit, IsTheRootOfTheFGridPoint) {
  EXPECT_DOUBLE_EQ(tcrit(10, 0.95), std::sqrt(fcrit(1, 10, 0.95)));
}

TEST(Fisher, ZeroArgumentGivesZero) {
  for (int m : {1, 2, 3, 4}) {
    for (int n : {1, 2, 3, 10}) EXPECT_EQ(fisher(m, n, 0.0), 0.0) << m << " " << n;
  }
}

// Every parity combination against closed forms and an independent incomplete-beta value.
TEST(Fisher, CumulativeProbabilityOfEachParity) {
  struct Case {
    int m, n;
    double x;
    double expected;
  };
  const double pi = std::acos(-1.0);
  const std::vector<Case> cases = {
      {1, 1, 1.0, 0.5},                                          // median of F(1,1)
      {1, 1, 3.0, 2.0 / pi * std::atan(std::sqrt(3.0))},         // (2/pi) atan(sqrt x) = 2/3
      {2, 7, 0.8, 1.0 - std::pow(1.0 + 2.0 * 0.8 / 7.0, -3.5)},  // 1 - (1 + 2x/n)^(-n/2)
      {4, 2, 1.5, std::pow(6.0 / 8.0, 2.0)},                     // (mx / (mx + 2))^(m/2)
      {4, 6, 3.0, 0.888888888889},                               // continued fraction
      {1, 3, 2.0, 0.747784503644},
      {3, 5, 1.5, 0.677834628694},
      {5, 2, 2.5, 0.690009431395},
      {3, 3, 0.5, 0.291791405791},
      {6, 4, 1.2, 0.550317576010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "F(" << c.m << "," << c.n << ") at " << c.x);
    // The series uses 1/pi to ten digits, hence the tolerance.
    EXPECT_NEAR(fisher(c.m, c.n, c.x), c.expected, 1e-9);
  }
}

TEST(Fisher, LargeArgumentApproachesOneAndNeverExceedsIt) {
  for (int m : {1, 2, 3, 4, 7}) {
    for (int n : {1, 2, 5, 8}) {
      for (double x : {1e3, 1e6, 1e12}) {
        const double p = fisher(m, n, x);
        EXPECT_LE(p, 1.0);
        EXPECT_GT(p, 0.9) << m << " " << n << " " << x;
      }
    }
  }
}

TEST(Fisher, ZeroDenominatorDegreesOfFreedomGiveNan) {
  for (int m : {1, 2, 3, 4}) EXPECT_TRUE(std::isnan(fisher(m, 0, 2.0))) << m;
}

TEST(Critical, ZeroDenominatorDegreesOfFreedomRunTheSearchToItsEnd) {
  EXPECT_EQ(three_decimals(fcrit(2, 0, 0.95)), "10000.000");
  EXPECT_EQ(three_decimals(tcrit(0, 0.95)), "100.000");
}

// The search of the programs skips the grid below a point proven to lie under the quantile and
// evaluates eight points at a time, and it remembers what it found: every result must be the
// very grid point the plain point-by-point search from 0 returns, for the degrees of freedom
// of small and large tables, odd and even, asked twice (the second answer comes from the memo),
// and at other probabilities.
TEST(Critical, FasterSearchFindsThePlainSearchsGridPoint) {
  std::vector<std::pair<int, int>> dfs;
  for (int n : {1, 2, 3, 4, 5, 7, 10, 19, 20, 57, 300, 901}) {
    for (int m : {1, 2, 3, 4, 5, 10, 11}) dfs.emplace_back(m, n);
  }
  dfs.emplace_back(1, 4390);
  dfs.emplace_back(1, 4391);
  // The degrees of freedom of a forward or stepwise search of ten descriptors in 4401 compounds.
  for (int m = 1; m <= 11; m += 2) {
    dfs.emplace_back(m, 4400 - m);
    dfs.emplace_back(m, 4401 - m);
  }
  for (int round = 0; round < 2; ++round) {
    for (const auto& [m, n] : dfs) {
      for (double p : {0.95, 0.5, 0.9}) {
        SCOPED_TRACE(testing::Message() << "F(" << m << "," << n << ") at " << p);
        const double plain = fcrit_plain(m, n, p);
        EXPECT_EQ(fcrit(m, n, p), plain);
        if (m == 1) {
          EXPECT_EQ(tcrit(n, p), std::sqrt(plain));
        }
      }
    }
  }
}

// Odd numerators start their search from a bisection guarded by an error bound of the series:
// every pair of degrees of freedom that a model of up to 15 descriptors in up to 116 compounds
// meets, at the probability the programs ask for, finds the plain search's grid point.
TEST(Critical, OddNumeratorsFindThePlainSearchsGridPointForEverySmallTable) {
  for (int m = 3; m <= 15; m += 2) {
    for (int n = 1; n <= 100; ++n) {
      SCOPED_TRACE(testing::Message() << "F(" << m << "," << n << ")");
      EXPECT_EQ(fcrit(m, n, 0.95), fcrit_plain(m, n, 0.95));
    }
  }
}

TEST(Comb, DecimalLogOfBinomialCoefficient) {
  struct Case {
    int n, k;
    double expected;
  };
  const std::vector<Case> cases = {
      {10, 3, std::log10(120.0)},      // 10! / (3! 7!)
      {53, 5, std::log10(2869685.0)},  // 53 * 52 * 51 * 50 * 49 / 120
      {7, 7, 0.0},
      {12, 1, std::log10(12.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " over " << c.k);
    EXPECT_NEAR(comb(c.n, c.k), c.expected, 1e-12);
  }
}

}  // namespace
}  // namespace velkor
