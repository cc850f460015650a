// Where a table's descriptors came from, kept beside it as TABLE-stem.source.json:
// - how they were computed, when velkit computed them from structures: velkit descriptors writes
//   it, velkit import carries it to the data set it writes, and the model file takes it from the
//   training set, so that predict can compute the same descriptors of new structures the same
//   way;
// - each descriptor's name in velkor and as the source table wrote it, when velkit import had to
//   rename a header to fit velkor's name line ("descriptors": [{"name", "source_name"}, ...]);
//   the model file takes the source names, so that predict finds the columns of a table written
//   like the original.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velkit {

struct DescriptorSource {
  std::string calculator;     // "velkit descriptors (RDKit)"
  std::string rdkit_version;  // "2022.09.3"
  std::string standardising;  // "largest fragment, neutralised" or "none"
};

inline constexpr const char* kVelkitCalculator = "velkit descriptors (RDKit)";

// "dir/OUT.csv" and "dir/OUT.txt" give "dir/OUT.source.json".
std::string descriptor_source_path(const std::string& table_path);

std::string descriptor_source_text(const DescriptorSource& source);

struct DescriptorName {
  std::string name;         // velkor's
  std::string source_name;  // the source table's header (written as UTF-8, read as Latin-1
                            // when it is not)
};

// The file with how the descriptors were computed when that is known, and their names.
std::string descriptor_source_text(const std::optional<DescriptorSource>& source,
                                   const std::vector<DescriptorName>& names);

// The source table's name of each descriptor by velkor's name, as recorded beside
// `table_path`; empty when nothing is recorded there.
std::map<std::string, std::string> read_source_names(const std::string& table_path);

// The source beside `table_path`, or nullopt when there is none or it cannot be read as one.
std::optional<DescriptorSource> read_descriptor_source(const std::string& table_path);

}  // namespace velkit
