// What the validation page owes its reader: randomised runs and figures that are undefined are
// counted and said, not dropped; flagged compounds come first; the page says how the sets were
// split, when it was made and by which velkit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using velkit_test::read_whole_file;
using velkit_test::shell_quoted;
using velkit_test::write_whole_file;

class PageHonesty : public velkit_test::FolderTest {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // velkor's batch report of the data set `name`, written into the folder first.
  void velkor(const std::string& name, const std::string& data, const std::string& answers) {
    write_whole_file(path(name), data);
    const velkit_test::ProgramResult run =
        velkit_test::run_shell("printf '" + answers + "' | " + std::string(VELKOR_BIN) + " -f " +
                               shell_quoted(path(name)));
    ASSERT_EQ(run.status, 0) << run.output;
  }
  velkit_test::ProgramResult validate(const std::string& arguments) const {
    return velkit_test::run_command(std::string(VELKIT_BIN) + " validate " + arguments);
  }
};

// A certain regression on a descriptor that is non-zero in one compound of eight: that compound
// has leverage 1, so without it the descriptor is constant and every leave-one-out, 4-fold and
// randomised Q2 is undefined.
const char* const kSingleton =
    "8\n2c\n0.9\n2\n0\n0.8\n1\nX\ta\todd\n1.0\t0\n2.0\t0\n3.0\t0\n4.5\t0\n5.0\t0\n6.0\t1\n7.5\t0\n"
    "8.0\t0\nY\n1.2\n2.1\n2.9\n4.8\n5.1\n9.0\n7.4\n8.3\n";

TEST_F(PageHonesty, UndefinedFiguresAreCountedAndSaid) {
  velkor("single.txt", kSingleton, "1\\n2\\n");
  const velkit_test::ProgramResult run =
      validate(shell_quoted(path("single.vkr")) + " --train " + shell_quoted(path("single.txt")) +
               " --y-randomise 5 --folds 4 --repeats 3 --out " + shell_quoted(path("out")));
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string page = read_whole_file(path("out/report.html"));
  const std::string plot = read_whole_file(path("out/y_randomisation.svg"));
  struct Case {
    const char* what;
    const std::string& text;
    std::string said;
  };
  const Case cases[] = {
      {"the runs asked for", page, "Y-randomisation, 5 runs</th>"},
      {"the runs with an undefined Q2", page,
       "<td class=\"text\">of them with an undefined Q\xC2\xB2</td><td>5</td>"},
      {"the mean Q2 says over how many runs", page,
       "<td class=\"text\">mean randomised Q\xC2\xB2 (0 runs)</td><td>undefined</td>"},
      {"why no leave-many-out repeat counts", page,
       "no repeat gave a Q\xC2\xB2: in every one a fold&#39;s refit was singular"},
      {"the plot counts the runs it cannot show", plot, "0 shown, 5 with Q\xC2\xB2 undefined"},
      {"the plot says the model's Q2 is undefined", plot,
       "the model: r\xC2\xB2 0.997, Q\xC2\xB2 undefined"},
      {"the summary too", run.output, "Y-randomisation (5 runs, seed 1; 5 with an undefined Q2)"},
  };
  for (const Case& c : cases)
    EXPECT_NE(c.text.find(c.said), std::string::npos) << c.what << "\n" << c.said;
}

TEST_F(PageHonesty, FlaggedCompoundsFirstAndTheSplitDateAndVersionStated) {
  // x = 30 (the last row) lies beyond h*: it is listed first.
  velkor("lever.txt", read_whole_file(std::string(VELKIT_FIXTURES) + "/validate/high_leverage.txt"),
         "");
  ASSERT_EQ(validate(shell_quoted(path("lever.vkr")) + " --train " +
                     shell_quoted(path("lever.txt")) + " --out " + shell_quoted(path("lever")))
                .status,
            0);
  const std::string lever = read_whole_file(path("lever/report.html"));
  const std::string::size_type table = lever.find("<h2>Compounds</h2>");
  ASSERT_NE(table, std::string::npos);
  const std::string::size_type first_row = lever.find("<tr", lever.find("</tr>", table));
  EXPECT_EQ(lever.substr(first_row, 49), "<tr class=\"flagged\"><td class=\"text\">training-10<");
  EXPECT_NE(lever.find("split not recorded (no compound list of velkit import)"),
            std::string::npos);

  write_whole_file(path("table.csv"),
                   "name,y,a,b\nc1,1.0,0.5,3.0\nc2,1.6,1.1,2.2\nc3,2.1,1.9,2.9\nc4,2.9,2.4,1.1\n"
                   "c5,3.3,3.2,1.8\nc6,3.8,3.9,0.7\nc7,2.5,2.0,2.0\nc8,1.9,1.4,2.6\n");
  ASSERT_EQ(velkit_test::run_command(std::string(VELKIT_BIN) + " import " +
                                     shell_quoted(path("table.csv")) +
                                     " --activity y --test-fraction 0.25 --split random --seed 3 "
                                     "--strategy f --size 1 -o " +
                                     shell_quoted(path("split.txt")))
                .status,
            0);
  velkor("split.txt", read_whole_file(path("split.txt")), "");
  ASSERT_EQ(validate(shell_quoted(path("split.vkr")) + " --train " +
                     shell_quoted(path("split.txt")) + " --test " +
                     shell_quoted(path("split.test.txt")) + " --out " + shell_quoted(path("split")))
                .status,
            0);
  const std::string page = read_whole_file(path("split/report.html"));
  EXPECT_NE(page.find("<br>split random, seed 3<br>made 20"), std::string::npos) << page;
  EXPECT_NE(page.find(" UTC by velkit " + std::string(VELKIT_VERSION)), std::string::npos);
}

}  // namespace
