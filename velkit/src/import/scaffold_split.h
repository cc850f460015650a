// The scaffold split: compounds grouped by their Bemis-Murcko scaffold (the ring systems and the
// chains that link them, side chains cut off), and whole groups sent to the test set, in a
// seeded order, until the test fraction is reached. The test set then holds chemotypes the
// training set has not seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velkit {

// The canonical SMILES of the Bemis-Murcko scaffold of `smiles` (RDKit's MurckoDecompose): ""
// for a molecule without a ring, nullopt when RDKit cannot read the SMILES.
std::optional<std::string> murcko_scaffold(const std::string& smiles);

struct ScaffoldSplit {
  std::vector<bool> test;  // for each compound
  std::size_t groups = 0;
  std::size_t test_groups = 0;
  std::vector<std::size_t> unreadable;  // compounds whose SMILES RDKit cannot read: one group each
};

// The groups in a seeded order (a Fisher-Yates shuffle of the groups, ordered by the first
// compound of each, the same for a seed on every machine); a group goes to the test set when it
// fits into the `test_count` places still free, and the run stops when none are free. So no
// group is split, the test set is never larger than `test_count`, and it may be smaller when the
// groups do not add up to it.
ScaffoldSplit scaffold_test_set(const std::vector<std::string>& smiles, std::size_t test_count,
                                std::uint64_t seed);

}  // namespace velkit
