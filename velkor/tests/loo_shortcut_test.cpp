// The leave-one-out Q2 from one fit against the m refits (the second method), the refits from
// the table of row products against the engine's refits, and the fits from cross-products
// against regresion on the design matrix: the same printed Q2, the same numbers bit for bit.
#include "loo_shortcut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cross_products.h"
#include "fit_stats.h"
#include "matrix.h"
#include "validation.h"

namespace velkor {
namespace {

std::string printed(double q2) {
  char text[64];
  std::snprintf(text, sizeof text, "%7lf", q2);
  return text;
}

// A deterministic spread of values in [-1, 1): splitmix64 of the pair.
double wobble(int i, int j) {
  unsigned long long z =
      static_cast<unsigned long long>(i) * 1000003ULL + j + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) / 4503599627370496.0 - 1.0;
}

// m x (k + 1) design matrix: the constant, then k descriptors with offsets and scales as real
// tables have them; `twin` > 0 makes the last descriptor the first plus twin times noise.
struct Model {
  int m;
  int n;
  std::vector<double> x;
  std::vector<double> y;
};

Model make_model(int m, int k, double twin) {
  Model d{m, k + 1, {}, {}};
  for (int i = 0; i < m; ++i) {
    d.x.push_back(1.0);
    for (int j = 1; j <= k; ++j) {
      double v = 10.0 * j + std::pow(3.0, j) * wobble(i, j);
      if (twin > 0 && j == k) v = d.x[static_cast<std::size_t>(i) * d.n + 1] + twin * wobble(i, 99);
      d.x.push_back(v);
    }
    double a = 0.5 * wobble(i, 50);
    for (int j = 1; j <= k; ++j) a += d.x[static_cast<std::size_t>(i) * d.n + j] / (j + 1.0);
    d.y.push_back(a);
  }
  return d;
}

TEST(LooShortcut, WellConditionedModelsPrintTheRefitsQ2) {
  std::string failure;  // messages of failed refits, compared where they matter
  struct Case {
    int m;
    int k;
  };
  const Case cases[] = {{8, 1}, {12, 3}, {40, 5}, {200, 8}, {500, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.m) + " x " + std::to_string(c.k));
    const Model d = make_model(c.m, c.k, 0.0);
    const std::optional<double> shortcut = loo_q2_shortcut(d.x.data(), d.y.data(), d.m, d.n);
    ASSERT_TRUE(shortcut.has_value());
    const double refits = crossvalid_refits(d.x.data(), d.y.data(), d.m, d.n, failure);
    EXPECT_EQ(printed(*shortcut), printed(refits));
    const std::optional<LooEstimate> estimate = loo_estimate(d.x.data(), d.y.data(), d.m, d.n);
    ASSERT_TRUE(estimate.has_value());
    EXPECT_LE(std::fabs(estimate->q2 - refits), estimate->uncertainty);
    EXPECT_EQ(crossvalid(d.x.data(), d.y.data(), d.m, d.n, failure), *shortcut);
  }
}

// The estimate takes the compounds four at a time and the elements of X'X four at a time:
// every count of compounds past a whole block (none to three) and every model size from 1 to
// 11 descriptors, whose triangles and columns leave every remainder. Wherever an estimate is
// given its interval holds the refits' Q2, and what the rule prints is the refits' value.
TEST(LooShortcut, EveryBlockRemainderHoldsTheRefitsQ2) {
  std::string failure;  // messages of failed refits, compared where they matter
  for (int k = 1; k <= 11; ++k) {
    for (const int m :
         {k + 3, k + 4, k + 5, k + 6, 4 * k + 29, 4 * k + 30, 4 * k + 31, 4 * k + 32}) {
      SCOPED_TRACE(std::to_string(m) + " x " + std::to_string(k));
      const Model d = make_model(m, k, 0.0);
      const double refits = crossvalid_refits(d.x.data(), d.y.data(), d.m, d.n, failure);
      const std::optional<LooEstimate> estimate = loo_estimate(d.x.data(), d.y.data(), d.m, d.n);
      if (m > 4 * k) {
        ASSERT_TRUE(estimate.has_value());
      }
      if (estimate) {
        EXPECT_LE(std::fabs(estimate->q2 - refits), estimate->uncertainty);
      }
      EXPECT_EQ(printed(crossvalid(d.x.data(), d.y.data(), d.m, d.n, failure)), printed(refits));
    }
  }
}

// One compound far out in every descriptor: its leverage is near 1, its left-out residual many
// times its residual, and the interval must still hold the refits' Q2, in the first block of
// four and in the part block at the end.
TEST(LooShortcut, ACompoundOfLargeLeverageStaysInsideTheInterval) {
  std::string failure;  // messages of failed refits, compared where they matter
  for (const int m : {41, 42, 43}) {
    for (const bool last : {false, true}) {
      for (const double far : {30.0, 300.0}) {
        Model d = make_model(m, 4, 0.0);
        const int i = last ? m - 1 : 1;
        for (int j = 1; j < d.n; ++j) d.x[static_cast<std::size_t>(i) * d.n + j] *= far;
        d.y[static_cast<std::size_t>(i)] += far;
        SCOPED_TRACE(testing::Message() << m << " " << last << " " << far);
        const double refits = crossvalid_refits(d.x.data(), d.y.data(), d.m, d.n, failure);
        const std::optional<LooEstimate> estimate = loo_estimate(d.x.data(), d.y.data(), d.m, d.n);
        ASSERT_TRUE(estimate.has_value());
        EXPECT_LE(std::fabs(estimate->q2 - refits), estimate->uncertainty);
        EXPECT_EQ(printed(crossvalid(d.x.data(), d.y.data(), d.m, d.n, failure)), printed(refits));
      }
    }
  }
}

