#include "descriptors/descriptors_extract.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "common/memory_stream.h"
#include "common/output_file.h"
#include "log_reader.hpp"
#include "matcher.hpp"
#include "pattern.hpp"
#include "result_lines.hpp"

namespace velkit {

namespace {

constexpr const char* kNoStream = "no memory stream for karvent's messages";

// karvent's library prints its messages on a stream; this one keeps them in memory.
class CapturedStream {
 public:
  // Null when no memory stream could be opened (kNoStream says so).
  std::FILE* get() const { return memory_.stream(); }
  // What was printed, its lines joined by blanks.
  std::string line() {
    std::string text = memory_.text();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    for (char& c : text) {
      if (c == '\n') c = ' ';
    }
    return text;
  }

 private:
  MemoryStream memory_;
};

std::string pattern_text(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The charge is a float of karvent's table; as a double it is the decimal the log printed.
double as_printed(float value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  double decimal = value;
  if (error == std::errc()) std::from_chars(text, end, decimal);
  return decimal;
}

// The atom's position (1-based) for `choice`; nullopt with the reason in `reason`.
std::optional<int> find_atom(const karvent::LogData& data, const AtomChoice& choice,
                             bool take_first, std::string& reason) {
  if (choice.pattern.empty()) {
    if (choice.atom_number > data.natoms) {
      reason = "atom " + std::to_string(choice.atom_number) + " is past the last atom (" +
               std::to_string(data.natoms) + ")";
      return std::nullopt;
    }
    return choice.atom_number;
  }
  CapturedStream messages;
  if (messages.get() == nullptr) {
    reason = kNoStream;
    return std::nullopt;
  }
  std::vector<float> input;
  karvent::Match match;
  if (!karvent::build_vector(choice.pattern, &input, messages.get()) ||
      !karvent::match_pattern(data.bonds.data(), data.bondcount, data.charges.data(), data.natoms,
                              input.data(), static_cast<int>(choice.pattern.size()), &match,
                              messages.get())) {
    reason = messages.line();
    return std::nullopt;
  }
  const std::string named =
      "the pattern '" + pattern_text(choice.pattern) + "' (" + choice.label + ")";
  if (match.found == 0) {
    reason = "no atom fits " + named;
    return std::nullopt;
  }
  if (match.found > 1 && !take_first) {
    reason = named + " fits " + std::to_string(match.found) +
             " atoms: ambiguous (--first takes atom " + std::to_string(match.found_atom) +
             ", the one karvent reports)";
    return std::nullopt;
  }
  return match.found_atom;
}

// The row of one read log, or false with the reason.
bool row_values(const karvent::LogData& data, const std::vector<AtomChoice>& choices,
                bool take_first, std::vector<double>* values, std::string& reason) {
  for (const AtomChoice& choice : choices) {
    const std::optional<int> atom = find_atom(data, choice, take_first, reason);
    if (!atom) return false;
    const std::size_t i = static_cast<std::size_t>(*atom - 1);
    values->push_back(data.superdeloc_sums[2 * i]);
    values->push_back(data.superdeloc_sums[2 * i + 1]);
    values->push_back(as_printed(data.charges[3 * i + 2]));
  }
  const karvent::MoleculeSums sums = karvent::molecule_sums(data);
  const double homo = data.homo_eigenvalue;
  const double lumo = data.lumo_eigenvalue;
  if (std::isnan(lumo)) {
    reason = "the listing holds no orbital after the HOMO: E(LUMO) is undefined";
    return false;
  }
  if (homo == lumo) {
    reason = "E(HOMO) equals E(LUMO): omega = mu^2 / (2 eta) is undefined";
    return false;
  }
  // Koopmans estimates: chemical potential, hardness, electrophilicity.
  const double mu = (homo + lumo) / 2;
  const double eta = (lumo - homo) / 2;
  values->insert(values->end(), {sums.occupied, sums.virtual_, homo, lumo, lumo - homo, mu, eta,
                                 mu * mu / (2 * eta)});
  for (double value : *values) {
    if (!std::isfinite(value)) {
      reason = "a value is not finite";
      return false;
    }
  }
  return true;
}

}  // namespace

std::string log_id(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::vector<std::string> descriptor_columns(const std::vector<AtomChoice>& choices) {
  std::vector<std::string> columns;
  for (const AtomChoice& choice : choices) {
    for (const char* suffix : {"_Socc", "_Svirt", "_q"}) columns.push_back(choice.label + suffix);
  }
  for (const char* name : {"Socc_total", "Svirt_total", "E_HOMO_Eh", "E_LUMO_Eh", "gap_Eh", "mu_Eh",
                           "eta_Eh", "omega_Eh"}) {
    columns.emplace_back(name);
  }
  return columns;
}

bool check_patterns(const std::vector<AtomChoice>& choices, std::string& error) {
  for (const AtomChoice& choice : choices) {
    if (choice.pattern.empty()) continue;
    CapturedStream messages;
    if (messages.get() == nullptr) {
      error = kNoStream;
      return false;
    }
    std::vector<float> input;
    if (!karvent::build_vector(choice.pattern, &input, messages.get())) {
      error = "--pattern " + pattern_text(choice.pattern) + ": " + messages.line();
      return false;
    }
  }
  return true;
}

DescriptorTable extract_descriptors(const std::vector<std::string>& logs,
                                    const std::vector<AtomChoice>& choices, bool take_first) {
  DescriptorTable table;
  table.columns = descriptor_columns(choices);
  std::map<std::string, std::string> log_of_id;
  for (const std::string& log : logs) {
    // The compound list keeps each log's path on a line of tab-separated fields.
    if (log.find_first_of("\t\r\n") != std::string::npos) {
      table.skipped.push_back(
          {log, "its path holds a tab or a line break, which the compound list can not hold"});
      continue;
    }
    const std::string id = log_id(log);
    if (const auto taken = log_of_id.find(id); taken != log_of_id.end()) {
      table.skipped.push_back({log, "its id " + id + " is already the id of " + taken->second});
      continue;
    }
    if (std::string problem; !check_input_file(log, "the log", problem)) {
      table.skipped.push_back({log, problem});
      continue;
    }
    karvent::LogData data;
    CapturedStream messages;
    if (messages.get() == nullptr) {
      table.skipped.push_back({log, kNoStream});
      continue;
    }
    if (!karvent::read_log_file(log, &data, messages.get())) {
      table.skipped.push_back({log, messages.line()});
      continue;
    }
    if (std::string note = messages.line(); !note.empty()) table.notes.push_back({log, note});
    DescriptorRow row{id, log, {}};
    std::string reason;
    if (!row_values(data, choices, take_first, &row.values, reason)) {
      table.skipped.push_back({log, reason});
      continue;
    }
    log_of_id.emplace(id, log);
    table.rows.push_back(std::move(row));
  }
  return table;
}

}  // namespace velkit
