/*
 * Splits compounds into training and test sets so that those sharing a ring scaffold stay
 * together. murcko_scaffold turns a SMILES into a key, and scaffold_test_set collects the
 * compounds with equal keys and fills the test set group by group in the order shuffled_order
 * draws from the seed.
 */
#include "import/scaffold_split.h"

#include <GraphMol/ChemTransforms/ChemTransforms.h>
#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>
#include <RDGeneral/RDLog.h>

#include <exception>
#include <map>
#include <memory>

#include "import/split.h"

namespace velkit {

std::optional<std::string> murcko_scaffold(const std::string& smiles) {
  // RDKit reads an empty SMILES as a molecule without atoms, which would otherwise pass for a
  // ring-free compound.
  if (smiles.empty()) return std::nullopt;
  std::unique_ptr<RDKit::ROMol> molecule;
  try {
    molecule.reset(RDKit::SmilesToMol(smiles));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // A failed parse can show up as an exception or as a null pointer, so both end in nullopt.
  if (!molecule) return std::nullopt;
  std::unique_ptr<RDKit::ROMol> scaffold(RDKit::MurckoDecompose(*molecule));
  if (!scaffold || scaffold->getNumAtoms() == 0) return std::string();
  return RDKit::MolToSmiles(*scaffold);
}

ScaffoldSplit scaffold_test_set(const std::vector<std::string>& smiles, std::size_t test_count,
                                std::uint64_t seed) {
  ScaffoldSplit split;
  split.test.assign(smiles.size(), false);
  // The groups in the order of their first compound.
  std::vector<std::vector<std::size_t>> groups;
  std::map<std::string, std::size_t> group_of;
  {
    // RDKit's complaints about a SMILES it cannot read are not this run's output.
    RDLog::LogStateSetter quiet;
    for (std::size_t i = 0; i < smiles.size(); ++i) {
      const std::optional<std::string> scaffold = murcko_scaffold(smiles[i]);
      if (!scaffold) {
        split.unreadable.push_back(i);
        groups.push_back({i});
        continue;
      }
      // groups.size() is the index the new group will get if the key is fresh. Ring-free compounds
      // share the key "" and so form one group.
      const auto [at, fresh] = group_of.emplace(*scaffold, groups.size());
      if (fresh) groups.emplace_back();
      groups[at->second].push_back(i);
    }
  }
  split.groups = groups.size();
  std::size_t free = test_count;
  for (std::size_t g : shuffled_order(groups.size(), seed)) {
    if (free == 0) break;
    // A group too large is skipped, not the end of the search: with 3 places free and groups of 5,
    // 2 and 1, the last two are taken.
    if (groups[g].size() > free) continue;
    for (std::size_t i : groups[g]) split.test[i] = true;
    free -= groups[g].size();
    ++split.test_groups;
  }
  return split;
}

}  // namespace velkit