// Counts, signed integers, quarters and columns with disjoint non-zero rows (whose products sum
// to zero) beside a real-valued column, and activities in halves: the sums of the integral
// columns need no table, and the refits still make the engine's numbers.
TEST(LooShortcut, RefitsWithIntegralColumnsEqualTheEngineRefits) {
  std::string failure;
  for (int m : {6, 30, 61}) {
    for (bool real_column : {false, true}) {
      Model d{m, real_column ? 6 : 5, {}, {}};
      for (int i = 0; i < m; ++i) {
        d.x.push_back(1.0);
        d.x.push_back(static_cast<double>(i % 5));
        d.x.push_back(static_cast<double>((i * 7) % 13) - 6.0);
        d.x.push_back(i % 2 == 0 ? 0.0 : 0.25 * (i % 9));
        d.x.push_back(i % 2 == 1 ? 0.0 : static_cast<double>(i % 4 + 1));
        if (real_column) d.x.push_back(0.1 * i + wobble(i, 3));
        d.y.push_back(0.5 * ((i * 11) % 17) + (i % 5));
      }
      SCOPED_TRACE(testing::Message() << m << " " << real_column);
      const std::optional<double> table = loo_refits(d.x.data(), d.y.data(), d.m, d.n, failure);
      ASSERT_TRUE(table.has_value());
      EXPECT_EQ(*table, crossvalid_refits(d.x.data(), d.y.data(), d.m, d.n, failure));
    }
  }
}

// The refits from the table make every number as the engine's refits do: the same double, for
// tables of a few compounds and of several blocks of refits with a part block at the end.
TEST(LooShortcut, RefitsFromTheTableEqualTheEngineRefits) {
  std::string failure;  // messages of failed refits, compared where they matter
  const double twins[] = {0.0, 1e-3, 1e-9};
  for (const double twin : twins) {
    for (int k = 1; k <= 6; k += 5) {
      for (int m : {k + 3, 8, 17, 30, 61}) {
        const Model d = make_model(m, k, k > 1 ? twin : 0.0);
        const std::optional<double> table = loo_refits(d.x.data(), d.y.data(), d.m, d.n, failure);
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(*table, crossvalid_refits(d.x.data(), d.y.data(), d.m, d.n, failure))
            << twin << " " << k << " " << m;
      }
    }
  }
}

// Nearly dependent descriptors: the refits' Q2 is rounding noise. The rule declines and the
// result is the refits' own, to the bit.
TEST(LooShortcut, NearSingularModelsAreLeftToTheRefits) {
  std::string failure;  // messages of failed refits, compared where they matter
  const double twins[] = {1e-7, 1e-9, 1e-11};
  for (const double twin : twins) {
    SCOPED_TRACE(twin);
    const Model d = make_model(25, 4, twin);
    EXPECT_FALSE(loo_q2_shortcut(d.x.data(), d.y.data(), d.m, d.n).has_value());
    EXPECT_EQ(crossvalid(d.x.data(), d.y.data(), d.m, d.n, failure),
              crossvalid_refits(d.x.data(), d.y.data(), d.m, d.n, failure));
  }
}

// A refit that fails keeps its failure: the same messages and -2.0 for a duplicated column. With
// as many compounds as columns the refits are singular and give what their rounding leaves
// (or fail); the shortcut gives no value, so the result is theirs.
TEST(LooShortcut, SingularModelsKeepTheRefitFailure) {
  // [1 | a | a] on five compounds: the refit without the first sums dyadic numbers exactly and
  // meets an exact zero pivot.
  Model twin{5, 3, {}, {1, 2, 3, 4, 6}};
  for (const double a : {5.0, 0.0, 0.0, 1.0, 1.0}) twin.x.insert(twin.x.end(), {1.0, a, a});
  Model square = make_model(4, 3, 0.0);
  for (const Model* d : {&twin, &square}) {
    EXPECT_FALSE(loo_estimate(d->x.data(), d->y.data(), d->m, d->n).has_value());
    std::string expected_text;
    const double expected = crossvalid_refits(d->x.data(), d->y.data(), d->m, d->n, expected_text);
    std::string got_text;
    const double got = crossvalid(d->x.data(), d->y.data(), d->m, d->n, got_text);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got_text, expected_text);
    if (d == &twin) {
      EXPECT_EQ(expected, -2.0);
      EXPECT_NE(got_text.find("Can not inverse the matrix"), std::string::npos);
    }
  }
}

