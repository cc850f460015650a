// validate checks that the training set, the test set and the compound ids belong together: ids
// of another split, a test set that is the training set, test compounds that repeat training
// compounds, and data sets without their compound list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using velkit_test::occurrences;
using velkit_test::read_whole_file;
using velkit_test::shell_quoted;
using velkit_test::write_whole_file;

class SplitConsistency : public velkit_test::FolderTest {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  velkit_test::ProgramResult velkit(const std::string& arguments) const {
    // The arguments reach the shell as they are, so callers quote each path themselves.
    return velkit_test::run_command(std::string(VELKIT_BIN) + " " + arguments);
  }
};

TEST_F(SplitConsistency, IdsAndTestSetsThatDoNotBelongAreRefusedOrNamed) {
  write_whole_file(path("table.csv"),
                   "name,y,a,b\nc1,1.0,0.5,3.0\nc2,1.6,1.1,2.2\nc3,2.1,1.9,2.9\nc4,2.9,2.4,1.1\n"
                   "c5,3.3,3.2,1.8\nc6,3.8,3.9,0.7\nc7,2.5,2.0,2.0\nc8,1.9,1.4,2.6\n");
  // Both lists hold out two of the eight compounds, giving 6 training and 2 test compounds each
  // time. Counts alone therefore cannot tell the two splits apart.
  write_whole_file(path("first_ids.txt"), "c7\nc8\n");
  write_whole_file(path("other_ids.txt"), "c1\nc2\n");
  for (const char* run : {"first", "other"}) {
    const velkit_test::ProgramResult import =
        velkit("import " + shell_quoted(path("table.csv")) + " --activity y --test-ids " +
               shell_quoted(path(std::string(run) + "_ids.txt")) + " --strategy f --size 1 -o " +
               shell_quoted(path(std::string(run) + ".txt")));
    ASSERT_EQ(import.status, 0) << import.output;
  }
  // Only the first split is fitted; every case below validates its report, first.vkr.
  ASSERT_EQ(
      velkit_test::run_command(std::string(VELKOR_BIN) + " -f " + shell_quoted(path("first.txt")))
          .status,
      0);
  // The same training set without its compound list, a list of five training compounds, and a
  // test set whose second compound is training compound c3.
  write_whole_file(path("lone.txt"), read_whole_file(path("first.txt")));
  // Five training compounds against the six in first.txt, so this list already fails on its count.
  write_whole_file(path("five.tsv"),
                   "id\tset\trow\nc1\ttraining\t1\nc2\ttraining\t2\nc3\ttraining\t3\n"
                   "c4\ttraining\t4\nc5\ttraining\t5\n");
  // The columns stand as b, a, the reverse of the table, so a repeat is found only if values are
  // matched by descriptor name. Row two is a = 1.9, b = 2.9, y = 2.1, which is c3, the third
  // training compound; row one is c7, which the first split held out.
  write_whole_file(path("mixed.txt"), "X\nb\ta\n2.0\t2.0\n2.9\t1.9\nY\n2.5\n2.1\n");

  struct Case {
    const char* what;
    std::string train, test, more;
    int status;
    std::string said;
  };
  // Status 1 marks a refusal and 0 a validation that went through, with or without a warning. One
  // repeated compound only warns, while a test set made up entirely of training compounds is
  // refused.
  const Case cases[] = {
      {"the import's own list", "first.txt", "first.test.txt", "", 0, "Test set (2 compounds)"},
      {"a list of another split, the same counts", "first.txt", "first.test.txt",
       " --ids " + shell_quoted(path("other.compounds.tsv")), 1,
       "other.compounds.tsv was written for another training set"},
      {"a list of other counts", "first.txt", "", " --ids " + shell_quoted(path("five.tsv")), 1,
       "five.tsv names 5 training compounds, the training set holds 6"},
      {"the training set as test set", "lone.txt", "lone.txt", "", 1,
       "every test compound repeats a training compound (test test-1 is training training-1"},
      {"a test compound that repeats a training compound", "lone.txt", "mixed.txt", "", 0,
       "Warning: test compound test-2 repeats training compound training-3"},
      {"no compound list", "lone.txt", "first.test.txt", "", 0,
       "No compound ids (no --ids, no " + path("lone.compounds.tsv") +
           " beside the training set): the compounds are called training-1, training-2, ..., "
           "test-1, test-2, ...\n"},
  };
  // An empty test name leaves out --test altogether. All cases write to the same output folder, so
  // they are told apart by status and printed text alone.
  for (const Case& c : cases) {
    const velkit_test::ProgramResult run = velkit(
        "validate " + shell_quoted(path("first.vkr")) + " --train " + shell_quoted(path(c.train)) +
        (c.test.empty() ? "" : " --test " + shell_quoted(path(c.test))) + c.more + " --out " +
        shell_quoted(path("out")));
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output;
    // Exactly one occurrence is asked for, so a message printed twice fails as well as a missing
    // one.
    EXPECT_EQ(occurrences(run.output, c.said), 1u) << c.what << "\n"
                                                   << c.said << "\n"
                                                   << run.output;
  }
}

}  // namespace
