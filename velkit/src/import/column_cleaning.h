// Descriptors velkor cannot use: constant ones, exact duplicates of an earlier one, and names that
// do not fit velkor's name line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "import/missing_values.h"

namespace velkit {

// Of the descriptors `candidates` (indices into table.columns, in order), drops those whose values
// over the compounds `rows` are all equal, and those equal value for value to an earlier kept
// candidate (found by hashing, so a wide table costs no pairwise pass). Returns the kept ones;
// appends the dropped ones to `dropped` with "constant" or "duplicate of NAME", followed by
// `reason_suffix`.
std::vector<std::size_t> drop_unusable_descriptors(const DescriptorColumns& table,
                                                   const std::vector<std::size_t>& candidates,
                                                   const std::vector<std::size_t>& rows,
                                                   const std::string& reason_suffix,
                                                   std::vector<Drop>& dropped);

struct Rename {
  std::string from;
  std::string to;
};

// Names velkor can read: white space and control characters become "_", an empty name becomes
// "column_N" (N its 1-based table column), longer names are cut to 99 characters, and a name met
// before (velkor compares names as they are, case included) gets "_2", "_3", ... Every changed
// name is listed in `renamed`.
std::vector<std::string> usable_names(const std::vector<std::string>& names,
                                      const std::vector<std::size_t>& table_columns,
                                      std::vector<Rename>& renamed);

}  // namespace velkit
