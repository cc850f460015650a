// The report block's fits and highest inter-pairwise r taken from the table of cross-products
// against the engine's routines on the design matrix: the same bits, and no value exactly where
// the engine's inversion fails.
#include "cross_products.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fit_stats.h"
#include "matrix.h"
#include "test_support.h"
#include "validation.h"

namespace {

using velkor::CrossProducts;
using velkor_test::DataSet;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<double> design_of(const DataSet& d, const std::vector<int>& cols) {
  const int k = static_cast<int>(cols.size());
  std::vector<double> design(velkor::cells(d.m, k + 1), 1.0);
  for (int i = 0; i < d.m; ++i) {
    for (int z = 0; z < k; ++z) design[i * (k + 1) + z + 1] = d.x[i * d.n + cols[z]];
  }
  return design;
}

// Every model of the list, both fits, against the engine.
void expect_engine_bits(const DataSet& d, const std::vector<std::vector<int>>& models) {
  CrossProducts table;
  ASSERT_TRUE(velkor::prepare_cross_products(table, d.x.data(), d.y.data(), d.m, d.n));
  for (const std::vector<int>& cols : models) {
    SCOPED_TRACE(testing::PrintToString(cols));
    const int k = static_cast<int>(cols.size());
    const std::vector<double> design = design_of(d, cols);
    std::string failure;
    // The fit itself: coefficients, errors, r2 and the standard error it hands the block.
    std::vector<double> c(k + 1, 0.0);
    std::vector<double> errors(k + 1, 0.0);
    const int engine_fit =
        velkor::regresion(design.data(), d.y.data(), c.data(), errors.data(), d.m, k + 1, failure);
    std::vector<double> table_c(k + 1, 0.0);
    std::vector<double> table_errors(k + 1, 0.0);
    double table_r2 = 0.0;
    double table_se = -7.0;
    std::string table_failure;
    const int table_fit = velkor::regresion_from_products(
        table, d.y.data(), cols.data(), k, table_c.data(), table_errors.data(), table_r2,
        table_failure, nullptr, &table_se);
    ASSERT_EQ(table_fit, engine_fit) << failure;
    if (engine_fit == 0) {
      for (int j = 0; j <= k; ++j) {
        EXPECT_TRUE(same_bits(table_c[j], c[j])) << j;
        EXPECT_TRUE(same_bits(table_errors[j], errors[j])) << j;
      }
      const double r2 = velkor::corrcoef(design.data(), d.y.data(), c.data(), d.m, k + 1, failure);
      EXPECT_TRUE(same_bits(table_r2, r2)) << table_r2 << " " << r2;
      const double se = velkor::stanerror(design.data(), d.y.data(), c.data(), d.m, k + 1, failure);
      EXPECT_TRUE(same_bits(table_se, se)) << table_se << " " << se;
    }
    failure.clear();
    const velkor::NoConstantFit plain =
        velkor::nokonst(design.data(), d.y.data(), d.m, k + 1, failure);
    const auto fast = velkor::nokonst_from_products(table, d.y.data(), cols.data(), k);
    ASSERT_EQ(fast.has_value(), plain.compared) << failure;
    if (fast) {
      EXPECT_TRUE(same_bits(fast->r2, plain.r2)) << fast->r2 << " " << plain.r2;
      EXPECT_TRUE(same_bits(fast->se, plain.se)) << fast->se << " " << plain.se;
      EXPECT_TRUE(same_bits(fast->f, plain.f)) << fast->f << " " << plain.f;
    }
    failure.clear();
    const double r_max = velkor::incorrel(design.data(), d.m, k + 1, failure);
    // Twice: the second time from the pairs kept.
    for (int pass = 0; pass < 2; ++pass) {
      const double kept = velkor::incorrel_from_products(table, cols.data(), k);
      EXPECT_TRUE(same_bits(kept, r_max)) << kept << " " << r_max;
    }
    for (int dep = 2; dep <= k + 1; ++dep) {
      failure.clear();
      const double engine = velkor::vnitrni_r2(design.data(), d.m, k + 1, dep, failure);
      const auto from_table = velkor::vnitrni_r2_from_products(table, cols.data(), k, dep);
      // The engine's fit fails exactly when the table's does; it then says so.
      ASSERT_EQ(from_table.has_value(), failure.empty()) << failure;
      if (from_table) {
        EXPECT_TRUE(same_bits(*from_table, engine)) << *from_table << " " << engine;
      }
    }
  }
}

// A fit passed over for a floor has an r2 that is at most the floor, for floors just below, at
// and just above the r2 the whole fit gives, and far from it; the bound decides most of the
// floors a few digits above the r2.
void expect_floor_kept(const DataSet& d, const std::vector<std::vector<int>>& models, int& decided,
                       int& asked) {
  CrossProducts table;
  ASSERT_TRUE(velkor::prepare_cross_products(table, d.x.data(), d.y.data(), d.m, d.n));
  for (const std::vector<int>& cols : models) {
    SCOPED_TRACE(testing::PrintToString(cols));
    const int k = static_cast<int>(cols.size());
    std::vector<double> c(k + 1, 0.0);
    std::vector<double> errors(k + 1, 0.0);
    double r2 = 0.0;
    std::string failure;
    if (velkor::regresion_from_products(table, d.y.data(), cols.data(), k, c.data(), errors.data(),
                                        r2, failure) != 0) {
      continue;
    }
    for (const double step : {-1e-3, -1e-9, -1e-13, 0.0, 1e-13, 1e-9, 1e-6, 1e-3, 0.5}) {
      const double floor = r2 + step;
      std::vector<double> c2(k + 1, 0.0);
      double r2_floor = -7.0;
      const int fit = velkor::regresion_from_products(table, d.y.data(), cols.data(), k, c2.data(),
                                                      errors.data(), r2_floor, failure, &floor);
      ASSERT_NE(fit, -1);
      for (int j = 0; j <= k; ++j) EXPECT_TRUE(same_bits(c[j], c2[j]));
      if (fit == 1) {
        EXPECT_LE(r2, floor) << step;
      } else {
        EXPECT_TRUE(same_bits(r2_floor, r2));
      }
      if (step >= 1e-6) {
        ++asked;
        decided += fit == 1;
      }
    }
  }
}

TEST(CrossProducts, AFitPassedOverForItsFloorStaysAtOrBelowIt) {
  int decided = 0;
  int asked = 0;
  const DataSet d = velkor_test::make_data(300, 12, 901);
  velkor_test::TestRandom rnd{5};
  std::vector<std::vector<int>> models;
  for (int t = 0; t < 60; ++t) {
    std::vector<int> cols;
    for (int z = 0; z < 1 + t % 6; ++z) cols.push_back(static_cast<int>(rnd.uniform() * 12) % 12);
    models.push_back(cols);
  }
  expect_floor_kept(d, models, decided, asked);
  EXPECT_GT(decided, asked * 9 / 10) << decided << " of " << asked;
}

TEST(CrossProducts, ReportFitsAreTheEnginesBits) {
  const DataSet d = velkor_test::make_data(57, 9, 2401);
  expect_engine_bits(
      d, {{0}, {3, 1}, {8, 0, 4}, {2, 7, 5, 6}, {1, 2, 3, 4, 5, 6, 7}, {4, 4}, {6, 2, 6, 0}});
}

// Real tables: large sums, identical column pairs (aquatictox), more descriptors than compounds
// (phenet), values in exponent form (meltingpoint's first rows).
TEST(CrossProducts, ReportFitsAreTheEnginesBitsOnTheSharedTables) {
  const std::string root = std::string(QSAR_SHARED_DATA) + "/qsar/";
  struct Set {
    const char* file;
    int m;
    int n;
  };
  int loaded = 0;
  for (const Set& s :
       {Set{"phenet/phenet.txt", 22, 110}, Set{"aquatictox/aquatictox.txt", 322, 220},
        Set{"fish_toxicity/fish_toxicity.txt", 908, 6}}) {
    DataSet d;
    if (!velkor_test::load_shared(root + s.file, s.m, s.n, d)) continue;
    ++loaded;
    SCOPED_TRACE(s.file);
    velkor_test::TestRandom rnd{77};
    std::vector<std::vector<int>> models;
    for (int k = 1; k <= 6 && k <= d.n; ++k) {
      for (int t = 0; t < 6; ++t) {
        std::vector<int> cols;
        for (int z = 0; z < k; ++z) cols.push_back(static_cast<int>(rnd.uniform() * d.n) % d.n);
        models.push_back(cols);
      }
    }
    expect_engine_bits(d, models);
    int decided = 0;
    int asked = 0;
    expect_floor_kept(d, models, decided, asked);
  }
  if (loaded == 0) GTEST_SKIP() << "shared data not found at " << root;
}

}  // namespace
