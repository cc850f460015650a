// The exhaustive search's fast inner loop (the screen's levels along the combinations, the
// pivots of the engine's inversion per prefix) against the plain path: every candidate fitted
// by the engine on its design matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "combination_rank.h"
#include "cross_products.h"
#include "prefix_pivots.h"
#include "strategies/heavy.h"
#include "test_support.h"

namespace velkor {
namespace {

using velkor_test::DataSet;

std::vector<double> column(const DataSet& d, int j) {
  std::vector<double> c;
  for (int i = 0; i < d.m; ++i) c.push_back(d.x[i * d.n + j]);
  return c;
}

// Eight random columns, then copies, exact sums, multiples, a constant and a column of values
// far from zero: many candidates whose fits fail on an exact zero pivot, others whose dependent
// columns leave a pivot of rounding noise, so that their fits succeed.
DataSet dependent_columns(int m, unsigned long long seed) {
  const DataSet base = velkor_test::make_data(m, 8, seed);
  std::vector<std::vector<double>> cols;
  for (int j = 0; j < 8; ++j) cols.push_back(column(base, j));
  std::vector<double> sum, thrice, constant(static_cast<std::size_t>(m), 2.5), offset;
  for (int i = 0; i < m; ++i) {
    sum.push_back(cols[1][i] + cols[4][i]);
    thrice.push_back(3.0 * cols[6][i] - 0.1);
    offset.push_back(1e4 + cols[2][i]);
  }
  cols.insert(cols.begin() + 3, cols[0]);  // a copy beside the others
  cols.push_back(sum);
  cols.push_back(cols[5]);
  cols.push_back(thrice);
  cols.push_back(constant);
  cols.push_back(offset);
  return velkor_test::from_columns(cols, base.y);
}

TEST(PrefixPivots, TellExactlyWhichFitsTheEngineRefuses) {
  const DataSet d = dependent_columns(12, 7100);
  CrossProducts table;
  ASSERT_TRUE(prepare_cross_products(table, d.x.data(), d.y.data(), d.m, d.n));
  long failing = 0, total = 0;
  for (int k = 1; k <= 4; ++k) {
    PrefixPivots pivots;
    ASSERT_TRUE(pivots.prepare(table, k));
    std::vector<int> selected(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) selected[i] = i;
    for (;;) {
      pivots.set_prefix(selected.data());
      std::vector<double> c(static_cast<std::size_t>(k) + 1, 0.0), errors(c.size());
      double r2 = 0.0;
      std::string failure;
      const bool engine_fails = regresion_from_products(table, d.y.data(), selected.data(), k,
                                                        c.data(), errors.data(), r2, failure) == -1;
      EXPECT_EQ(pivots.fails(selected[k - 1]), engine_fails)
          << "k=" << k << " last column " << selected[k - 1] << ": " << failure;
      failing += engine_fails;
      ++total;
      int i = k - 1;
      while (i >= 0 && selected[i] == d.n - k + i) --i;
      if (i < 0) break;
      ++selected[i];
      for (int j = i + 1; j < k; ++j) selected[j] = selected[j - 1] + 1;
    }
  }
  // The fixture has both kinds of dependent candidates.
  EXPECT_GT(failing, 100);
  EXPECT_LT(failing, total / 2);
}

struct Searched {
  std::string report;
  long failed_fits = 0;
};

// One exhaustive search, or a part of one, by the fast path or the plain path.
Searched search(const DataSet& d, int k, double max, int start, bool fast, std::uint64_t begin = 0,
                std::uint64_t count = UINT64_MAX) {
  velkor_test::MemoryRun mem;
  mem.run.screening = fast;
  mem.run.fast_fits = fast;
  ExhaustiveOptions options;
  options.start = start;
  options.test = ReportTest{true, max};
  if (begin > 0 || count != UINT64_MAX) {
    options.first = unrank_combination(begin, start, d.n, k);
    options.count = count;
  }
  const SearchResult result = exhaustive_search(mem.run, d, k, options);
  return Searched{mem.text(), result.failed_fits};
}

void expect_plain_reports(const DataSet& d, int k, double max, int start) {
  SCOPED_TRACE(testing::Message() << "k=" << k << " max=" << max << " start=" << start);
  const Searched plain = search(d, k, max, start, false);
  const Searched fast = search(d, k, max, start, true);
  EXPECT_EQ(plain.report, fast.report);
  EXPECT_EQ(plain.failed_fits, fast.failed_fits);
}

TEST(ExhaustiveSweep, PrintsThePlainPathsReportsAndFailuresOnDependentColumns) {
  const DataSet d = dependent_columns(14, 7200);
  for (int k = 2; k <= 5; ++k) {
    for (double max : {0.8, 0.99, 1.01}) {
      for (int start : {1, 3}) expect_plain_reports(d, k, max, start);
    }
  }
  // Fewer failures than are shown, and none at all.
  const DataSet few = dependent_columns(9, 7201);
  expect_plain_reports(few, 2, 1.01, 5);
  expect_plain_reports(velkor_test::make_data(20, 9, 7202), 3, 0.9, 1);
}

TEST(ExhaustiveSweep, PartsOfTheSearchPrintThePlainPathsReports) {
  const DataSet d = dependent_columns(14, 7300);
  const int k = 4;
  const std::uint64_t total = *binomial_count(d.n, k);
  for (std::uint64_t begin :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{37}, total / 3, total - 5}) {
    for (std::uint64_t count : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{11},
                                std::uint64_t{300}, total - begin}) {
      if (begin + count > total) continue;
      SCOPED_TRACE(testing::Message() << "begin=" << begin << " count=" << count);
      const Searched plain = search(d, k, 0.99, 1, false, begin, count);
      const Searched fast = search(d, k, 0.99, 1, true, begin, count);
      EXPECT_EQ(plain.report, fast.report);
      EXPECT_EQ(plain.failed_fits, fast.failed_fits);
    }
  }
}

TEST(ExhaustiveSweep, PrintsThePlainPathsReportsWithUnusableValues) {
  DataSet d = dependent_columns(13, 7400);
  d.x[2 * d.n + 1] = NAN;
  d.x[5 * d.n + 6] = INFINITY;
  for (int i = 0; i < d.m; ++i) d.x[i * d.n + 9] *= 1e170;
  for (int k = 2; k <= 3; ++k) expect_plain_reports(d, k, 1.01, 1);
}

// phenet: more descriptors than compounds, exact linear dependencies among them.
TEST(ExhaustiveSweep, PrintsThePlainPathsReportsOnARealTable) {
  DataSet d;
  const std::string path = std::string(QSAR_SHARED_DATA) + "/qsar/phenet/phenet.txt";
  if (!velkor_test::load_shared(path, 22, 110, d)) {
    GTEST_SKIP() << "shared data set not found: " << path;
  }
  expect_plain_reports(d, 3, 0.99, 60);
}

}  // namespace
}  // namespace velkor
