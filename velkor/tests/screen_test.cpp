#include "screen.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "strategies/chance.h"
#include "strategies/genetic.h"
#include "strategies/heavy.h"
#include "strategies/nahoda.h"
#include "test_support.h"

namespace velkor {
namespace {

using velkor_test::DataSet;

// Runs one search twice, with the screen off (the engine alone) and on, and returns both
// reports.
std::pair<std::string, std::string> both_ways(const std::function<void(Run&)>& search) {
  std::string reports[2];
  for (int on = 0; on < 2; ++on) {
    velkor_test::MemoryRun mem;
    mem.run.seed = 2024;
    mem.run.screening = on == 1;
    search(mem.run);
    reports[on] = mem.text();
  }
  return {reports[0], reports[1]};
}

void expect_same_reports_all_searches(const DataSet& d, const std::vector<double>& limits) {
  for (int k = 1; k <= std::min(d.n, 4); ++k) {
    for (double max : limits) {
      SCOPED_TRACE(testing::Message() << "k=" << k << " max=" << max);
      auto h = both_ways([&](velkor::Run& run) { heavy(run, d, k, max); });
      EXPECT_EQ(h.first, h.second) << "heavy";
      if (d.n - k + 1 >= 2) {
        auto later = both_ways([&](velkor::Run& run) {
          run.start_no = 2;
          heavy(run, d, k, max);
        });
        EXPECT_EQ(later.first, later.second) << "heavy from descriptor 2";
      }
      auto c = both_ways([&](velkor::Run& run) { chance(run, d, k, max); });
      EXPECT_EQ(c.first, c.second) << "chance";
      for (int keep : {0, 1, k}) {
        auto g = both_ways([&](velkor::Run& run) { genetic_run(run, d, k, max, keep, 5.0); });
        EXPECT_EQ(g.first, g.second) << "genetic, keep " << keep;
      }
    }
    auto r = both_ways([&](velkor::Run& run) { nahoda_search(run, d, k); });
    EXPECT_EQ(r.first, r.second) << "random algorithm's search, k=" << k;
  }
}

std::vector<double> column(const DataSet& d, int j) {
  std::vector<double> c;
  for (int i = 0; i < d.m; ++i) c.push_back(d.x[i * d.n + j]);
  return c;
}

TEST(Screen, SameReportsWithExactlyCollinearAndDuplicatedColumns) {
  const DataSet base = velkor_test::make_data(14, 4, 5000);
  std::vector<std::vector<double>> cols;
  for (int j = 0; j < 4; ++j) cols.push_back(column(base, j));
  std::vector<double> sum, twice, constant(14, 3.0);
  for (int i = 0; i < 14; ++i) {
    sum.push_back(cols[0][i] + cols[1][i]);  // exact: three-decimal values
    twice.push_back(2.0 * cols[2][i]);
  }
  cols.push_back(cols[1]);  // duplicate
  cols.push_back(sum);
  cols.push_back(twice);
  cols.push_back(constant);
  expect_same_reports_all_searches(velkor_test::from_columns(cols, base.y), {0.8, 1.01, 2.0});
}

TEST(Screen, SameReportsWithNearlyDependentColumnsAndNearTies) {
  const DataSet base = velkor_test::make_data(16, 4, 5100);
  std::vector<std::vector<double>> cols;
  for (int j = 0; j < 4; ++j) cols.push_back(column(base, j));
  std::vector<double> nudged = cols[0], tiny = cols[1], shifted = cols[2];
  nudged[3] += 1e-9;                             // r2 of D1 and D5 tie to about 1e-10
  tiny[5] += 1e-13;                              // nearly a copy of D2
  for (double& v : shifted) v = v * 1e-3 + 1e6;  // large mean against its spread
  cols.push_back(nudged);
  cols.push_back(tiny);
  cols.push_back(shifted);
  expect_same_reports_all_searches(velkor_test::from_columns(cols, base.y), {0.8, 1.01});
}

TEST(Screen, SameReportsWithConstantOrOffsetActivity) {
  DataSet d = velkor_test::make_data(12, 6, 5200);
  for (double& v : d.y) v = 2.5;
  expect_same_reports_all_searches(d, {0.9, 1.01});
  d = velkor_test::make_data(12, 6, 5201);
  for (double& v : d.y) v = 1e7 + v * 1e-4;  // variation at the rounding level of the mean
  expect_same_reports_all_searches(d, {1.01});
}

TEST(Screen, SameReportsWithFewCompoundsOrMoreDescriptorsThanCompounds) {
  expect_same_reports_all_searches(velkor_test::make_data(5, 4, 5300), {1.01});
  expect_same_reports_all_searches(velkor_test::make_data(6, 9, 5301), {0.9, 1.01});
}

TEST(Screen, SameReportsOnOrdinaryDataOfSeveralShapes) {
  expect_same_reports_all_searches(velkor_test::make_data(31, 12, 5400), {0.5, 0.8, 1.01});
  expect_same_reports_all_searches(velkor_test::make_data(60, 9, 5401), {0.7, 0.95});
}

TEST(Screen, ValuesAtTheEdgesOfTheDoubleRangeGoToTheEngine) {
  DataSet d = velkor_test::make_data(12, 5, 5550);
  for (int i = 0; i < d.m; ++i) {
    d.x[i * d.n + 1] *= 1e170;   // its cross-products overflow
    d.x[i * d.n + 3] *= 1e-170;  // its squares underflow
  }
  expect_same_reports_all_searches(d, {1.01});
  for (double& v : d.y) v *= 1e-160;
  expect_same_reports_all_searches(d, {1.01});
}

TEST(Screen, NonFiniteValuesGoToTheEngine) {
  DataSet d = velkor_test::make_data(12, 5, 5500);
  d.x[2 * d.n + 1] = NAN;
  d.x[4 * d.n + 3] = INFINITY;
  expect_same_reports_all_searches(d, {1.01});
}

// Real tables read where they lie: phenet has more descriptors than compounds and exact linear
// dependencies among them, aquatictox identical column pairs and rank 210 of 221.
TEST(Screen, SameReportsOnRealDataSets) {
  struct Shared {
    const char* name;
    int m, n, last_k;
  };
  const Shared sets[] = {{"phenet", 22, 110, 3}, {"aquatictox", 322, 220, 2}};
  for (const Shared& set : sets) {
    SCOPED_TRACE(set.name);
    DataSet d;
    const std::string path =
        std::string(QSAR_SHARED_DATA) + "/qsar/" + set.name + "/" + set.name + ".txt";
    if (!velkor_test::load_shared(path, set.m, set.n, d)) {
      GTEST_SKIP() << "shared data set not found: " << path;
    }
    for (int k = 1; k <= set.last_k; ++k) {
      for (double max : {0.8, 0.95, 1.01}) {
        SCOPED_TRACE(testing::Message() << "k=" << k << " max=" << max);
        auto h = both_ways([&](velkor::Run& run) { heavy(run, d, k, max); });
        EXPECT_EQ(h.first, h.second) << "heavy";
        EXPECT_FALSE(h.first.empty());
        if (k == set.last_k) continue;  // the random draws are checked on the smaller sizes
        auto c = both_ways([&](velkor::Run& run) { chance(run, d, k, max); });
        EXPECT_EQ(c.first, c.second) << "chance";
        auto g = both_ways([&](velkor::Run& run) { genetic_run(run, d, k, max, 0, 50.0); });
        EXPECT_EQ(g.first, g.second) << "genetic";
      }
    }
  }
}

// The genetic algorithm keeping k - 1 genes draws only the last one until a mutation, which
// redraws every gene until a model passes: runs of candidates sharing their first k - 1
// descriptors (the screen sweeps every last column at once) alternate with runs of first k - 1
// descriptors asked about once each (it fits them level by level again), with dependent and
// duplicated columns among them. The chance algorithm on few descriptors meets shared first
// descriptors by chance.
TEST(Screen, SameReportsWhereDrawsShareTheirFirstDescriptorsAndWhereTheyStopSharing) {
  const DataSet base = velkor_test::make_data(20, 9, 5900);
  std::vector<std::vector<double>> cols;
  for (int j = 0; j < 9; ++j) cols.push_back(column(base, j));
  std::vector<double> sum;
  for (int i = 0; i < 20; ++i) sum.push_back(cols[1][i] + cols[4][i]);
  cols.push_back(sum);
  cols.push_back(cols[6]);
  const DataSet d = velkor_test::from_columns(cols, base.y);
  for (int k = 2; k <= 4; ++k) {
    for (double mutation : {3.0, 17.0, 60.0}) {
      SCOPED_TRACE(testing::Message() << "k=" << k << " mutation=" << mutation);
      for (double max : {0.8, 1.01}) {
        auto g = both_ways([&](velkor::Run& run) { genetic_run(run, d, k, max, k - 1, mutation); });
        EXPECT_EQ(g.first, g.second) << "genetic, max " << max;
      }
    }
    auto c = both_ways(
        [&](velkor::Run& run) { chance(run, velkor_test::make_data(15, 5, 5901), k, 1.01); });
    EXPECT_EQ(c.first, c.second) << "chance, k=" << k;
  }
  DataSet phenet;
  const std::string path = std::string(QSAR_SHARED_DATA) + "/qsar/phenet/phenet.txt";
  if (!velkor_test::load_shared(path, 22, 110, phenet)) {
    GTEST_SKIP() << "shared data set not found: " << path;
  }
  for (double mutation : {40.0, 1000.0}) {
    auto g = both_ways([&](velkor::Run& run) { genetic_run(run, phenet, 3, 0.8, 2, mutation); });
    EXPECT_EQ(g.first, g.second) << "phenet, mutation " << mutation;
  }
}

// The engine's fits of the combinatorial searches, from the table of cross-products formed once
// per search and from each candidate's design matrix: the same reports, failed fits included
// (many candidates with dependent columns, more than are shown). The screen is off on the small
// table, so that every candidate is fitted.
TEST(Screen, FitsFromTheTableOfCrossProductsPrintTheReportsOfTheDesignMatrix) {
  const auto both_fits = [](const std::function<void(velkor::Run&)>& search, bool screening) {
    std::string reports[2];
    for (int fast = 0; fast < 2; ++fast) {
      velkor_test::MemoryRun mem;
      mem.run.seed = 2025;
      mem.run.screening = screening;
      mem.run.fast_fits = fast == 1;
      search(mem.run);
      reports[fast] = mem.text();
    }
    EXPECT_FALSE(reports[0].empty());
    EXPECT_EQ(reports[0], reports[1]);
  };
  const DataSet base = velkor_test::make_data(14, 5, 5800);
  std::vector<std::vector<double>> cols;
  for (int j = 0; j < 5; ++j) cols.push_back(column(base, j));
  std::vector<double> sum;
  for (int i = 0; i < 14; ++i) sum.push_back(cols[0][i] + cols[3][i]);
  cols.push_back(cols[2]);
  cols.push_back(sum);
  cols.push_back(std::vector<double>(14, 1.5));
  const DataSet d = velkor_test::from_columns(cols, base.y);
  for (int k = 2; k <= 4; ++k) {
    SCOPED_TRACE(testing::Message() << "k=" << k);
    both_fits([&](velkor::Run& run) { heavy(run, d, k, 1.01); }, false);
    both_fits([&](velkor::Run& run) { heavy(run, d, k, 0.8); }, false);
    both_fits([&](velkor::Run& run) { chance(run, d, k, 0.9); }, false);
    both_fits([&](velkor::Run& run) { genetic_run(run, d, k, 0.9, 1, 7.0); }, false);
  }
  DataSet phenet;
  const std::string path = std::string(QSAR_SHARED_DATA) + "/qsar/phenet/phenet.txt";
  if (!velkor_test::load_shared(path, 22, 110, phenet)) {
    GTEST_SKIP() << "shared data set not found: " << path;
  }
  both_fits([&](velkor::Run& run) { heavy(run, phenet, 3, 0.8); }, true);
  both_fits([&](velkor::Run& run) { genetic_run(run, phenet, 2, 0.95, 1, 50.0); }, true);
}

TEST(Screen, RulesOutMostCandidatesOfOrdinaryData) {
  const DataSet d = velkor_test::make_data(31, 15, 5600);
  CandidateScreen screen;
  screen.prepare(true, d.x.data(), d.y.data(), d.m, d.n, 3, 455.0);
  ASSERT_TRUE(screen.active());
  // Against a best r2 of 1 every well-conditioned candidate is ruled out; against 0 none is
  // unless the correlation limit refuses it.
  int ruled_out_by_r2 = 0, ruled_out_by_limit = 0, total = 0;
  for (int a = 1; a <= d.n; ++a) {
    for (int b = a + 1; b <= d.n; ++b) {
      for (int c = b + 1; c <= d.n; ++c) {
        const int selected[] = {a, b, c};
        ++total;
        ruled_out_by_r2 += screen.rules_out(selected, 1.0, false, 0.0);
        ruled_out_by_limit += screen.rules_out(selected, 0.0, true, -1.0);
        EXPECT_FALSE(screen.rules_out(selected, 0.0, true, 2.0));
      }
    }
  }
  EXPECT_EQ(ruled_out_by_r2, total);
  EXPECT_EQ(ruled_out_by_limit, total);
}

// A part of the exhaustive search measures the columns from its lowest one on: every verdict
// of a candidate above it holds the bits of the whole table's, and a candidate with an earlier
// column is proven nothing of (no part asks about one).
TEST(Screen, TablesFromALowestColumnGiveTheSameVerdicts) {
  const DataSet d = velkor_test::make_data(29, 17, 5800);
  const int k = 4;
  CandidateScreen whole, part;
  whole.prepare(true, d.x.data(), d.y.data(), d.m, d.n, k, 2380.0);
  ASSERT_TRUE(whole.sweeps_pairs());
  for (const int lowest : {1, 6, 12}) {
    SCOPED_TRACE(testing::Message() << "lowest=" << lowest);
    part.prepare(true, d.x.data(), d.y.data(), d.m, d.n, k, 2380.0, lowest);
    ASSERT_TRUE(part.sweeps_pairs());
    for (int a = lowest + 1; a + k - 1 <= d.n; ++a) {
      for (int b = a + 1; b + k - 2 <= d.n; ++b) {
        const int selected[] = {a, b, b + 1, b + 2};
        const double* expected = whole.sweep_pairs(selected, b, b + 1, 0.0);
        std::vector<double> kept(expected, expected + d.n * d.n);
        const double* got = part.sweep_pairs(selected, b, b + 1, 0.0);
        for (int row = b; row < d.n - 1; ++row) {
          for (int column = row + 1; column < d.n; ++column) {
            const std::size_t at = static_cast<std::size_t>(row) * d.n + column;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got[at]), std::bit_cast<std::uint64_t>(kept[at]))
                << a << " " << b << " " << row << " " << column;
          }
        }
      }
    }
    const int below[] = {lowest, lowest + 1, lowest + 2, lowest + 3};
    EXPECT_FALSE(part.rules_out(below, 2.0, true, -1.0));
  }
}

TEST(Screen, OffMeansEveryCandidateGoesToTheEngine) {
  const DataSet d = velkor_test::make_data(31, 6, 5700);
  CandidateScreen screen;
  screen.prepare(false, d.x.data(), d.y.data(), d.m, d.n, 2, 15.0);
  EXPECT_FALSE(screen.active());
  const int selected[] = {1, 2};
  EXPECT_FALSE(screen.rules_out(selected, 1.0, true, -1.0));
}

}  // namespace
}  // namespace velkor
