// The models file beside a batch report: the models of the report's blocks to the bit, the
// answers and seed the run used, fingerprints of the report and the data, and refusal of a
// file that has been edited.
#include "models_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "batch_run.h"
#include "test_support.h"

namespace {

const std::string kExample = std::string(VELKOR_EXAMPLES) + "/phenols.txt";

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::optional<velkor::ModelsFile> read_file(const std::string& path, std::string& error) {
  std::unique_ptr<std::FILE, Closer> in(std::fopen(path.c_str(), "r"));
  if (!in) {
    error = "no file";
    return std::nullopt;
  }
  return velkor::read_models_file(in.get(), error);
}

TEST(ModelsFile, BatchRunWritesTheModelsItReportsExactly) {
  struct Case {
    char letter;
    const char* answers;
  };
  for (const Case& c : {Case{'g', "2\n40\n"}, Case{'c', "2\n5\n"}, Case{'s', ""}}) {
    SCOPED_TRACE(c.letter);
    const std::string dir = velkor_test::scratch_dir(std::string("models_file_") + c.letter);
    const std::string text = velkor_test::read_file(kExample);
    velkor_test::write_file(
        dir + "/set.txt",
        std::string("16\n6") + c.letter + "\n0.8\n2\n1\n0.9\n1\n" + text.substr(text.find("X ")));
    velkor_test::write_file(dir + "/answers.txt", c.answers);
    const std::string command =
        "cd " + dir + " && VELKOR_SEED=11 " VELKOR_BIN " -f set.txt set.vkr < answers.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string error;
    const std::optional<velkor::ModelsFile> file = read_file(dir + "/set.vkr.models", error);
    ASSERT_TRUE(file) << error;

    // The same run through the library gives the same models, to the bit.
    velkor::Parameters params;
    velkor::DataSet data;
    velkor_test::MemoryRun reading;
    ASSERT_TRUE(velkor::read_data_file(dir + "/set.txt", true, reading.out, params, data));
    EXPECT_EQ(file->data_fingerprint, velkor::data_set_fingerprint(data));
    velkor_test::MemoryRun mem(c.answers);
    mem.run.seed = 11;
    const velkor::SearchResult result = velkor::run_batch(mem.run, data, params);
    ASSERT_EQ(file->models.size(), result.models.size());
    for (std::size_t b = 0; b < result.models.size(); ++b) {
      const velkor::ModelSummary& a = file->models[b];
      const velkor::ModelSummary& e = result.models[b];
      EXPECT_EQ(a.names, e.names);
      EXPECT_EQ(a.first_columns, e.first_columns);
      EXPECT_EQ(a.columns, e.columns);
      EXPECT_EQ(a.coefficients, e.coefficients);
      EXPECT_EQ(a.errors, e.errors);
      EXPECT_EQ(a.r2, e.r2);
      EXPECT_EQ(a.q2_defined, e.q2_defined);
      if (a.q2_defined) {
        EXPECT_EQ(a.q2, e.q2);
      }
      EXPECT_EQ(a.r_max, e.r_max);
      EXPECT_EQ(a.se, e.se);
    }
    EXPECT_EQ(file->parameters.algorithm, c.letter);
    EXPECT_EQ(file->parameters.max, 0.8);
    EXPECT_EQ(file->parameters.min, 0.9);
    EXPECT_EQ(file->answers.certain_descriptors, result.answers.certain_descriptors);
    EXPECT_EQ(file->answers.genes_kept, result.answers.genes_kept);
    EXPECT_EQ(file->answers.mutation_period, result.answers.mutation_period);
    EXPECT_EQ(file->answers.seed, result.answers.seed);
    if (c.letter == 'g') {
      EXPECT_EQ(file->answers.genes_kept, std::optional<int>(2));
      EXPECT_EQ(file->answers.seed, std::optional<std::uint64_t>(11));
    }
    std::uint64_t bytes = 0;
    EXPECT_EQ(velkor::file_fingerprint(dir + "/set.vkr", &bytes),
              std::optional<std::uint64_t>(file->report_fingerprint));
    EXPECT_EQ(bytes, file->report_bytes);

    // One changed character, and the file is refused.
    std::string edited = velkor_test::read_file(dir + "/set.vkr.models");
    edited[edited.find("model ") + 6] ^= 1;
    velkor_test::write_file(dir + "/edited.models", edited);
    EXPECT_FALSE(read_file(dir + "/edited.models", error));
  }
}

TEST(ModelsFile, RunThatEndsOnAnErrorLeavesNoModelsFile) {
  const std::string dir = velkor_test::scratch_dir("models_file_refused");
  const std::string text = velkor_test::read_file(kExample);
  velkor_test::write_file(dir + "/set.vkr.models", "stale");
  velkor_test::write_file(dir + "/set.txt",
                          "16\n6f\n0.8\n9\n0\n0.8\n1\n" + text.substr(text.find("X ")));
  const std::string command =
      "cd " + dir + " && " VELKOR_BIN " -f set.txt set.vkr </dev/null 2>/dev/null";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_FALSE(std::ifstream(dir + "/set.vkr.models").good());
}

}  // namespace
