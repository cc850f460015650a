/*
 * Turns a molecule into a row of numeric descriptors, grouped into families that the user picks by
 * name. parse_family_names turns the user's words into a list of families, and
 * load_fragment_patterns reads the substructure queries that the fragments family counts. A
 * DescriptorCalculator is built from both: its constructor lays out the column names through
 * family_names, and compute appends the values family by family. Names and values are matched by
 * position alone, so a change to a family's columns must be made in family_names and compute
 * together. restrict_to may then narrow and reorder the columns before compute is called.
 */
#include "structures/descriptor_families.h"

#include <GraphMol/Descriptors/AUTOCORR2D.h>
#include <GraphMol/Descriptors/BCUT.h>
#include <GraphMol/Descriptors/ConnectivityDescriptors.h>
#include <GraphMol/Descriptors/Lipinski.h>
#include <GraphMol/Descriptors/MQN.h>
#include <GraphMol/Descriptors/MolSurf.h>
#include <GraphMol/Descriptors/Property.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/Substruct/SubstructMatch.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <utility>

#ifndef VELKIT_RDKIT_DATA_DIR
// Used only when the build sets no folder of its own; the environment variables read in
// load_fragment_patterns still take precedence at run time.
#define VELKIT_RDKIT_DATA_DIR "/usr/share/RDKit/Data"
#endif

