// validate's page with structures: the compound list's SMILES drawn in the compound table and in
// the gallery of flagged compounds, an unreadable SMILES shown as text, nothing written
// unescaped; rendered in headless Chromium.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using velkit_test::shell_quoted;

class StructurePage : public velkit_test::FolderTest {};

TEST_F(StructurePage, DrawsTheStructuresAndEscapesTheRest) {
  const fs::path fixtures = fs::path(VELKIT_FIXTURES) / "validate";
  const fs::path train = dir_ / "train.txt";
  fs::copy_file(fixtures / "train.txt", train);
  // Two test compounds, the second far outside the training descriptors.
  const fs::path high = dir_ / "test.txt";
  velkit_test::write_whole_file(high.string(),
                                "X\tMR\tlogP\tsigma\n10.005\t4.79\t1.389\n60\t-9\t6\nY\n4.33\n3\n");
  auto velkor =
      velkit_test::run_command(std::string(VELKOR_BIN) + " -f " + shell_quoted(train.string()) +
                               " " + shell_quoted((dir_ / "train.vkr").string()));
  ASSERT_EQ(velkor.status, 0) << velkor.output;
  // Twelve training compounds: ordinary SMILES, one RDKit cannot read (with markup in it), one
  // empty, an id with markup.
  const char* smiles[] = {"Oc1ccccc1",
                          "Cc1ccccc1O",
                          "Clc1ccccc1O",
                          "Nc1ccccc1",
                          "c1ccncc1",
                          "C1CC<img src=x>",
                          "",
                          "CC(=O)Oc1ccccc1",
                          "c1ccsc1",
                          "[NH3+]CC(=O)[O-]",
                          "C1CCCCC1",
                          "c1ccc2ccccc2c1"};
  std::string ids = "id\tset\trow\tsmiles\n";
  for (int i = 0; i < 12; ++i)
    ids += (i == 3 ? std::string("<b>four</b>&") : "c" + std::to_string(i + 1)) + "\ttraining\t" +
           std::to_string(i + 1) + "\t" + smiles[i] + "\n";
  ids += "near\ttest\t1\tCCOc1ccccc1\nfar\ttest\t2\tc1ccc2cc3ccccc3cc2c1\n";
  velkit_test::write_whole_file((dir_ / "ids.tsv").string(), ids);
  const fs::path out = dir_ / "out";
  const auto validate = velkit_test::run_command(
      std::string(VELKIT_BIN) + " validate " + shell_quoted((dir_ / "train.vkr").string()) +
      " --train " + shell_quoted(train.string()) + " --test " + shell_quoted(high.string()) +
      " --ids " + shell_quoted((dir_ / "ids.tsv").string()) + " --out " +
      shell_quoted(out.string()));
  ASSERT_EQ(validate.status, 0) << validate.output;
  const std::string page = velkit_test::read_whole_file((out / "report.html").string());
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<b>four"), std::string::npos);
  EXPECT_NE(page.find("&lt;b&gt;four&lt;/b&gt;&amp;"), std::string::npos);
  EXPECT_NE(page.find("<code title=\"RDKit cannot read this SMILES\">C1CC&lt;img src=x&gt;</code>"),
            std::string::npos);
  EXPECT_NE(page.find("<th>structure</th>"), std::string::npos);
  // Twelve drawings in the table: the fourteen compounds but the unreadable and the empty
  // SMILES; then the gallery's.
  const std::size_t table_drawings = velkit_test::occurrences(page, "<td class=\"structure\"><svg");
  EXPECT_EQ(table_drawings, 12u);
  const std::size_t gallery = page.find("<h2 id=\"gallery\">");
  ASSERT_NE(gallery, std::string::npos);
  EXPECT_NE(page.find("far (test): outside_domain", gallery), std::string::npos)
      << page.substr(gallery, 2000);
  EXPECT_NE(page.find("<figure><svg", gallery), std::string::npos);

  if (velkit_test::run_command("command -v chromium").status != 0)
    GTEST_SKIP() << "chromium is not installed";
  const fs::path png = dir_ / "page.png";
  const auto chromium =
      velkit_test::run_command(velkit_test::chromium_command(dir_ / "profile") + " --screenshot=" +
                               shell_quoted(png.string()) + " --window-size=1200,3000 " +
                               shell_quoted("file://" + (out / "report.html").string()));
  EXPECT_EQ(chromium.status, 0) << chromium.output;
  ASSERT_TRUE(fs::exists(png));
  EXPECT_GT(fs::file_size(png), 10000u);
}

}  // namespace
