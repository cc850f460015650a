// Train and test sets: Kennard-Stone on the standardised descriptors, every j-th compound by
// activity, or a seeded random draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "import/missing_values.h"

namespace velkit {

enum class SplitMethod { kennard_stone, activity, random, scaffold };

// The number of test compounds for a fraction of `compounds`: the fraction rounded to the nearest
// whole compound.
std::size_t test_count_for(double fraction, std::size_t compounds);

// Kennard-Stone: of the compounds `rows`, the training set starts with the two farthest apart
// (Euclidean distance over the descriptors `columns`, each standardised to mean 0 and standard
// deviation 1 over `rows`) and grows by the compound farthest from its nearest training compound
// until `training_count` are in; ties go to the compound met first in `rows`. Returns, for each
// of `rows`, whether it is a test compound.
std::vector<bool> kennard_stone_test_set(const DescriptorColumns& table,
                                         const std::vector<std::size_t>& columns,
                                         const std::vector<std::size_t>& rows,
                                         std::size_t training_count);

// The compounds sorted by activity (ties in row order); the test set takes `test_count` of them
// evenly spread over that order, at sorted positions floor((k + 1/2) * m / test_count), so the
// lowest and the highest activity stay in training.
std::vector<bool> activity_test_set(const std::vector<double>& activities, std::size_t test_count);

// `test_count` of `count` compounds drawn at random from the seed (a 64-bit Mersenne Twister and
// a draw of our own, so a seed gives the same split with every compiler and library).
std::vector<bool> random_test_set(std::size_t count, std::size_t test_count, std::uint64_t seed);

// 0 ... count - 1 in the order of a Fisher-Yates shuffle drawn from the seed as random_test_set
// draws, the same for a seed on every machine.
std::vector<std::size_t> shuffled_order(std::size_t count, std::uint64_t seed);

}  // namespace velkit
