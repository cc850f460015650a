// The whole way a chemist goes, with the built programs on a shared data set: a descriptor table
// imported with a Kennard-Stone split, velkor's batch run of the training set, and the validation
// of its model on the test set, down to the page a browser shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using velkit_test::chromium_command;
using velkit_test::occurrences;
using velkit_test::ProgramResult;
using velkit_test::read_whole_file;
using velkit_test::run_command;
using velkit_test::shell_quoted;

std::string file_url(const fs::path& path) { return shell_quoted("file://" + path.string()); }

class Pipeline : public velkit_test::FolderTest {};

TEST_F(Pipeline, SharedTableFromImportToTheValidationPage) {
  const fs::path original = fs::path(QSAR_SHARED_DATA) / "qsar/aquatictox/aquatictox.txt";
  if (!fs::exists(original)) GTEST_SKIP() << original << " is absent";
  const velkit_test::SharedTable table = velkit_test::shared_set_as_csv(read_whole_file(original));
  ASSERT_EQ(table.compounds, 322u);
  velkit_test::write_whole_file((dir_ / "aquatictox.csv").string(), table.csv);

  const fs::path train = dir_ / "aquatictox.txt";
  const ProgramResult import = run_command(
      std::string(VELKIT_BIN) + " import " + shell_quoted((dir_ / "aquatictox.csv").string()) +
      " --activity activity --min-minority 0 --keep-dependent --test-fraction 0.2 --split "
      "kennard-stone --strategy f --size 5 -o " +
      shell_quoted(train.string()));
  ASSERT_EQ(import.status, 0) << import.output;
  // The set holds two identical column pairs; a fifth of 322 compounds is 64.
  EXPECT_NE(import.output.find("descriptors: 220 read, 218 kept, 2 dropped"), std::string::npos)
      << import.output;
  EXPECT_NE(import.output.find("split (kennard-stone): 258 training, 64 test"), std::string::npos)
      << import.output;

  const ProgramResult velkor =
      run_command(std::string(VELKOR_BIN) + " -f " + shell_quoted(train.string()));
  ASSERT_EQ(velkor.status, 0) << velkor.output;
  const fs::path report = dir_ / "aquatictox.vkr";
  ASSERT_NE(read_whole_file(report.string()).find("Computations ended normally"),
            std::string::npos);

  const fs::path out = dir_ / "aquatictox.validation";
  const ProgramResult validate = run_command(
      std::string(VELKIT_BIN) + " validate " + shell_quoted(report.string()) + " --train " +
      shell_quoted(train.string()) + " --test " +
      shell_quoted((dir_ / "aquatictox.test.txt").string()) + " --y-randomise 3 --seed 7");
  ASSERT_EQ(validate.status, 0) << validate.output;
  // The default folder lies beside the report, and the last line names the page.
  EXPECT_NE(validate.output.find((out / "report.html").string() + "\n"), std::string::npos)
      << validate.output;
  for (const char* file : {"compounds.tsv", "summary.json", "observed_vs_predicted.svg",
                           "williams.svg", "y_randomisation.svg", "report.html"}) {
    EXPECT_TRUE(fs::exists(out / file) && fs::file_size(out / file) > 0) << file;
  }

  const nlohmann::json summary = nlohmann::json::parse(read_whole_file((out / "summary.json")));
  EXPECT_EQ(summary["model"]["strategy"], "f");
  EXPECT_EQ(summary["model"]["descriptors"].size(), 5u);
  EXPECT_EQ(summary["y_randomisation"]["models"].size(), 3u);

  // Every compound arrives under its own id with its own activity, in the set the split chose.
  std::istringstream rows(read_whole_file((out / "compounds.tsv").string()));
  std::string line;
  std::getline(rows, line);
  std::map<std::string, std::size_t> in_set;
  std::size_t compounds = 0;
  while (std::getline(rows, line)) {
    std::istringstream fields(line);
    std::string id, set, observed;
    std::getline(fields, id, '\t');
    std::getline(fields, set, '\t');
    std::getline(fields, observed, '\t');
    ++in_set[set];
    ++compounds;
    ASSERT_EQ(id[0], 'c') << line;
    const std::size_t row = std::stoul(id.substr(1));
    ASSERT_TRUE(row >= 1 && row <= table.compounds) << line;
    EXPECT_EQ(std::strtod(observed.c_str(), nullptr),
              std::strtod(table.activities[row - 1].c_str(), nullptr))
        << line;
  }
  EXPECT_EQ(compounds, 322u);
  EXPECT_EQ(in_set["training"], 258u);
  EXPECT_EQ(in_set["test"], 64u);

  if (run_command("command -v chromium").status != 0) GTEST_SKIP() << "chromium is not installed";
  // The page as the browser builds it: no console message (it holds no script, so any would be
  // an error), the three plots inline and a row per compound in the table.
  const ProgramResult dom =
      run_command(chromium_command(dir_ / "profile-dom") +
                  " --enable-logging=stderr --v=0 --dump-dom " + file_url(out / "report.html"));
  ASSERT_EQ(dom.status, 0) << dom.output;
  EXPECT_EQ(dom.output.find(":CONSOLE"), std::string::npos) << dom.output;
  EXPECT_EQ(occurrences(dom.output, "<svg"), 3u);
  EXPECT_GE(occurrences(dom.output, "<tr"), 322u);
  // Each plot opened on its own: a browser shows an XML error as a parsererror element.
  for (const char* svg : {"observed_vs_predicted.svg", "williams.svg", "y_randomisation.svg"}) {
    const ProgramResult plot =
        run_command(chromium_command(dir_ / (std::string("profile-") + svg)) + " --dump-dom " +
                    file_url(out / svg));
    EXPECT_EQ(plot.status, 0) << svg << "\n" << plot.output;
    EXPECT_NE(plot.output.find("<svg"), std::string::npos) << svg;
    EXPECT_EQ(plot.output.find("parsererror"), std::string::npos) << svg << "\n" << plot.output;
  }
  const fs::path png = dir_ / "report.png";
  const ProgramResult shot = run_command(
      chromium_command(dir_ / "profile-shot") + " --screenshot=" + shell_quoted(png.string()) +
      " --window-size=1200,2400 " + file_url(out / "report.html"));
  EXPECT_EQ(shot.status, 0) << shot.output;
  ASSERT_TRUE(fs::exists(png));
  EXPECT_GT(fs::file_size(png), 10000u);
}

}  // namespace