// The last double that prints 0.500000 and the next one, which prints 0.500001.
TEST(LooShortcut, PrintsAlikeEndsExactlyAtTheRoundingBoundary) {
  double below = 0.5000005;
  while (printed(below) != "0.500000") below = std::nextafter(below, 0.0);
  while (printed(std::nextafter(below, 1.0)) == "0.500000") below = std::nextafter(below, 1.0);
  const double above = std::nextafter(below, 1.0);
  EXPECT_TRUE(prints_alike(0.4999996, below));
  EXPECT_FALSE(prints_alike(below, above));
  EXPECT_TRUE(prints_alike(above, 0.5000014));
  EXPECT_FALSE(prints_alike(-1e-9, 1e-9));  // "-0.000000" against "0.000000"
}

// One activity is moved until the refits' printed Q2 flips between two neighbouring doubles:
// there the refits' Q2 lies on a rounding boundary, inside every interval the rule could
// accept, so the rule must decline on both sides and the printed value is the refits'.
TEST(LooShortcut, AModelOnTheBoundaryOfTheRuleFallsBackToTheRefits) {
  std::string failure;  // messages of failed refits, compared where they matter
  Model d = make_model(12, 2, 0.0);
  const double base = d.y[0];
  const auto q2_at = [&](double shift) {
    d.y[0] = base + shift;
    return crossvalid_refits(d.x.data(), d.y.data(), d.m, d.n, failure);
  };
  double low = 0.0;
  double high = 1e-3;
  const std::string low_text = printed(q2_at(low));
  ASSERT_NE(low_text, printed(q2_at(high)));
  while (std::nextafter(low, high) < high) {
    const double middle = low + (high - low) / 2;
    if (middle <= low || middle >= high) break;
    (printed(q2_at(middle)) == low_text ? low : high) = middle;
  }
  for (const double shift : {low, high}) {
    const double refits = q2_at(shift);
    EXPECT_FALSE(loo_q2_shortcut(d.x.data(), d.y.data(), d.m, d.n).has_value()) << shift;
    EXPECT_EQ(crossvalid(d.x.data(), d.y.data(), d.m, d.n, failure), refits);
  }
}

// The fit from the table of cross-products against regresion and corrcoef on the design
// matrix, for column lists in and out of order, and the failure of a repeated column.
TEST(CrossProducts, FitsEqualTheDesignMatrixFitsBitForBit) {
  const int m = 60;
  const int n = 7;
  std::vector<double> x;
  std::vector<double> y;
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) x.push_back(100.0 * j + std::pow(2.0, j) * wobble(i, j));
    y.push_back(3.0 + wobble(i, 77) + x.back() / 50.0);
  }
  CrossProducts table;
  ASSERT_TRUE(prepare_cross_products(table, x.data(), y.data(), m, n));
  const std::vector<std::vector<int>> lists = {
      {0}, {3, 1}, {6, 0, 2, 5}, {1, 2, 3, 4, 5, 6}, {2, 2}};
  for (const std::vector<int>& cols : lists) {
    const int k = static_cast<int>(cols.size());
    std::vector<double> design;
    for (int i = 0; i < m; ++i) {
      design.push_back(1.0);
      for (int a : cols) design.push_back(x[static_cast<std::size_t>(i) * n + a]);
    }
    std::vector<double> c_engine(k + 1, 0.0), e_engine(k + 1, 0.0);
    std::vector<double> c_table(k + 1, 0.0), e_table(k + 1, 0.0);
    std::string engine_text;
    const int fit_engine =
        regresion(design.data(), y.data(), c_engine.data(), e_engine.data(), m, k + 1, engine_text);
    double r2 = 0.0;
    std::string table_text;
    const int fit_table = regresion_from_products(table, y.data(), cols.data(), k, c_table.data(),
                                                  e_table.data(), r2, table_text);
    EXPECT_EQ(fit_table, fit_engine);
    EXPECT_EQ(table_text, engine_text);
    if (fit_engine != 0) continue;
    EXPECT_EQ(c_table, c_engine);
    EXPECT_EQ(e_table, e_engine);
    std::string none;
    EXPECT_EQ(r2, corrcoef(design.data(), y.data(), c_engine.data(), m, k + 1, none));
  }
}

// Either loop order of multiply adds every element's products in the same order.
TEST(CrossProducts, MultiplyGivesTheSameBitsInBothLoopOrders) {
  for (const int columns : {3, 40}) {
    const int rows = 5;
    const int midle = 300;
    std::vector<double> a, b;
    for (int i = 0; i < rows * midle; ++i) a.push_back(wobble(i, 1) * 1e3);
    for (int i = 0; i < midle * columns; ++i) b.push_back(wobble(i, 2) + 0.1);
    std::vector<double> got(static_cast<std::size_t>(rows) * columns, 0.25);
    std::vector<double> expected = got;
    multiply(a.data(), b.data(), got.data(), columns, rows, midle);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        for (int k = 0; k < midle; ++k)
          expected[r * columns + c] += a[r * midle + k] * b[k * columns + c];
      }
    }
    EXPECT_EQ(got, expected) << columns;
  }
}

}  // namespace
}  // namespace velkor
