#include "fit_stats.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

namespace velkor {
namespace {

using velkor_test::with_constant;

// x = 1..5, y = 2 4 5 4 5. By hand: Sxx = 10, Sxy = 6, Syy = 6, slope 0.6, intercept 2.2,
// residuals -0.8 0.6 1.0 -0.6 -0.2, RSS = 2.4, r2 = 0.6, SE = sqrt(0.8),
// error of the slope SE / sqrt(10), of the intercept SE * sqrt(1/5 + 9/10).
const std::vector<double> kLineX = {1, 2, 3, 4, 5};
const std::vector<double> kLineY = {2, 4, 5, 4, 5};

TEST(Regresion, SimpleLineMatchesClosedForm) {
  std::string failure;
  const std::vector<double> x = with_constant(kLineX);
  std::vector<double> c(2, 0.0);
  std::vector<double> errors(2, 0.0);
  EXPECT_EQ(regresion(x.data(), kLineY.data(), c.data(), errors.data(), 5, 2, failure), 0);
  EXPECT_EQ(failure, "");
  EXPECT_NEAR(c[0], 2.2, 1e-12);
  EXPECT_NEAR(c[1], 0.6, 1e-12);
  const double se = std::sqrt(0.8);
  EXPECT_NEAR(errors[0], se * std::sqrt(1.1), 1e-12);
  EXPECT_NEAR(errors[1], se / std::sqrt(10.0), 1e-12);
  EXPECT_NEAR(stanerror(x.data(), kLineY.data(), c.data(), 5, 2, failure), se, 1e-12);
  EXPECT_NEAR(corrcoef(x.data(), kLineY.data(), c.data(), 5, 2, failure), 0.6, 1e-12);
}

TEST(Regresion, AddsTheSolutionToTheCoefficients) {
  std::string failure;
  const std::vector<double> x = with_constant(kLineX);
  std::vector<double> c = {1.0, 1.0};
  std::vector<double> errors(2, 0.0);
  regresion(x.data(), kLineY.data(), c.data(), errors.data(), 5, 2, failure);
  EXPECT_NEAR(c[0], 3.2, 1e-12);
  EXPECT_NEAR(c[1], 1.6, 1e-12);
}

TEST(Regresion, DuplicatedColumnIsRefusedAndLeavesResultsUntouched) {
  std::string failure;
  // [1 | d | d] with d = 1..4: X'X = (4 10 10; 10 30 30; 10 30 30). The first step leaves
  // (5 5; 5 5) below the pivot, the second a third pivot of exactly 5 - 5 = 0.
  std::vector<double> x;
  for (double d : {1.0, 2.0, 3.0, 4.0}) x.insert(x.end(), {1.0, d, d});
  const std::vector<double> y = {1, 3, 2, 5};
  std::vector<double> c = {0, 0, 0};
  std::vector<double> errors = {-9, -9, -9};
  EXPECT_EQ(regresion(x.data(), y.data(), c.data(), errors.data(), 4, 3, failure), -1);
  EXPECT_EQ(failure, "Singular matrix:\t [2,2] = 0.000000 \nCan not inverse the matrix\n");
  EXPECT_EQ(c, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(errors, (std::vector<double>{-9, -9, -9}));
}

TEST(Regresion, PerfectFitHasZeroErrorsAndInfiniteT) {
  std::string failure;
  // y = 1 + 2x on x = 1..4; every intermediate value is exact in binary.
  const std::vector<double> x = with_constant({1, 2, 3, 4});
  const std::vector<double> y = {3, 5, 7, 9};
  std::vector<double> c(2, 0.0);
  std::vector<double> errors(2, -1.0);
  EXPECT_EQ(regresion(x.data(), y.data(), c.data(), errors.data(), 4, 2, failure), 0);
  EXPECT_DOUBLE_EQ(c[0], 1.0);
  EXPECT_DOUBLE_EQ(c[1], 2.0);
  EXPECT_EQ(errors[0], 0.0);
  EXPECT_EQ(errors[1], 0.0);
  EXPECT_TRUE(std::isinf(c[1] / errors[1]));
  EXPECT_EQ(stanerror(x.data(), y.data(), c.data(), 4, 2, failure), 0.0);
}

TEST(Regresion, AsManyCompoundsAsColumnsInterpolates) {
  std::string failure;
  // Two points, two columns: the line through (1, 1) and (2, 3); no residual freedom.
  const std::vector<double> x = with_constant({1, 2});
  const std::vector<double> y = {1, 3};
  std::vector<double> c(2, 0.0);
  std::vector<double> errors(2, 0.0);
  EXPECT_EQ(regresion(x.data(), y.data(), c.data(), errors.data(), 2, 2, failure), 0);
  EXPECT_EQ(failure, "");
  EXPECT_NEAR(c[0], -1.0, 1e-12);
  EXPECT_NEAR(c[1], 2.0, 1e-12);
  EXPECT_FALSE(std::isfinite(stanerror(x.data(), y.data(), c.data(), 2, 2, failure)));
}

TEST(Corrcoef, ZeroCoefficientsGiveOneMinusSumOfSquaresOverTss) {
  std::string failure;
  // 1 - (4 + 16 + 25 + 16 + 25) / 6.
  const std::vector<double> x = with_constant(kLineX);
  const std::vector<double> c = {0.0, 0.0};
  EXPECT_NEAR(corrcoef(x.data(), kLineY.data(), c.data(), 5, 2, failure), 1.0 - 86.0 / 6.0, 1e-12);
}

TEST(Paircorcoef, SignedPearsonR) {
  struct Case {
    const char* what;
    std::vector<double> a;
    std::vector<double> b;
    double expected;
  };
  const std::vector<Case> cases = {
      {"reversed", {1, 2, 3}, {3, 2, 1}, -1.0},
      {"same", {1, 2, 3}, {2, 4, 6}, 1.0},
      {"line example", kLineX, kLineY, 6.0 / std::sqrt(60.0)},  // Sxy / sqrt(Sxx Syy)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(paircorcoef(c.a.data(), c.b.data(), static_cast<int>(c.a.size())), c.expected,
                1e-12);
  }
}

TEST(Paircorcoef, ConstantVectorGivesNanSilently) {
  const std::vector<double> a = {1, 2, 3};
  const std::vector<double> b = {5, 5, 5};
  const double r = paircorcoef(a.data(), b.data(), 3);
  EXPECT_TRUE(std::isnan(r));
}

// The table is read where paircorcoef itself would be called: every entry must carry its bits,
// in both argument orders, for constant columns (NaN), offsets and tiny spreads too.
TEST(Paircorcoef, TableOfAllPairsHoldsTheBitsOfEachCall) {
  const int m = 23;
  const velkor_test::DataSet d = velkor_test::make_data(m, 6, 6100);
  std::vector<double> columns;
  for (int j = 0; j < d.n; ++j) {
    for (int i = 0; i < m; ++i) columns.push_back(d.x[i * d.n + j]);
  }
  for (int i = 0; i < m; ++i) columns.push_back(4.25);                           // constant
  for (int i = 0; i < m; ++i) columns.push_back(1e7 + columns[i] * 1e-3);        // offset
  for (int i = 0; i < m; ++i) columns.push_back(columns[m + i] * 1e-9 - 0.333);  // tiny spread
  for (int i = 0; i < m; ++i) columns.push_back(-3.0 * columns[2 * m + i]);      // exact copy
  const int n = static_cast<int>(columns.size()) / m;
  std::vector<double> x;  // the table takes the matrix row by row
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) x.push_back(columns[j * m + i]);
  }
  // From column 0, and from a later column: pairs with an earlier column are left as they are.
  for (const int from : {0, 3}) {
    std::vector<double> table(static_cast<std::size_t>(n) * n, -7.0);
    paircorcoef_table(x.data(), m, n, from, table.data());
    for (int a = 0; a < n; ++a) {
      EXPECT_EQ(table[a * n + a], -7.0);
      for (int b = 0; b < n; ++b) {
        if (a == b) continue;
        if (a < from || b < from) {
          EXPECT_EQ(table[a * n + b], -7.0) << from << ": " << a << ", " << b;
          continue;
        }
        const double one_call = std::fabs(paircorcoef(&columns[a * m], &columns[b * m], m));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(table[a * n + b]),
                  std::bit_cast<std::uint64_t>(one_call))
            << from << ": " << a << ", " << b;
      }
    }
  }
}

TEST(Incorrel, HighestAbsoluteCorrelationOfTheDescriptorColumns) {
  std::string failure;
  struct Case {
    const char* what;
    int n;
    std::vector<double> design;  // 4 rows
    double expected;
  };
  const std::vector<Case> cases = {
      // d2 = -2 d1 + 3: |r| = 1.
      {"linear pair", 3, {1, 1, 1, 1, 2, -1, 1, 3, -3, 1, 5, -7}, 1.0},
      // One descriptor: no pair at all.
      {"one descriptor", 2, {1, 1, 1, 2, 1, 3, 1, 5}, 0.0},
      // d1 = 1 2 3 4, a constant column (NaN pairs are passed over), d3 = 1 0 0 1 (r = 0 with
      // d1), d4 = 2 1 4 3 (r = 0.6 with d1, 0 with d3): by hand.
      {"nan passed over", 5, {1, 1, 7, 1, 2, 1, 2, 7, 0, 1, 1, 3, 7, 0, 4, 1, 4, 7, 1, 3}, 0.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(incorrel(c.design.data(), 4, c.n, failure), c.expected, 1e-12);
  }
}

}  // namespace
}  // namespace velkor
