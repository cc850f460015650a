// The import's screens of the training set: near-constant descriptors and exact linear
// dependencies, each drop with its reason, and the options that turn them off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using velkit_test::read_whole_file;
using velkit_test::shell_quoted;
using velkit_test::write_whole_file;

// Ten compounds: fr_sulfonamd is non-zero in one of them, fr_amide in three; RingCount is
// NumAliphaticRings + NumAromaticRings, and Mixed is 2 logP - 0.5 NumAromaticRings + 3.
const char* const kRings =
    "name,y,logP,fr_sulfonamd,fr_amide,NumAliphaticRings,NumAromaticRings,RingCount,Mixed\n"
    "c1,1.0,1.5,0,0,0,1,1,5.5\n"
    "c2,1.4,2.25,0,1,1,1,2,7\n"
    "c3,2.1,0.75,1,0,0,2,2,3.5\n"
    "c4,2.5,3.0,0,0,2,1,3,8.5\n"
    "c5,1.8,1.0,0,1,1,0,1,5\n"
    "c6,3.0,2.5,0,0,0,3,3,6.5\n"
    "c7,2.2,1.75,0,0,1,2,3,5.5\n"
    "c8,2.9,3.5,0,1,2,2,4,9\n"
    "c9,1.1,0.5,0,0,0,1,1,3.5\n"
    "c10,2.7,2.75,0,0,3,1,4,8\n";

// The name line of a written data set (the line after "X").
std::string names_line(const std::string& dataset) {
  const std::size_t start = dataset.find("X\n") + 2;
  return dataset.substr(start, dataset.find('\n', start) - start);
}

TEST(ImportScreens, NearConstantAndDependentDescriptorsGoWithTheirReasons) {
  const std::string folder = velkit_test::scratch_folder("import_screens");
  write_whole_file(folder + "/rings.csv", kRings);
  write_whole_file(folder + "/test_ids.txt", "c2\nc5\n");
  write_whole_file(folder + "/few.csv",
                   "name,y,a,b,c,d\nw,1,0.3,7,2.5,11\nx,2,1.9,3,0.5,13\ny,4,1.1,5,4.5,17\n"
                   "z,3,0.2,9,1.5,19\n");
  struct Case {
    const char* what;
    std::string arguments;
    std::string names;
    std::vector<std::string> reasons;  // lines of the summary
  };
  const std::string rings = shell_quoted(folder + "/rings.csv");
  const char* const singleton =
      "  fr_sulfonamd             column 4: non-zero in 1 of 10 compounds\n";
  const char* const ring_count =
      "  RingCount                column 8: RingCount = NumAliphaticRings + NumAromaticRings\n";
  const char* const mixed =
      "  Mixed                    column 9: Mixed = 2 logP - 0.5 NumAromaticRings + 3\n";
  const Case cases[] = {
      {"by default both screens run",
       rings + " --activity y",
       "logP\tfr_amide\tNumAliphaticRings\tNumAromaticRings",
       {"descriptors: 7 read, 4 kept, 3 dropped\n", singleton, ring_count, mixed}},
      {"--min-minority 0 keeps the singleton",
       rings + " --activity y --min-minority 0",
       "logP\tfr_sulfonamd\tfr_amide\tNumAliphaticRings\tNumAromaticRings",
       {ring_count, mixed}},
      {"--min-minority 4 drops the descriptor of three compounds too",
       rings + " --activity y --min-minority 4",
       "logP\tNumAliphaticRings\tNumAromaticRings",
       {"  fr_amide                 column 5: non-zero in 3 of 10 compounds\n"}},
      {"--keep-dependent keeps the combinations",
       rings + " --activity y --keep-dependent",
       "logP\tfr_amide\tNumAliphaticRings\tNumAromaticRings\tRingCount\tMixed",
       {singleton}},
      {"the training set decides: two of the three amides are test compounds",
       rings + " --activity y --test-ids " + shell_quoted(folder + "/test_ids.txt"),
       "logP\tNumAliphaticRings\tNumAromaticRings",
       {"  fr_sulfonamd             column 4: non-zero in 1 of 8 training compounds\n",
        "  fr_amide                 column 5: non-zero in 1 of 8 training compounds\n",
        "  RingCount                column 8: RingCount = NumAliphaticRings + NumAromaticRings in "
        "the training set\n"}},
      {"four compounds span three centred columns; the fourth descriptor is not called dependent",
       shell_quoted(folder + "/few.csv") + " --activity y",
       "a\tb\tc\td",
       {"descriptors: 4 read, 4 kept, 0 dropped\n"}},
  };
  for (const Case& c : cases) {
    const std::string out = folder + "/out.txt";
    const velkit_test::ProgramResult run = velkit_test::run_command(
        std::string(VELKIT_BIN) + " import " + c.arguments + " -o " + shell_quoted(out));
    ASSERT_EQ(run.status, 0) << c.what << "\n" << run.output;
    EXPECT_EQ(names_line(read_whole_file(out)), c.names) << c.what << "\n" << run.output;
    for (const std::string& line : c.reasons)
      EXPECT_NE(run.output.find(line), std::string::npos) << c.what << "\n" << line << run.output;
  }
}

}  // namespace
