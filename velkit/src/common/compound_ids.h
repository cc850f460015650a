// The compound ids of a split data set: the OUT.compounds.tsv that velkit import writes beside
// OUT.txt, with a header line "id<TAB>set<TAB>row" (or "id<TAB>set<TAB>row<TAB>smiles" with the
// structures, or "id<TAB>set<TAB>row<TAB>log" as velkit descriptors writes it for a series of
// Gaussian logs, whose log column is not read), then one line per compound (set "training" or
// "test", row counted from 1 within its set).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velkit {

// What the list was written for: the count of a set's compounds and the fingerprint of its
// activities in row order (activity_fingerprint). velkit import ends the list with one comment
// line per set, "# training 20 compounds, activities fingerprint 0123456789abcdef".
struct SetFingerprint {
  std::size_t compounds = 0;
  std::uint64_t activities = 0;
};

struct CompoundIds {
  std::vector<std::string> training;  // by training row
  std::vector<std::string> test;      // by test row
  // With a fourth column "smiles" (velkit import --smiles, velkit descriptors --smiles): the
  // structure of each compound, by row as above ("" where the cell is empty). Empty without it.
  std::vector<std::string> training_smiles;
  std::vector<std::string> test_smiles;
  std::optional<SetFingerprint> training_fingerprint;  // absent in a list written by hand
  std::optional<SetFingerprint> test_fingerprint;
  std::string split;  // "# split kennard-stone": how import chose the test set; empty: unknown
};

// 64-bit FNV-1a over the activities' bits in row order (0.0 and -0.0 alike): a list of ids
// written for another split or another table does not match it.
std::uint64_t activity_fingerprint(const std::vector<double>& activities);

// The comment line that records a set's fingerprint ("training" or "test"), with its line end.
std::string fingerprint_line(const char* set, const std::vector<double>& activities);

// Lines starting with "#" and holding no tab are comments; those written by fingerprint_line are
// read back. nullopt when the list cannot be read, with `error` naming the line that cannot be
// read, a row given twice or missing.
std::optional<CompoundIds> read_compound_ids(const std::string& path, std::string& error);

// A data set file's path without its last extension: "dir/OUT.txt" gives "dir/OUT"; "dir/OUT"
// and "dir/.OUT" stay as they are.
std::string data_set_stem(const std::string& data_set_path);

// The ids file velkit import and velkit descriptors write beside a data set file and velkit
// validate looks for: "dir/OUT.txt" gives "dir/OUT.compounds.tsv".
std::string compound_ids_path_for(const std::string& data_set_path);

}  // namespace velkit
