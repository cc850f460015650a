// The Y-randomisation reruns of a genetic model use the run's own answers, and say which
// settings they used and where each came from, in the summary and in summary.json.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "test_support.h"

namespace {

using velkit_test::read_whole_file;
using velkit_test::shell_quoted;

class RerunSettings : public velkit_test::FolderTest {};

TEST_F(RerunSettings, GeneticRerunsSayWhichAnswersTheyTook) {
  // The validate fixture's training set with the genetic algorithm in its block; velkor's run
  // keeps 1 gene and mutates every 500 generations, and its models file records both.
  std::string data = read_whole_file(std::string(VELKIT_FIXTURES) + "/validate/train.txt");
  data.replace(data.find("3f\n"), 3, "3g\n");
  const std::string train = (dir_ / "g.txt").string();
  velkit_test::write_whole_file(train, data);
  ASSERT_EQ(velkit_test::run_shell("printf '1\\n500\\n' | " + std::string(VELKOR_BIN) + " -f " +
                                   shell_quoted(train))
                .status,
            0);
  const std::string report = (dir_ / "g.vkr").string();
  const auto validate = [&](const std::string& more, const std::string& out) {
    return velkit_test::run_command(std::string(VELKIT_BIN) + " validate " + shell_quoted(report) +
                                    " --train " + shell_quoted(train) + " --y-randomise 3" + more +
                                    " --out " + shell_quoted((dir_ / out).string()));
  };
  struct Case {
    const char* what;
    std::string options;
    bool without_models_file;
    std::string line;
    int genes;
    double period;
  };
  const Case cases[] = {
      {"the run's answers from its models file", "", false,
       "  reruns: genetic algorithm, 2 descriptors; genes kept 1 (the run's models file), mutation "
       "period 500 (the run's models file); each rerun's draws seeded from --seed 1\n",
       1, 500},
      {"the options win", " --genes 2 --period 50", false,
       "genes kept 2 (--genes), mutation period 50 (--period)", 2, 50},
      {"without the models file the defaults, said as such", "", true,
       "genes kept 2 (the default, the model size: the run's answer is not recorded), mutation "
       "period 1000000 (the default: the run's answer is not recorded)",
       2, 1000000},
  };
  int n = 0;
  for (const Case& c : cases) {
    if (c.without_models_file) std::filesystem::remove(report + ".models");
    const std::string out = "out" + std::to_string(++n);
    const velkit_test::ProgramResult run = validate(c.options, out);
    ASSERT_EQ(run.status, 0) << c.what << "\n" << run.output;
    EXPECT_NE(run.output.find(c.line), std::string::npos) << c.what << "\n" << run.output;
    const nlohmann::json settings = nlohmann::json::parse(
        read_whole_file((dir_ / out / "summary.json").string()))["y_randomisation"]["settings"];
    EXPECT_EQ(settings["genes_kept"], c.genes) << c.what;
    EXPECT_EQ(settings["mutation_period"], c.period) << c.what;
    EXPECT_EQ(settings["strategy"], "g") << c.what;
  }
}

}  // namespace
