// Structure files told from descriptor tables: which texts are written as SMILES.
#include "import/structure_file.h"

#include <gtest/gtest.h>

namespace {

TEST(SmilesLike, StructuresButNotNamesOrNumbers) {
  struct Case {
    const char* text;
    bool smiles;
  };
  const Case cases[] = {
      {"c1ccccc1O", true},
      {"CC(=O)Nc1ccc(cc1)S(N)(=O)=O", true},
      {"O=S(=O)(N)c1ccc(Cl)cc1", true},
      {"[NH4+].[Cl-]", true},
      {"C[C@H](N)C(=O)O", true},
      {"F/C=C/F", true},
      {"C%12CC%12", true},
      {"C%1", false},
      {"C%ab", false},
      {"phenol", false},
      {"aspirin", false},
      {"CHEMBL1519207", false},
      {"4-methylphenol", false},
      {"1.5", false},
      {"", false},
      {"C(C", false},
      {"C)C(", false},
      {"=CC", false},
      {"[]C", false},
      {"c1ccccc1 phenol", false},
  };
  for (const Case& c : cases) EXPECT_EQ(velkit::smiles_like(c.text), c.smiles) << c.text;
}

TEST(StructureFileHint, SmilesListsWithOrWithoutHeaderButNotOtherText) {
  EXPECT_NE(velkit::structure_file_hint("SMILES Name\nCCO ethanol\nc1ccccc1 benzene\n", "m.smi")
                .find("m.smi is a SMILES file ('CCO ethanol')"),
            std::string::npos);
  EXPECT_NE(velkit::structure_file_hint("CCO\nCCN\r\nCCC\n", "m.smi").find("SMILES file"),
            std::string::npos);
  EXPECT_EQ(velkit::structure_file_hint("alone\n1\n2\n", "t.csv"), "");
  EXPECT_EQ(velkit::structure_file_hint("", "t.csv"), "");
}

}  // namespace
