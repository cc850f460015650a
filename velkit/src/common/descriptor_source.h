// How a table's descriptors were computed, kept beside it as TABLE-stem.source.json when velkit
// computed them from structures: velkit descriptors writes it, velkit import carries it to the
// data set it writes, and the model file takes it from the training set, so that predict can
// compute the same descriptors of new structures the same way.
#pragma once

#include <optional>
#include <string>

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

// The source beside `table_path`, or nullopt when there is none or it cannot be read as one.
std::optional<DescriptorSource> read_descriptor_source(const std::string& table_path);

}  // namespace velkit
