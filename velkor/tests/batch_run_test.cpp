// run_batch: the stages of a batch run as one library call. Its report is the program's report
// byte for byte, and the models it hands over are those the report prints, exactly: checked
// against the printed digits, against an independent least-squares fit and against the
// independent reference report of the real data.
#include "batch_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dataset.h"
#include "test_support.h"

namespace {

using velkor_test::MemoryRun;

const std::string kExample = std::string(VELKOR_EXAMPLES) + "/phenols.txt";

// The block's number formats.
std::string f7(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%7lf", value);
  return text;
}
std::string lf(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%lf", value);
  return text;
}
std::string e7(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%7e", value);
  return text;
}

// Every number the block prints from the summary, as it prints it.
void expect_block_shows(const std::string& block, const velkor::ModelSummary& model) {
  SCOPED_TRACE(block);
  EXPECT_NE(block.find("Multiple r: " + f7(model.r) + "\tr-squared: " + f7(model.r2)),
            std::string::npos);
  EXPECT_NE(block.find("SE: " + f7(model.se) + "\tF: " + f7(model.f)), std::string::npos);
  if (model.q2_defined) {
    EXPECT_NE(block.find("Q-squared: " + f7(model.q2)), std::string::npos);
  } else {
    EXPECT_NE(block.find("Q-squared: undefined"), std::string::npos);
  }
  if (model.r_max) {
    EXPECT_NE(block.find("Highest inter-pairwise r: " + lf(*model.r_max)), std::string::npos);
  }
  ASSERT_EQ(model.names.size(), static_cast<std::size_t>(model.k));
  ASSERT_EQ(model.coefficients.size(), static_cast<std::size_t>(model.k + 1));
  for (int z = 0; z < model.k; ++z) {
    const std::size_t row = block.find("\n" + model.names[z]);
    ASSERT_NE(row, std::string::npos) << model.names[z];
    const std::size_t from = row + 1 + model.names[z].size();
    const std::string numbers = block.substr(from, block.find('\n', from) - from);
    const double c = model.coefficients[z + 1];
    const double e = model.errors[z + 1];
    const bool exponent = numbers.find('e') != std::string::npos;
    EXPECT_NE(numbers.find(exponent ? e7(c) : f7(c)), std::string::npos) << numbers;
    EXPECT_NE(numbers.find(exponent ? e7(e) : f7(e)), std::string::npos) << numbers;
  }
}

struct LetterCase {
  char letter;
  int use;
  int remove;
  const char* answers;  // the strategy's questions (certain, genetic, random)
};

// The program's batch report of the example with another parameter block.
std::string program_report(const std::string& dir, const velkor::Parameters& p,
                           const char* answers) {
  const std::string text = velkor_test::read_file(kExample);
  char block[256];
  std::snprintf(block, sizeof block, "%i\n%i%c\n%.17g\n%i\n%i\n%.17g\n%i\n", p.no_compounds,
                p.no_descriptors, p.algorithm, p.max, p.use, p.remove, p.min, p.start_no);
  velkor_test::write_file(dir + "/set.txt", block + text.substr(text.find("X ")));
  velkor_test::write_file(dir + "/answers.txt", answers);
  const std::string command =
      "cd " + dir + " && VELKOR_SEED=7 " VELKOR_BIN " -f set.txt set.vkr < answers.txt > /dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return velkor_test::read_file(dir + "/set.vkr");
}

TEST(RunBatch, ReportIsTheProgramsAndModelsAreThePrintedOnes) {
  const std::vector<LetterCase> cases = {
      {'f', 3, 0, ""},       {'b', 2, 0, ""}, {'s', 3, 1, ""},        {'h', 2, 0, ""},
      {'c', 2, 0, "1\n3\n"}, {'n', 2, 0, ""}, {'g', 3, 0, "2\n30\n"}, {'r', 2, 0, "n\n"},
  };
  for (const LetterCase& c : cases) {
    SCOPED_TRACE(c.letter);
    velkor::Parameters params;
    velkor::DataSet data;
    MemoryRun reading;
    ASSERT_TRUE(velkor::read_data_file(kExample, true, reading.out, params, data));
    params.algorithm = c.letter;
    params.use = c.use;
    params.remove = c.remove;
    params.min = 0.9;
    params.max = 0.8;
    const std::string dir = velkor_test::scratch_dir(std::string("run_batch_") + c.letter);
    const std::string whole = program_report(dir, params, c.answers);

    MemoryRun mem(c.answers);
    mem.run.seed = 7;
    const velkor::SearchResult result = velkor::run_batch(mem.run, data, params);
    EXPECT_EQ(result.status, 0);
    const std::string report = mem.text();
    ASSERT_GE(whole.size(), report.size());
    EXPECT_EQ(whole.substr(whole.size() - report.size()), report);

    const std::vector<velkor_test::Block> blocks = velkor_test::parse_blocks(report);
    ASSERT_EQ(result.models.size(), blocks.size());
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(static_cast<long>(blocks.size()), result.models_reported);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      expect_block_shows(blocks[b].text, result.models[b]);
      EXPECT_EQ(result.models[b].names, blocks[b].names);
    }
    if (c.letter == 'n' || c.letter == 'g' || c.letter == 'r') {
      EXPECT_EQ(result.answers.seed, std::optional<std::uint64_t>(7));
    } else {
      EXPECT_FALSE(result.answers.seed);
    }
    if (c.letter == 'c') {
      EXPECT_EQ(result.answers.certain_descriptors, (std::vector<int>{1, 3}));
    }
    if (c.letter == 'g') {
      EXPECT_EQ(result.answers.genes_kept, std::optional<int>(2));
      EXPECT_EQ(result.answers.mutation_period, std::optional<double>(30.0));
    }
  }
}

