// velkit descriptors, first step: from each Gaussian optimisation log, karvent's values for the
// chosen atoms and the molecule, one row per log, or the reason the log was skipped.
#pragma once

#include <string>
#include <vector>

namespace velkit {

// One column group: the atom found by a karvent pattern, or by its number.
struct AtomChoice {
  std::string label;                 // prefix of the group's column names
  std::vector<std::string> pattern;  // karvent pattern words; empty when chosen by number
  int atom_number = 0;               // 1-based, when chosen by number
};

struct DescriptorRow {
  std::string id;   // the log's file name without its extension
  std::string log;  // the path as given
  std::vector<double> values;
};

struct LogNote {
  std::string log;
  std::string text;  // karvent's own message(s), one line
};

struct DescriptorTable {
  std::vector<std::string> columns;  // names in value order
  std::vector<DescriptorRow> rows;   // in the order the logs were given
  std::vector<LogNote> skipped;      // logs that gave no row, with the reason
  std::vector<LogNote> notes;        // logs read with a warning (a zero eigenvalue, ...)
};

// The file name of `path` without its directory and its last extension.
std::string log_id(const std::string& path);

// The column names: per choice "<label>_Socc", "<label>_Svirt" (superdelocalizabilities, 1/hartree)
// and "<label>_q" (Mulliken charge, e), then the molecule's "Socc_total", "Svirt_total" and the
// orbital-energy columns in hartree: "E_HOMO_Eh", "E_LUMO_Eh", "gap_Eh", "mu_Eh", "eta_Eh",
// "omega_Eh".
std::vector<std::string> descriptor_columns(const std::vector<AtomChoice>& choices);

// Checks every pattern word as karvent would; false with karvent's message in `error`.
bool check_patterns(const std::vector<AtomChoice>& choices, std::string& error);

// Reads `logs` in order. An atom chosen by a pattern that fits several atoms is the one karvent's
// pattern mode reports when `take_first` is set; otherwise the log is skipped as ambiguous.
DescriptorTable extract_descriptors(const std::vector<std::string>& logs,
                                    const std::vector<AtomChoice>& choices, bool take_first);

}  // namespace velkit