namespace velkit {

namespace {

// RDKit's Properties names and the Python list's names of the same quantities.
const std::map<std::string, std::string>& python_names() {
  // A property missing here keeps RDKit's own name as its column name, so an entry is needed only
  // where the two names differ.
  static const std::map<std::string, std::string> names = {
      {"exactmw", "ExactMolWt"},
      {"amw", "MolWt"},
      {"lipinskiHBA", "NOCount"},
      {"lipinskiHBD", "NHOHCount"},
      {"NumHBD", "NumHDonors"},
      {"NumHBA", "NumHAcceptors"},
      {"NumHeavyAtoms", "HeavyAtomCount"},
      {"NumRings", "RingCount"},
      {"labuteASA", "LabuteASA"},
      {"tpsa", "TPSA"},
      {"CrippenClogP", "MolLogP"},
      {"CrippenMR", "MolMR"},
      {"chi0v", "Chi0v"},
      {"chi1v", "Chi1v"},
      {"chi2v", "Chi2v"},
      {"chi3v", "Chi3v"},
      {"chi4v", "Chi4v"},
      {"chi0n", "Chi0n"},
      {"chi1n", "Chi1n"},
      {"chi2n", "Chi2n"},
      {"chi3n", "Chi3n"},
      {"chi4n", "Chi4n"},
      {"hallKierAlpha", "HallKierAlpha"},
      {"kappa1", "Kappa1"},
      {"kappa2", "Kappa2"},
      {"kappa3", "Kappa3"},
  };
  return names;
}

// One shared object supplies both the names and the values of the properties family, which keeps
// the two in the same order. It is built on first use, without a name list, and so covers the
// properties RDKit has registered by then.
const RDKit::Descriptors::Properties& all_properties() {
  static const RDKit::Descriptors::Properties properties;
  return properties;
}

// The positions of chi2v and chi2n in the Properties set. RDKit 2022.09's Properties compute
// Chi3v and Chi3n under those names, so both are computed directly (calcChi2v, calcChi2n), as
// RDKit's Python Chi2v and Chi2n are.
std::pair<std::size_t, std::size_t> chi2_positions() {
  static const std::pair<std::size_t, std::size_t> positions = [] {
    const std::vector<std::string> names = all_properties().getPropertyNames();
    const auto at = [&](const char* name) {
      // A name that is not found gives names.size(), one past the last property; compute relies on
      // this to skip the replacement.
      return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    return std::pair{at("chi2v"), at("chi2n")};
  }();
  return positions;
}

// Counts from 1, so stem "MQN" and count 42 give MQN1 to MQN42. The count must equal the length of
// the vector RDKit returns for that family, or the columns of the families after it shift.
void numbered(std::vector<std::string>* names, const std::string& stem, int count) {
  for (int i = 1; i <= count; ++i) names->push_back(stem + std::to_string(i));
}

// Gives a family's column names in the order in which compute appends its values. The patterns
// matter only to the fragments family, whose columns follow their order.
std::vector<std::string> family_names(DescriptorFamily family,
                                      const std::vector<FragmentPattern>& patterns) {
  std::vector<std::string> names;
  switch (family) {
    case DescriptorFamily::properties:
      for (const std::string& name : all_properties().getPropertyNames()) {
        const auto python = python_names().find(name);
        names.push_back(python == python_names().end() ? name : python->second);
      }
      // Not taken from the Properties object: compute appends these three itself, in this order,
      // after the Properties values.
      names.insert(names.end(), {"NumAromaticCarbocycles", "NumSaturatedCarbocycles",
                                 "NumAliphaticCarbocycles"});
      break;
    case DescriptorFamily::mqn:
      numbered(&names, "MQN", 42);
      break;
    case DescriptorFamily::peoe_vsa:
      numbered(&names, "PEOE_VSA", 14);
      break;
    case DescriptorFamily::smr_vsa:
      numbered(&names, "SMR_VSA", 10);
      break;
    case DescriptorFamily::slogp_vsa:
      numbered(&names, "SlogP_VSA", 12);
      break;
    case DescriptorFamily::bcut2d:
      // RDKit returns the high and then the low eigenvalue for mass, charge, logP and MR in turn,
      // and the names follow that order.
      names = {"BCUT2D_MWHI",   "BCUT2D_MWLOW",   "BCUT2D_CHGHI", "BCUT2D_CHGLO",
               "BCUT2D_LOGPHI", "BCUT2D_LOGPLOW", "BCUT2D_MRHI",  "BCUT2D_MRLOW"};
      break;
    case DescriptorFamily::autocorr2d:
      numbered(&names, "AUTOCORR2D_", 192);
      break;
    case DescriptorFamily::fragments:
      for (const FragmentPattern& pattern : patterns) names.push_back(pattern.name);
      break;
  }
  return names;
}

void append(std::vector<double>* values, const std::vector<double>& more) {
  values->insert(values->end(), more.begin(), more.end());
}

std::string lower(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char may hold for bytes outside ASCII.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// The order of this table is the order of the families that parse_family_names returns, and so of
// the output columns. Names must be in lower case here, since the user's words are lowered before
// they are compared.
const std::vector<FamilyInfo>& descriptor_families() {
  static const std::vector<FamilyInfo> families = {
      {DescriptorFamily::properties, "properties",
       "RDKit's Properties: weights, Crippen logP and MR, TPSA, Labute ASA, H-bond donors and "
       "acceptors, ring and atom counts, Chi and Kappa indices"},
      {DescriptorFamily::mqn, "mqn", "MQN1-MQN42, the molecular quantum numbers"},
      {DescriptorFamily::peoe_vsa, "peoe_vsa", "PEOE_VSA1-14: surface area by Gasteiger charge"},
      {DescriptorFamily::smr_vsa, "smr_vsa", "SMR_VSA1-10: surface area by molar refractivity"},
      {DescriptorFamily::slogp_vsa, "slogp_vsa", "SlogP_VSA1-12: surface area by Crippen logP"},
      {DescriptorFamily::bcut2d, "bcut2d",
       "BCUT2D_MWHI ... BCUT2D_MRLOW: Burden eigenvalues on mass, charge, logP, MR"},
      {DescriptorFamily::autocorr2d, "autocorr2d", "AUTOCORR2D_1-192: 2D autocorrelations"},
      {DescriptorFamily::fragments, "fragments",
       "fr_*: the substructure counts of RDKit's FragmentDescriptors.csv"},
  };
  return families;
}

bool parse_family_names(const std::vector<std::string>& words,
                        std::vector<DescriptorFamily>* families, std::string& error) {
  // One flag for each row of the table, so repeats collapse and the result follows table order
  // whatever the user's order: "mqn,properties" and "mqn" together give properties, then mqn.
  std::vector<bool> chosen(descriptor_families().size(), false);
  for (const std::string& word : words) {
    std::size_t start = 0;
    // The test is <= so that a trailing comma ends cleanly: for "mqn," the second round starts at
    // 4, the word's size, where substr gives an empty name that is skipped, and start becomes 5.
    while (start <= word.size()) {
      std::size_t end = word.find(',', start);
      if (end == std::string::npos) end = word.size();
      const std::string name = lower(word.substr(start, end - start));
      start = end + 1;
      if (name.empty()) continue;
      bool known = false;
      for (std::size_t i = 0; i < descriptor_families().size(); ++i) {
        const FamilyInfo& info = descriptor_families()[i];
        const bool vsa = name == "vsa" && (info.family == DescriptorFamily::peoe_vsa ||
                                           info.family == DescriptorFamily::smr_vsa ||
                                           info.family == DescriptorFamily::slogp_vsa);
        // The loop goes on after a match because "all" and "vsa" select several rows.
        if (name == info.name || name == "all" || vsa) {
          chosen[i] = true;
          known = true;
        }
      }
      if (!known) {
        error = "--set: no descriptor family '" + name + "'; the families are";
        for (const FamilyInfo& info : descriptor_families()) error += std::string(" ") + info.name;
        error += ", vsa (the three VSA families) and all";
        return false;
      }
    }
  }
  // Reached only once every word is known, so an unknown name leaves the caller's list as it was.
  families->clear();
  for (std::size_t i = 0; i < chosen.size(); ++i)
    if (chosen[i]) families->push_back(descriptor_families()[i].family);
  // Happens with no words at all, or with words made of nothing but commas.
  if (families->empty()) {
    error = "--set names no descriptor family";
    return false;
  }
  return true;
}

bool load_fragment_patterns(std::vector<FragmentPattern>* patterns, std::string& error) {
  std::string folder = VELKIT_RDKIT_DATA_DIR;
  // RDDATADIR names the data folder itself, while RDBASE names its parent: RDBASE=/opt/rdkit leads
  // to /opt/rdkit/Data. RDDATADIR wins when both are set, and a variable set to an empty string
  // counts as unset.
  if (const char* data = std::getenv("RDDATADIR"); data && *data) {
    folder = data;
  } else if (const char* base = std::getenv("RDBASE"); base && *base) {
    folder = std::string(base) + "/Data";
  }
  const std::string path = folder + "/FragmentDescriptors.csv";
  std::ifstream in(path);
  if (!in) {
    error = "cannot read RDKit's fragment definitions " + path +
            " (the Debian package rdkit-data installs them)";
    return false;
  }
  std::string line;
  int line_number = 0;
  // Cleared only after the file has opened; a later failure on a bad line leaves the patterns read
  // before it in the list.
  patterns->clear();
  while (std::getline(in, line)) {
    ++line_number;
    if (line.empty() || line[0] == '#') continue;
    // Files with Windows line ends leave a carriage return that would otherwise become part of the
    // last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', start);
      // The last field has no tab after it, so npos is passed on as the length and takes the rest
      // of the line; npos - start would be no more than an accident of arithmetic.
      fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    // The name is the first field and the SMARTS the third, so a shorter line cannot define a
    // fragment and is passed over without an error.
    if (fields.size() < 3) continue;
    FragmentPattern pattern;
    pattern.name = fields[0];
    // Column names carry underscores in place of '=' and '-', so "fr_C=O" becomes "fr_C_O"; names
    // given to restrict_to must use this form.
    std::replace(pattern.name.begin(), pattern.name.end(), '=', '_');
    std::replace(pattern.name.begin(), pattern.name.end(), '-', '_');
    pattern.smarts = fields[2];
    std::shared_ptr<RDKit::ROMol> query;
    try {
      // SmartsToMol hands over a new molecule, which the pointer takes to own. Bad SMARTS may show
      // as an exception or as a null result, and both end in the error below, so each stored query
      // is non-null.
      query.reset(RDKit::SmartsToMol(pattern.smarts));
    } catch (const std::exception&) {
      query.reset();
    }
    if (!query || query->getNumAtoms() == 0) {
      error = path + ", line " + std::to_string(line_number) + ": RDKit cannot read the SMARTS " +
              pattern.smarts;
      return false;
    }
    pattern.query = query;
    patterns->push_back(std::move(pattern));
  }
  if (patterns->empty()) {
    error = path + " holds no fragment definition";
    return false;
  }
  return true;
}

DescriptorCalculator::DescriptorCalculator(std::vector<DescriptorFamily> families,
                                           const std::vector<FragmentPattern>& patterns)
    : families_(std::move(families)) {
  for (DescriptorFamily family : families_) {
    const std::vector<std::string> names = family_names(family, patterns);
    names_.insert(names_.end(), names.begin(), names.end());
    if (family == DescriptorFamily::fragments) {
      // Each query is copied, so the calculator does not need the patterns to outlive it. The
      // copies keep the order of the names added just above.
      for (const FragmentPattern& pattern : patterns)
        queries_.push_back(std::make_unique<RDKit::ROMol>(*pattern.query));
    }
  }
}

// Narrows the columns to the wanted names, in the order given; a repeated name gives a repeated
// column. Positions are looked up in names_, which must still be the full list on entry. With
// names A, B, C, asking for C, A stores positions 2, 0, and a computed row 1, 2, 3 comes out as 3,
// 1. An empty request changes nothing.
void DescriptorCalculator::restrict_to(const std::vector<std::string>& wanted,
                                       std::vector<std::string>* unknown) {
  if (wanted.empty()) return;
  std::vector<std::string> kept_names;
  keep_.clear();
  for (const std::string& name : wanted) {
    const auto at = std::find(names_.begin(), names_.end(), name);
    if (at == names_.end()) {
      unknown->push_back(name);
      continue;
    }
    keep_.push_back(static_cast<int>(at - names_.begin()));
    kept_names.push_back(name);
  }
  names_ = std::move(kept_names);
}

std::optional<std::vector<double>> DescriptorCalculator::compute(const RDKit::ROMol& molecule,
                                                                 std::string& error) const {
  namespace D = RDKit::Descriptors;
  std::vector<double> values;
  // An exception from any family discards the whole row: the caller gets nullopt and the message,
  // never a row with columns missing.
  try {
    for (DescriptorFamily family : families_) {
      switch (family) {
        case DescriptorFamily::properties: {
          // Families listed earlier may already have filled values, so the Chi2 positions count
          // from here.
          const std::size_t start = values.size();
          append(&values, all_properties().computeProperties(molecule));
          const auto [chi2v, chi2n] = chi2_positions();
          // The bounds check must come before the carbocycle counts are appended. A name that was
          // not found points just past the Properties values; here that is outside the row, but
          // later it would overwrite NumAromaticCarbocycles.
          if (start + chi2v < values.size()) values[start + chi2v] = D::calcChi2v(molecule);
          if (start + chi2n < values.size()) values[start + chi2n] = D::calcChi2n(molecule);
        }
          values.push_back(D::calcNumAromaticCarbocycles(molecule));
          values.push_back(D::calcNumSaturatedCarbocycles(molecule));
          values.push_back(D::calcNumAliphaticCarbocycles(molecule));
          break;
        case DescriptorFamily::mqn:
          for (unsigned int count : D::calcMQNs(molecule)) values.push_back(count);
          break;
        case DescriptorFamily::peoe_vsa:
          append(&values, D::calcPEOE_VSA(molecule));
          break;
        case DescriptorFamily::smr_vsa:
          append(&values, D::calcSMR_VSA(molecule));
          break;
        case DescriptorFamily::slogp_vsa:
          append(&values, D::calcSlogP_VSA(molecule));
          break;
        case DescriptorFamily::bcut2d:
          append(&values, D::BCUT2D(molecule));
          break;
        case DescriptorFamily::autocorr2d: {
          std::vector<double> autocorrelations;
          // RDKit writes into a vector of its own here, so the values gathered so far cannot be
          // disturbed.
          D::AUTOCORR2D(molecule, autocorrelations);
          append(&values, autocorrelations);
          break;
        }
        case DescriptorFamily::fragments:
          // One value per query, in the order the constructor stored them, which is the order of
          // the fr_ names.
          for (const auto& query : queries_) {
            std::vector<RDKit::MatchVectType> matches;
            // As RDKit's Python fragment functions count: unique matches, at most 1000.
            values.push_back(static_cast<double>(RDKit::SubstructMatch(molecule, *query, matches)));
          }
          break;
      }
    }
  } catch (const std::exception& failure) {
    error = failure.what();
    return std::nullopt;
  }
  // The chosen families are always computed in full and the kept columns picked out afterwards, so
  // a restriction shortens the row but not the calculation.
  if (keep_.empty()) return values;
  std::vector<double> kept;
  kept.reserve(keep_.size());
  for (int position : keep_) kept.push_back(values[static_cast<std::size_t>(position)]);
  return kept;
}

}  // namespace velkit