// After the removal stages the models' first columns still name the descriptors of the data
// set as read, and the r2 is that of an independent fit on those columns.
TEST(RunBatch, FirstColumnsNameTheDescriptorsAsRead) {
  const std::string path = std::string(QSAR_SHARED_DATA) + "/qsar/phenet/phenet.txt";
  velkor::DataSet data;
  if (!velkor_test::load_shared(path, 22, 110, data)) GTEST_SKIP() << "no shared data at " << path;
  const velkor::DataSet as_read = data;
  velkor::Parameters params;
  params.algorithm = 'f';
  params.use = 3;
  params.remove = 1;
  params.min = 0.9;
  params.max = 0.8;
  MemoryRun mem;
  const velkor::SearchResult result = velkor::run_batch(mem.run, data, params);
  ASSERT_EQ(result.status, 0);
  ASSERT_LT(data.n, as_read.n);  // the removal stages deleted descriptors
  ASSERT_FALSE(result.models.empty());
  for (const velkor::ModelSummary& model : result.models) {
    for (int z = 0; z < model.k; ++z) {
      EXPECT_EQ(velkor::name_at(as_read.names, model.first_columns[z]), model.names[z]);
      EXPECT_EQ(velkor::name_at(data.names, model.columns[z]), model.names[z]);
    }
    EXPECT_NEAR(model.r2,
                static_cast<double>(velkor_test::independent_r2(as_read, model.first_columns)),
                1e-9);
  }
}

// The model a forward run ends with on the fish toxicity set, against the independent
// reference report's digits.
TEST(RunBatch, ForwardModelOfTheRealDataMatchesTheReference) {
  const std::string dir = std::string(QSAR_SHARED_DATA) + "/qsar/fish_toxicity";
  velkor::DataSet data;
  if (!velkor_test::load_shared(dir + "/fish_toxicity.txt", 908, 6, data)) {
    GTEST_SKIP() << "no shared data in " << dir;
  }
  const std::string reference = velkor_test::read_file(dir + "/reference/forward_k4.txt");
  const std::string last = reference.substr(reference.rfind("Multiple r: "));
  velkor::Parameters params;
  params.algorithm = 'f';
  params.use = 4;
  params.remove = 0;
  params.max = 0.8;
  MemoryRun mem;
  const velkor::SearchResult result = velkor::run_batch(mem.run, data, params);
  ASSERT_EQ(result.status, 0);
  ASSERT_FALSE(result.models.empty());
  const velkor::ModelSummary& model = result.models.back();
  EXPECT_EQ(model.names, (std::vector<std::string>{"MLOGP", "SM1_Dz(Z)", "NdsCH", "GATS1i"}));
  expect_block_shows(last, model);
  EXPECT_TRUE(model.q2_defined);
}

TEST(RunBatch, SizeTheDataCannotGiveEndsBeforeTheSearch) {
  velkor::Parameters params;
  velkor::DataSet data;
  MemoryRun reading;
  ASSERT_TRUE(velkor::read_data_file(kExample, true, reading.out, params, data));
  for (int use : {0, 7, 15}) {
    SCOPED_TRACE(use);
    velkor::DataSet copy = data;
    params.use = use;
    MemoryRun mem;
    const velkor::SearchResult result = velkor::run_batch(mem.run, copy, params);
    EXPECT_EQ(result.status, velkor::stages_failed);
    EXPECT_TRUE(velkor::run_cut_short(result.status));
    EXPECT_TRUE(result.models.empty());
    EXPECT_EQ(mem.text().find("Computations ended normally"), std::string::npos);
  }
}

}  // namespace
