// Forward selection on small hand-made data sets and on the real fish toxicity set.
// Expected r-squared values were computed separately with exact rational least squares
// (Python fractions), independently of this program.
#include "strategies/forward.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "test_support.h"

namespace {

using velkor_test::Block;
using velkor_test::DataSet;

const std::string kTitle = "\n\t\t\tF O R W A R D    S E L E C T I O N\n\n\n";
std::string no_candidate_line(int step) {
  char line[128];
  std::snprintf(line, sizeof line,
                "\nNo descriptor was accepted in step %i; the selection ends here.\n", step);
  return line;
}

struct ForwardRun {
  std::string out;
  std::vector<Block> blocks;
  int result = -99;
};

ForwardRun run_forward(const std::string& fixture_name, int variables) {
  DataSet d;
  ForwardRun run;
  if (!velkor_test::load_data_set(velkor_test::fixture(fixture_name), d)) return run;
  run.out = velkor_test::capture_run(
      [&](velkor::Run& r) { run.result = velkor::forward(r, d, variables).status; });
  run.blocks = velkor_test::parse_blocks(run.out, kTitle);
  return run;
}

struct SelectionCase {
  const char* fixture;
  int variables;
  std::vector<std::string> blocks;  // descriptor names of every block, in print order
  std::vector<double> r2;           // r-squared of every block
};

// Each block is a strict improvement within its step, so the blocks show the selection rule:
// a constant column (NaN correlation) is never taken, of equal values the lowest column wins
// (d3 = -d2 in the first case, d2 = d1 in the second), and a chosen column is not offered again.
TEST(Forward, SelectsByTheRulesOnHandMadeData) {
  const SelectionCase cases[] = {
      {"first_step_tie_constant.txt", 1, {"d1", "d2"}, {0.581625066, 0.946798030}},
      {"later_step_tie.txt", 2, {"d0", "d0 d1"}, {0.937516833, 0.954597608}},
      {"chosen_in_the_middle.txt",
       3,
       {"d0", "d2", "d2 d0", "d2 d0 d1"},
       {0.346311048, 0.878070050, 0.971240408, 0.999879755}},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    const ForwardRun run = run_forward(c.fixture, c.variables);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(velkor_test::name_sequence(run.blocks), c.blocks) << run.out;
    ASSERT_EQ(run.blocks.size(), c.r2.size());
    for (std::size_t i = 0; i < c.r2.size(); ++i) {
      EXPECT_NEAR(run.blocks[i].r2, c.r2[i], 1.5e-6);
      EXPECT_EQ(run.blocks[i].k, static_cast<int>(run.blocks[i].names.size()));
    }
    // A chosen column offered again would make a singular fit.
    EXPECT_EQ(run.out.find("Singular"), std::string::npos);
  }
}

TEST(Forward, FirstStepBlocksHaveNoIntercorrelationOrV2) {
  const ForwardRun run = run_forward("later_step_tie.txt", 2);
  ASSERT_EQ(run.blocks.size(), 2u);
  EXPECT_EQ(run.blocks[0].text.find("Highest inter-pairwise r"), std::string::npos);
  EXPECT_NE(run.blocks[0].text.find("Student t\n\n\n"), std::string::npos);
  EXPECT_NE(run.blocks[1].text.find("Highest inter-pairwise r"), std::string::npos);
  EXPECT_NE(run.blocks[1].text.find("Student t\tv2\n\n\n"), std::string::npos);
}

// d1 is all ones: the only candidate of step 2 repeats the constant column, its fit fails, and
// the selection ends with the line, leaving the one-descriptor model as the result.
TEST(Forward, StepWithoutAcceptedCandidateEndsTheSelection) {
  const ForwardRun run = run_forward("constant_candidate.txt", 2);
  EXPECT_EQ(run.result, 0);
  ASSERT_EQ(run.blocks.size(), 1u);
  EXPECT_EQ(run.blocks[0].names, std::vector<std::string>{"d0"});
  EXPECT_NEAR(run.blocks[0].r2, 0.858213689, 1.5e-6);
  EXPECT_NE(run.out.find("Can not inverse the matrix\n"), std::string::npos);
  const std::string line = no_candidate_line(2);
  ASSERT_GE(run.out.size(), line.size());
  EXPECT_EQ(run.out.substr(run.out.size() - line.size()), line);
}

TEST(Forward, NoCorrelatedDescriptorEndsAtTheFirstStep) {
  const ForwardRun run = run_forward("all_constant.txt", 2);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.out, no_candidate_line(1));
}

