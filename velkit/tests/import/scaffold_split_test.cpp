// The scaffold split and the structure column of velkit import: Bemis-Murcko scaffolds worked out
// by hand, whole groups in the test set, the SMILES kept in the compound list.
#include "import/scaffold_split.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/compound_ids.h"
#include "import/import_run.h"
#include "test_support.h"

namespace {

using velkit::murcko_scaffold;
using velkit::scaffold_test_set;

TEST(ScaffoldSplit, BemisMurckoScaffolds) {
  const std::map<std::string, std::string> cases = {
      {"Cc1ccccc1O", "c1ccccc1"},                                // side chains go
      {"CC(C)Cc1ccc(cc1)[C@@H](C)C(=O)O", "c1ccccc1"},           // ibuprofen
      {"c1ccccc1Cc1ccncc1", "c1ccc(Cc2ccncc2)cc1"},              // the linker stays
      {"O=C(O)C1CCCCC1", "C1CCCCC1"},                            // aliphatic ring
      {"CN1CCN(CC1)C(=O)c1ccc(N)cc1", "O=C(c1ccccc1)N1CCNCC1"},  // exocyclic double bond stays
      {"CCO", ""},                                               // no ring: the empty scaffold
  };
  for (const auto& [smiles, scaffold] : cases) {
    const auto found = murcko_scaffold(smiles);
    ASSERT_TRUE(found.has_value()) << smiles;
    EXPECT_EQ(*found, scaffold) << smiles;
  }
  EXPECT_FALSE(murcko_scaffold("C1CC").has_value());
  EXPECT_FALSE(murcko_scaffold("").has_value());
}

// Groups go whole to the test set, never more than the count; the same seed gives the same
// split; a SMILES RDKit cannot read is a group of its own.
TEST(ScaffoldSplit, WholeGroupsUpToTheCount) {
  const std::vector<std::string> smiles = {
      "Oc1ccccc1", "Clc1ccccc1", "Nc1ccccc1", "Cc1ccccc1",  // benzene: 4
      "OC1CCCCC1", "NC1CCCCC1",                             // cyclohexane: 2
      "c1ccncc1C", "c1ccncc1O",  "c1ccncc1N",               // pyridine: 3
      "CCO",       "CCCN",                                  // no ring: 2
      "C1CC",                                               // unreadable: 1
  };
  std::set<std::vector<bool>> splits;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    const velkit::ScaffoldSplit split = scaffold_test_set(smiles, 4, seed);
    EXPECT_EQ(split.groups, 5u);
    EXPECT_EQ(split.unreadable, std::vector<std::size_t>{11});
    std::size_t test = 0;
    for (bool t : split.test) test += t;
    EXPECT_LE(test, 4u);
    EXPECT_GE(test, 3u);  // a group of 1, 2 or 3 always fits after the others
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{{0, 4}, {4, 6}, {6, 9}, {9, 11}})
      for (int i = from + 1; i < to; ++i) EXPECT_EQ(split.test[i], split.test[from]) << seed;
    EXPECT_EQ(scaffold_test_set(smiles, 4, seed).test, split.test);
    splits.insert(split.test);
  }
  EXPECT_GT(splits.size(), 2u);  // the seed changes the order of the groups
}

// import keeps a column headed SMILES beside the id in the compound list, and the scaffold
// split puts no scaffold on both sides.
TEST(ScaffoldSplit, ImportKeepsTheStructures) {
  const std::string dir = velkit_test::scratch_folder("scaffold_import");
  std::string table = "name,smiles,pIC50,d1,d2\n";
  const char* structures[] = {"Oc1ccccc1", "Clc1ccccc1", "Nc1ccccc1", "Cc1ccccc1",
                              "OC1CCCCC1", "NC1CCCCC1",  "c1ccncc1C", "c1ccncc1O",
                              "c1ccncc1N", "CCO",        "OC1CCCC1",  "NC1CCCC1"};
  for (int i = 0; i < 12; ++i)
    table += "c" + std::to_string(i) + "," + structures[i] + "," + std::to_string(i % 5) + "," +
             std::to_string(i * i % 7) + "," + std::to_string((i * 3) % 11) + "\n";
  velkit_test::write_whole_file(dir + "/table.csv", table);
  velkit::ImportOptions options;
  options.table_path = dir + "/table.csv";
  options.output_path = dir + "/out.txt";
  options.activity_column = "pIC50";
  options.test_fraction = 0.25;
  options.split = velkit::SplitMethod::scaffold;
  options.seed = 7;
  options.min_minority = 0;
  velkit::ImportRecord record;
  std::string error;
  ASSERT_TRUE(velkit::run_import(options, record, error)) << error;
  EXPECT_EQ(record.smiles_column, "smiles");
  EXPECT_EQ(record.split, "scaffold");
  EXPECT_EQ(record.scaffold_groups, 5u);
  EXPECT_EQ(record.descriptors, (std::vector<std::string>{"d1", "d2"}));
  const std::optional<velkit::CompoundIds> read =
      velkit::read_compound_ids(dir + "/out.compounds.tsv", error);
  ASSERT_TRUE(read) << error;
  const velkit::CompoundIds& ids = *read;
  ASSERT_EQ(ids.training_smiles.size(), ids.training.size());
  ASSERT_EQ(ids.test_smiles.size(), ids.test.size());
  EXPECT_LE(ids.test.size(), 3u);
  EXPECT_GE(ids.test.size(), 1u);
  std::set<std::string> training_scaffolds;
  for (const std::string& s : ids.training_smiles) training_scaffolds.insert(*murcko_scaffold(s));
  for (const std::string& s : ids.test_smiles)
    EXPECT_FALSE(training_scaffolds.count(*murcko_scaffold(s))) << s;
  EXPECT_EQ(ids.training_smiles[0].empty(), false);

  // Without a structure column the scaffold split is refused, naming what it needs.
  velkit_test::write_whole_file(dir + "/plain.csv", "name,pIC50,d1\na,1,2\nb,2,3\nc,3,5\nd,4,4\n");
  options.table_path = dir + "/plain.csv";
  EXPECT_FALSE(velkit::run_import(options, record, error));
  EXPECT_NE(error.find("--split scaffold needs the structures"), std::string::npos) << error;
}

}  // namespace
