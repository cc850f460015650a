// A velkor data set as velkit holds it, read back for validation or written by an import: the
// descriptor names, the values row by row and the activities.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velkit {

// Compound i, descriptor j at values[i * names.size() + j].
struct DataSet {
  std::vector<std::string> names;  // descriptor names in column order
  std::vector<double> values;      // one row per compound
  std::vector<double> activities;  // in row order

  std::size_t compound_count() const { return activities.size(); }
  std::size_t descriptor_count() const { return names.size(); }
  double value(std::size_t compound, std::size_t descriptor) const {
    return values[compound * names.size() + descriptor];
  }
  // 0-based column of the descriptor called `name`; nullopt when there is none.
  std::optional<int> column_of(const std::string& name) const {
    for (std::size_t j = 0; j < names.size(); ++j)
      if (names[j] == name) return static_cast<int>(j);
    return std::nullopt;
  }
};

}  // namespace velkit
