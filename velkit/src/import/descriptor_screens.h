// Descriptors that would let a poor model through: near-constant ones, whose few odd compounds a
// model can fit on their own, and descriptors that are an exact linear combination of others, on
// which every fit of the whole set fails.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "import/missing_values.h"

namespace velkit {

// The relative size of what is left of a centred column once the earlier kept columns are
// projected out, below which it counts as exactly dependent on them.
constexpr double kDependencyTolerance = 1e-9;

// Of the descriptors `candidates` (indices into table.columns, in order), drops those whose most
// common value over the compounds `rows` is missing from fewer than `min_minority` of them (and
// from fewer than it covers); the
// reason reads "non-zero in 1 of 130 training compounds" (or "differs from its most common
// value 2 in ..."), `set_name` naming the compounds ("training compounds"). Returns the kept ones.
std::vector<std::size_t> drop_near_constant(const DescriptorColumns& table,
                                            const std::vector<std::size_t>& candidates,
                                            const std::vector<std::size_t>& rows,
                                            std::size_t min_minority, const std::string& set_name,
                                            std::vector<Drop>& dropped);

// Of the descriptors `candidates`, in order, drops each one whose values over `rows`, centred, are
// a linear combination of the centred values of the earlier kept ones (Gram-Schmidt with
// reorthogonalisation in column order, tolerance kDependencyTolerance), with the combination as
// its reason: "RingCount = NumAliphaticRings + NumAromaticRings". Once the kept columns span every
// centred column the rows allow (one fewer than the rows), the test stops: a later column then
// depends on them only because there are so few compounds. Returns the kept ones.
std::vector<std::size_t> drop_dependent(const DescriptorColumns& table,
                                        const std::vector<std::size_t>& candidates,
                                        const std::vector<std::size_t>& rows,
                                        const std::string& reason_suffix,
                                        std::vector<Drop>& dropped);

}  // namespace velkit
