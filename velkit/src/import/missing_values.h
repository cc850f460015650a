// Cell values and missing values: which cells of a descriptor table hold a number, and what is
// dropped when values are missing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkit {

// The number a cell holds, or nothing when it counts as missing: an empty cell, NaN/NA/N/A/None/
// null, an infinity, a number a double cannot hold, and any text that is not a whole number
// (error messages of a calculator, a SMILES). True and False (any case) read as 1 and 0. With
// `decimal_comma`, a comma as the only decimal mark (1,68) reads as a point.
std::optional<double> cell_number(std::string_view text, bool decimal_comma);

// What happens to descriptors with missing values once compounds without an activity or without
// any descriptor value are gone.
enum class MissingPolicy {
  drop_descriptors,  // every descriptor with a missing value goes
  drop_compounds,    // every compound with a missing value goes
  max_fraction,      // descriptors missing in more than a fraction go, then compounds
};

// A descriptor table held column by column: missing values are NaN.
struct DescriptorColumns {
  std::vector<std::string> names;            // as in the header
  std::vector<std::vector<double>> columns;  // columns[j][i]: compound i, descriptor j
};

struct Drop {
  std::size_t index;   // the row (compound) or column (descriptor) dropped, 0-based
  std::string reason;  // "missing in 3 compounds", "activity missing", ...
};

// The compounds and descriptors that stay after the missing values are dealt with, in order, with
// the dropped ones and their reasons.
struct MissingOutcome {
  std::vector<std::size_t> kept_compounds;
  std::vector<std::size_t> kept_descriptors;
  std::vector<Drop> dropped_compounds;
  std::vector<Drop> dropped_descriptors;
};

// In this order: compounds whose activity is missing; compounds with no descriptor value at all;
// descriptors with no number in any compound that is left; then the policy (`max_fraction` in
// 0 ... 1 for MissingPolicy::max_fraction).
MissingOutcome resolve_missing(const DescriptorColumns& table,
                               const std::vector<double>& activities, MissingPolicy policy,
                               double max_fraction);

}  // namespace velkit
