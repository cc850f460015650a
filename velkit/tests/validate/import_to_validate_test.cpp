// The way from a calculator's table to a validated model with the built programs: velkit import
// writes the data set, velkor fits it, and velkit validate reads that same data set back with
// velkor's own reader, for names that hold commas, parentheses, brackets, quotes and
// semicolons, a table saved with a byte-order mark and CR LF, and the quoted-names fixture.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/velkor_data_set.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using velkit_test::ProgramResult;
using velkit_test::read_whole_file;
using velkit_test::run_command;
using velkit_test::shell_quoted;

class ImportToValidate : public velkit_test::FolderTest {};

// Eight compounds; the activity is near 1 + x1 + x2 of the first two descriptors.
std::string table_with(const std::vector<std::string>& header, char separator) {
  const double rows[8][5] = {{1.1, 2.3, 0.5, 3.1, 4.0}, {1.9, 2.1, 0.7, 2.2, 4.4},
                             {2.4, 3.9, 0.2, 1.7, 5.1}, {3.3, 1.2, 0.9, 4.4, 5.0},
                             {2.8, 4.6, 0.4, 3.9, 5.9}, {4.1, 3.3, 0.8, 2.8, 6.3},
                             {3.7, 2.9, 0.1, 1.2, 6.0}, {5.0, 4.1, 0.6, 3.3, 7.1}};
  std::string text;
  for (std::size_t j = 0; j < header.size(); ++j)
    text += (j ? std::string(1, separator) : "") + header[j];
  text += '\n';
  for (int i = 0; i < 8; ++i) {
    text += "c" + std::to_string(i + 1);
    for (double value : rows[i]) text += separator + std::to_string(value);
    text += '\n';
  }
  return text;
}

TEST_F(ImportToValidate, NamesOfEveryKindReachTheValidation) {
  struct Case {
    const char* what;
    std::string table;  // the file's text; empty: `fixture`
    const char* fixture;
    std::string options;             // import's options besides the output
    std::vector<std::string> names;  // the descriptors of the data set velkor reads
  };
  const std::string fixtures = VELKIT_FIXTURES;
  const std::vector<Case> cases = {
      {"commas and parentheses",
       table_with({"id", "\"Chi(1,v)\"", "\"J(2,3)\"", "nH", "logP", "activity"}, ','),
       "",
       "--activity activity",
       {"Chi(1,v)", "J(2,3)", "nH", "logP"}},
      {"brackets and quotes",
       table_with({"id", "MR[2]", "\"q\"\"x\"", "it's", "{b}", "activity"}, ','),
       "",
       "--activity activity",
       {"MR[2]", "q\"x", "it's", "{b}"}},
      {"semicolons in a comma table",
       table_with({"id", "\"a;b\"", "\"c;d;e\"", "f", "g", "activity"}, ','),
       "",
       "--activity activity",
       {"a;b", "c;d;e", "f", "g"}},
      {"byte-order mark and CR LF", "", "semicolon_bom_crlf.csv", "--activity pIC50", {}},
      {"the quoted-names fixture", "", "quoted_names.csv", "--activity activity --id name", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_ / std::to_string(&c - cases.data());
    fs::create_directories(folder);
    fs::path table = folder / "table.csv";
    if (c.table.empty()) {
      table = fs::path(fixtures) / c.fixture;
    } else {
      velkit_test::write_whole_file(table.string(), c.table);
    }
    const fs::path data = folder / "set.txt";
    const ProgramResult import = run_command(
        std::string(VELKIT_BIN) + " import " + shell_quoted(table.string()) + " " + c.options +
        " --min-minority 0 --strategy f --size 1 -o " + shell_quoted(data.string()));
    ASSERT_EQ(import.status, 0) << import.output;
    if (!c.names.empty()) {
      std::string names_line;
      for (const std::string& name : c.names) names_line += (names_line.empty() ? "" : "\t") + name;
      EXPECT_NE(read_whole_file(data.string()).find("\nX\n" + names_line + "\n"), std::string::npos)
          << read_whole_file(data.string());
    }
    const ProgramResult velkor =
        run_command(std::string(VELKOR_BIN) + " -f " + shell_quoted(data.string()));
    ASSERT_EQ(velkor.status, 0) << velkor.output;
    const fs::path out = folder / "validation";
    const ProgramResult validate = run_command(
        std::string(VELKIT_BIN) + " validate " + shell_quoted((folder / "set.vkr").string()) +
        " --train " + shell_quoted(data.string()) +
        " --folds 2 --repeats 2 --y-randomise 2 --out " + shell_quoted(out.string()));
    ASSERT_EQ(validate.status, 0) << validate.output;
    const nlohmann::json summary =
        nlohmann::json::parse(read_whole_file((out / "summary.json").string()));
    EXPECT_EQ(summary["y_randomisation"]["models"].size(), 2u) << summary.dump();
  }
}

// The three places where a second reader once differed from velkor's: each file is read the
// way velkor -f reads it.
TEST_F(ImportToValidate, DataSetFilesAreReadAsVelkorReadsThem) {
  struct Case {
    const char* what;
    std::string text;
    bool velkor_reads;
  };
  const std::string block = "4\n2f\n0.8\n1\n0\n0.8\n1\n";
  const std::string rows = "1.0\t2.0\n2.0\t1.5\n3.0\t3.5\n4.0\t3.0\n";
  const std::string ys = "Y\n1.1\n2.0\n3.2\n3.9\n";
  const std::vector<Case> cases = {
      {"name with a comma", block + "X\nChi(1,v)\tb\n" + rows + ys, true},
      {"byte-order mark", "\xEF\xBB\xBF" + block + "X\na\tb\n" + rows + ys, true},
      {"blank after the last value",
       block + "X\na\tb\n" + rows.substr(0, rows.size() - 1) + " \n" + ys, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path data = dir_ / "set.txt";
    velkit_test::write_whole_file(data.string(), c.text);
    const ProgramResult velkor =
        run_command(std::string(VELKOR_BIN) + " -f " + shell_quoted(data.string()));
    EXPECT_EQ(velkor.status == 0, c.velkor_reads) << velkor.output;
    std::optional<velkor::Parameters> read_block;
    std::string error;
    const std::optional<velkit::DataSet> read =
        velkit::read_data_set_file(data.string(), &read_block, error);
    EXPECT_EQ(read.has_value(), c.velkor_reads) << error;
    if (read) {
      EXPECT_EQ(read->m, 4);
      EXPECT_EQ(velkit::descriptor_names(*read).size(), 2u);
      EXPECT_TRUE(read_block);
    } else {
      EXPECT_NE(error.find("'Y'"), std::string::npos) << error;
    }
  }
}

}  // namespace