TEST(Forward, ModelSizeBelowOnePrintsNothing) {
  for (int variables : {0, -3}) {
    const ForwardRun run = run_forward("later_step_tie.txt", variables);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.out, "");
  }
}

// The reference was computed independently (statsmodels, scipy) from the same data with no
// descriptor removal, so the strategy runs directly on the data as read.
TEST(Forward, FishToxicityFourDescriptorsMatchesTheReference) {
  const std::string folder = std::string(QSAR_SHARED_DATA) + "/qsar/fish_toxicity";
  const std::string expected_report = velkor_test::read_file(folder + "/reference/forward_k4.txt");
  if (expected_report.empty()) GTEST_SKIP() << "shared data not found at " << folder;
  DataSet d;
  ASSERT_TRUE(velkor_test::load_data_set(folder + "/fish_toxicity.txt", d));
  ASSERT_EQ(d.m, 908);
  ASSERT_EQ(d.n, 6);
  const std::string out = velkor_test::capture_run(
      [&](velkor::Run& r) { EXPECT_EQ(velkor::forward(r, d, 4).status, 0); });
  const std::string head = "Remaining number of descriptors: 6\n";
  const std::size_t from = expected_report.find(head);
  const std::size_t to = expected_report.find("\n\nComputations ended normally");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  const std::size_t start = from + head.size();
  velkor_test::expect_same_report(out, expected_report.substr(start, to - start));
}

// End to end: the selection's own end line comes before the program's closing line.
TEST(Forward, BatchRunEndsTheSelectionThenTheProgram) {
  const velkor_test::BatchRun run =
      velkor_test::batch_run("all_constant.txt", 'f', 2, "0.8", nullptr);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(velkor_test::ends_with(run.report, "Remaining number of descriptors: 2\n" +
                                                     no_candidate_line(1) +
                                                     "\n\nComputations ended normally ...\n"))
      << run.report;
}

}  // namespace

namespace {

// The candidates and the report blocks' fits taken from the table of cross-products, against
// every fit made on its design matrix: the same report and counts.
TEST(Forward, FitsFromTheTableOfCrossProductsPrintTheReportsOfTheDesignMatrix) {
  const auto both_fits = [](const DataSet& d, int variables) {
    std::string reports[2];
    velkor::SearchResult results[2];
    for (int fast = 0; fast < 2; ++fast) {
      velkor_test::MemoryRun mem;
      mem.run.fast_fits = fast == 1;
      results[fast] = velkor::forward(mem.run, d, variables);
      reports[fast] = mem.text();
    }
    EXPECT_FALSE(reports[0].empty());
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(results[0].engine_fits, results[1].engine_fits);
    EXPECT_EQ(results[0].failed_fits, results[1].failed_fits);
    EXPECT_EQ(results[0].models_reported, results[1].models_reported);
  };
  for (const auto& [m, n, seed] : {std::tuple{40, 12, 11ULL}, std::tuple{200, 30, 12ULL}}) {
    SCOPED_TRACE(seed);
    both_fits(velkor_test::make_data(m, n, seed), 6);
  }
  const std::string root = std::string(QSAR_SHARED_DATA) + "/qsar/";
  DataSet phenet;
  DataSet aquatictox;
  if (!velkor_test::load_shared(root + "phenet/phenet.txt", 22, 110, phenet) ||
      !velkor_test::load_shared(root + "aquatictox/aquatictox.txt", 322, 220, aquatictox)) {
    GTEST_SKIP() << "shared data not found at " << root;
  }
  both_fits(phenet, 12);
  both_fits(aquatictox, 7);
}

}  // namespace
