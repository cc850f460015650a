// The models file of a merged report: built from the shards' own models files, used by
// validate as a whole run's is, and left out (with a note) when a shard's is missing or is
// not its own, never leaving an older one beside the new report.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_support.h"

namespace velkit_test {
namespace {

class MergedModels : public ::testing::Test {
 protected:
  void SetUp() override {
    // Four descriptors taken two at a time, hand-made values, none of them collinear.
    write_whole_file(path("data.txt"),
                     "6\n4h\n0.99\n2\n0\n0.8\n1\nX\ta\tb\tc\td\n"
                     "1\t2\t5\t1\n2\t1\t3\t4\n3\t5\t1\t2\n4\t4\t6\t6\n5\t7\t2\t3\n"
                     "6\t3\t4\t5\nY\n1.5\n2.0\n3.5\n3.0\n5.5\n4.0\n");
    ASSERT_EQ(run_command(in_folder() + shell_quoted(VELKOR_BIN) + " -f data.txt whole.vkr").status,
              0);
    for (int i = 1; i <= 3; ++i) {
      const ProgramResult shard =
          run_command(in_folder() + "VELKOR_SHARD=" + std::to_string(i) + "/3 " +
                      shell_quoted(VELKOR_BIN) + " -f data.txt part" + std::to_string(i) + ".vkr");
      ASSERT_EQ(shard.status, 0) << shard.output;
    }
  }

  std::string path(const std::string& file) const { return folder_ + "/" + file; }
  std::string in_folder() const { return "cd " + shell_quoted(folder_) + " && "; }
  ProgramResult merge() const {
    return run_command(in_folder() + shell_quoted(VELKIT_BIN) +
                       " merge part3.vkr part1.vkr part2.vkr -o merged.vkr");
  }

 private:
  std::string folder_ = scratch_folder("merged_models");
};

TEST_F(MergedModels, ValidateTakesTheRunsSettingsFromTheMergedModelsFile) {
  // A shard's models file is one of the merge's inputs, never its output.
  const std::string shard_models = read_whole_file(path("part1.vkr.models"));
  const ProgramResult over =
      run_command(in_folder() + shell_quoted(VELKIT_BIN) +
                  " merge part1.vkr part2.vkr part3.vkr -o part1.vkr.models");
  EXPECT_EQ(over.status, 1) << over.output;
  EXPECT_NE(over.output.find("is the shard's models file"), std::string::npos) << over.output;
  EXPECT_EQ(read_whole_file(path("part1.vkr.models")), shard_models);

  const ProgramResult merged = merge();
  ASSERT_EQ(merged.status, 0) << merged.output;
  EXPECT_EQ(merged.output, "");
  EXPECT_EQ(read_whole_file(path("merged.vkr.models")), read_whole_file(path("whole.vkr.models")));
  const ProgramResult validated =
      run_command(in_folder() + shell_quoted(VELKIT_BIN) +
                  " validate merged.vkr --train data.txt --y-randomise 2 --folds 3 --out checked");
  ASSERT_EQ(validated.status, 0) << validated.output;
  EXPECT_EQ(validated.output.find("note:"), std::string::npos) << validated.output;
  EXPECT_NE(read_whole_file(path("checked/summary.json"))
                .find("\"parameters_from\": \"the run's models file\""),
            std::string::npos);
}

TEST_F(MergedModels, AShardWithoutItsOwnModelsFileLeavesNoneAndSaysWhy) {
  struct Case {
    const char* what;
    const char* shell;  // what happens to the shards' models files before the merge
    const char* note;
  };
  const Case cases[] = {
      {"missing (a shard of an older velkor)", "rm part2.vkr.models",
       "'part2.vkr' has no models file beside it"},
      {"another shard's", "cp part1.vkr.models part2.vkr.models",
       "'part2.vkr.models' does not belong to 'part2.vkr'"},
      {"edited", "sed -i 's/^model 6 /model 7 /' part1.vkr.models",
       "'part1.vkr.models' can not be used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // An older merge's models file beside the report name must not stay.
    write_whole_file(path("merged.vkr.models"), "velkor-models 1\n");
    ASSERT_EQ(run_command(in_folder() + c.shell).status, 0);
    const ProgramResult merged = merge();
    ASSERT_EQ(merged.status, 0) << merged.output;
    EXPECT_NE(merged.output.find(std::string("velkit merge: note: ") + c.note), std::string::npos)
        << merged.output;
    EXPECT_EQ(read_whole_file(path("merged.vkr")), read_whole_file(path("whole.vkr")));
    EXPECT_FALSE(file_exists(path("merged.vkr.models")));
  }
}

}  // namespace
}  // namespace velkit_test
