// RDKit's 2D descriptors in families, named as RDKit's Python descriptor list names them wherever
// it holds the same quantity (MolWt, MolLogP, TPSA, PEOE_VSA1, BCUT2D_MWHI, fr_benzene, ...), and
// by RDKit's C++ name otherwise (NumAmideBonds, MQN1, AUTOCORR2D_1, ...).
#pragma once

#include <GraphMol/ROMol.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velkit {

enum class DescriptorFamily {
  properties,  // RDKit's Properties set, with the carbocycle counts of the Python list
  mqn,         // the 42 molecular quantum numbers
  peoe_vsa,    // VSA binned by Gasteiger charge
  smr_vsa,     // VSA binned by molar refractivity
  slogp_vsa,   // VSA binned by Crippen logP
  bcut2d,      // Burden eigenvalues on mass, charge, logP and MR
  autocorr2d,  // the 192 2D autocorrelations
  fragments,   // the SMARTS counts of FragmentDescriptors.csv
};

struct FamilyInfo {
  DescriptorFamily family;
  const char* name;  // as --set takes it
  const char* what;  // for help and README
};

// Every family in the order the columns are written.
const std::vector<FamilyInfo>& descriptor_families();

// Families named by --set: a list of names (commas or separate words, any case; "vsa" names
// the three VSA families, "all" every family). False with the unknown name in `error`.
bool parse_family_names(const std::vector<std::string>& words,
                        std::vector<DescriptorFamily>* families, std::string& error);

// The fragment patterns: name and SMARTS of each line of FragmentDescriptors.csv.
struct FragmentPattern {
  std::string name;  // '=' and '-' as '_', as the Python list names them
  std::string smarts;
  std::shared_ptr<const RDKit::ROMol> query;
};

// Reads FragmentDescriptors.csv from RDKit's data folder: $RDDATADIR, else $RDBASE/Data, else the
// folder found when velkit was built. False with the reason.
bool load_fragment_patterns(std::vector<FragmentPattern>* patterns, std::string& error);

// A calculator of the chosen families. One per thread: it holds its own copies of the fragment
// queries, since RDKit's recursive SMARTS queries are not safe to match from two threads at once.
class DescriptorCalculator {
 public:
  DescriptorCalculator(std::vector<DescriptorFamily> families,
                       const std::vector<FragmentPattern>& patterns);
  const std::vector<std::string>& names() const { return names_; }
  // Only the descriptors named in `wanted` (in this calculator's order); all when empty. Names
  // that no family holds come back in `unknown`.
  void restrict_to(const std::vector<std::string>& wanted, std::vector<std::string>* unknown);
  // The values in names() order; nullopt when RDKit fails on the molecule, with its message in
  // `error`.
  std::optional<std::vector<double>> compute(const RDKit::ROMol& molecule,
                                             std::string& error) const;

 private:
  std::vector<DescriptorFamily> families_;
  std::vector<std::string> names_;  // every name of the families, or the restricted ones
  std::vector<int> keep_;           // positions kept from the full list; empty: all
  std::vector<std::unique_ptr<RDKit::ROMol>> queries_;
};

}  // namespace velkit
