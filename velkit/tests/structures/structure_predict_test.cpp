// velkit predict --smiles: the whole way from the bundled series of structures to predictions of
// new structures, the model file recording how the descriptors were computed, and the warnings
// when it says otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using velkit_test::read_whole_file;
using velkit_test::run_command;
using velkit_test::shell_quoted;
using velkit_test::write_whole_file;

class StructurePredict : public velkit_test::FolderTest {
 protected:
  velkit_test::ProgramResult velkit(const std::string& arguments) {
    return run_command(shell_quoted(VELKIT_BIN) + " " + arguments);
  }
  std::string at(const std::string& name) { return shell_quoted((dir_ / name).string()); }
};

// id -> predicted, from predict's OUT.tsv.
std::map<std::string, std::string> predictions(const std::string& path) {
  std::map<std::string, std::string> out;
  std::istringstream lines(read_whole_file(path));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    const auto fields = velkit_test::fields_of(line, '\t');
    out[fields[0]] = fields.size() > 2 ? fields[2] : "";
  }
  return out;
}

TEST_F(StructurePredict, FromStructuresToPredictions) {
  const std::string series = std::string(VELKIT_EXAMPLES) + "/aromatics_series.csv";
  const std::string fresh = std::string(VELKIT_EXAMPLES) + "/aromatics_new.smi";
  auto r = velkit("descriptors --smiles " + shell_quoted(series) +
                  " --activity pIC50 --set properties -o " + at("d.csv"));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(read_whole_file((dir_ / "d.source.json").string())
                .find("\"standardising\": \"largest fragment, neutralised\""),
            std::string::npos);
  r = velkit("import " + at("d.csv") + " --activity pIC50 -o " + at("set.txt") +
             " --strategy f --size 2");
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(fs::exists(dir_ / "set.source.json"));
  r = run_command(shell_quoted(VELKOR_BIN) + " -f " + at("set.txt"));
  ASSERT_EQ(r.status, 0) << r.output;
  r = velkit("validate " + at("set.vkr") + " --train " + at("set.txt") + " --out " + at("v"));
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string model = read_whole_file((dir_ / "v/model.json").string());
  EXPECT_NE(model.find("\"calculator\": \"velkit descriptors (RDKit)\""), std::string::npos);

  // The new structures by --smiles, and the same structures' descriptor table as predict's
  // table: the same predictions.
  r = velkit("predict " + at("v/model.json") + " --smiles " + shell_quoted(fresh) + " -o " +
             at("by_smiles.tsv") + " --html " + at("page"));
  ASSERT_EQ(r.status, 0) << r.output;
  // predict's page draws the five structures beside its two plots.
  const std::string page = read_whole_file((dir_ / "page/predictions.html").string());
  EXPECT_NE(page.find("<th>structure</th>"), std::string::npos);
  EXPECT_EQ(velkit_test::occurrences(page, "<svg"), 7u);
  EXPECT_EQ(r.output.find("warning"), std::string::npos) << r.output;
  r = velkit("descriptors --smiles " + shell_quoted(fresh) + " --set properties -o " +
             at("new.csv"));
  ASSERT_EQ(r.status, 0) << r.output;
  r = velkit("predict " + at("v/model.json") + " " + at("new.csv") + " -o " + at("by_table.tsv"));
  ASSERT_EQ(r.status, 0) << r.output;
  const auto a = predictions((dir_ / "by_smiles.tsv").string());
  EXPECT_EQ(a.size(), 5u);
  EXPECT_EQ(a, predictions((dir_ / "by_table.tsv").string()));

  // A model whose descriptors came from another RDKit and were not standardised: a warning; a
  // structure RDKit cannot read is listed with RDKit's reason.
  std::string other = model;
  other.replace(other.find("\"rdkit_version\": \""), 30, "\"rdkit_version\": \"2019.03.1\",");
  other.replace(other.find("\"largest fragment, neutralised\""), 31, "\"none\"");
  write_whole_file((dir_ / "other.json").string(), other);
  write_whole_file((dir_ / "salt.smi").string(), "O=C([O-])c1ccccc1.[Na+] benzoate\nC1CC broken\n");
  r = velkit("predict " + at("other.json") + " --smiles " + at("salt.smi") + " -o " +
             at("salt.tsv"));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("warning: the model's descriptors were computed with RDKit 2019.03.1"),
            std::string::npos)
      << r.output;
  const std::string salt = read_whole_file((dir_ / "salt.tsv").string());
  EXPECT_NE(salt.find("broken\t2\t"), std::string::npos) << salt;
  EXPECT_NE(salt.find("unclosed ring"), std::string::npos) << salt;
}

}  // namespace
