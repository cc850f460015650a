// The compound ids of a split data set: the OUT.compounds.tsv that velkit import writes beside
// OUT.txt, with a header line "id<TAB>set<TAB>row" (or "id<TAB>set<TAB>row<TAB>smiles" with the
// structures), then one line per compound (set "training" or "test", row counted from 1 within
// its set).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace velkit {

struct CompoundIdError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct CompoundIds {
  std::vector<std::string> training;  // by training row
  std::vector<std::string> test;      // by test row
  // With a fourth column "smiles" (velkit import --smiles, velkit descriptors --smiles): the
  // structure of each compound, by row as above ("" where the cell is empty). Empty without it.
  std::vector<std::string> training_smiles;
  std::vector<std::string> test_smiles;
};

// Throws CompoundIdError naming the line that cannot be read, a row given twice or missing.
CompoundIds read_compound_ids(const std::string& path);

// A data set file's path without its last extension: "dir/OUT.txt" gives "dir/OUT"; "dir/OUT"
// and "dir/.OUT" stay as they are.
std::string data_set_stem(const std::string& data_set_path);

// The ids file velkit import and velkit descriptors write beside a data set file and velkit
// validate looks for: "dir/OUT.txt" gives "dir/OUT.compounds.tsv".
std::string compound_ids_path_for(const std::string& data_set_path);

}  // namespace velkit
