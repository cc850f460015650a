// validate and the models file beside a batch report: the run's answers and exact parameter
// block come from it, so a genetic run's Y-randomisation repeats the run as it was without
// being told its answers; a models file that does not belong to the report is set aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using velkit_test::ProgramResult;
using velkit_test::read_whole_file;
using velkit_test::run_command;
using velkit_test::run_shell;
using velkit_test::shell_quoted;

class RunModels : public velkit_test::FolderTest {};

TEST_F(RunModels, GeneticRerunsTakeTheRunsAnswersFromTheModelsFile) {
  std::string data = read_whole_file(std::string(VELKIT_FIXTURES) + "/validate/train.txt");
  data.replace(data.find("3f"), 2, "3g");
  const fs::path train = dir_ / "train.txt";
  velkit_test::write_whole_file(train.string(), data);
  const ProgramResult velkor = run_shell("printf '1\\n50\\n' | " + std::string(VELKOR_BIN) +
                                         " -f " + shell_quoted(train.string()));
  ASSERT_EQ(velkor.status, 0) << velkor.output;
  const fs::path report = dir_ / "train.vkr";
  ASSERT_TRUE(fs::exists(dir_ / "train.vkr.models"));
  auto validate = [&](const std::string& options, const char* folder) {
    const ProgramResult result = run_command(
        std::string(VELKIT_BIN) + " validate " + shell_quoted(report.string()) + " --train " +
        shell_quoted(train.string()) + " --repeats 2 --y-randomise 3 --seed 4 " + options +
        " --out " + shell_quoted((dir_ / folder).string()));
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
  };
  EXPECT_EQ(validate("", "from_file").find("note:"), std::string::npos);
  const fs::path models = dir_ / "train.vkr.models";
  fs::rename(models, dir_ / "aside.models");
  validate("--genes-kept 1 --mutation-period 50", "told");
  validate("", "defaults");
  auto runs = [&](const char* folder) {
    return nlohmann::json::parse(
        read_whole_file((dir_ / folder / "summary.json").string()))["y_randomisation"]["models"];
  };
  EXPECT_EQ(runs("from_file"), runs("told"));
  EXPECT_NE(runs("from_file"), runs("defaults"));

  // A models file of another report is set aside, with a note.
  std::string other = read_whole_file((dir_ / "aside.models").string());
  other.replace(other.find("report-bytes "), 13, "report-bytes 1");
  velkit_test::write_whole_file(models.string(), other);
  EXPECT_NE(validate("", "edited").find("note: " + models.string()), std::string::npos);
}

}  // namespace
