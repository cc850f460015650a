/*
 * Decides which cell text counts as a number and which compounds and descriptors survive missing
 * values. A missing value is an empty optional from cell_number and a NaN in the column table that
 * resolve_missing works on. resolve_missing settles the compounds first, then hands its
 * MissingOutcome to the drop helpers, which narrow a kept list and record an index and a reason
 * for what they remove. The order matters, since a pass counts over what the earlier ones kept.
 * The table itself is not changed, so indexes refer to its original rows and columns.
 */
#include "import/missing_values.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/text_fields.h"

namespace velkit {

// `word` must be given in lower case, as only `text` is folded. The size test comes first so that
// std::equal does not read past the end of `word`.
static bool same_word(std::string_view text, std::string_view word) {
  return text.size() == word.size() &&
         std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// Only plain decimal numbers: digits, one sign, one point, one exponent. strtod alone would also
// take hexadecimal numbers, "nan(...)" and "infinity".
static bool decimal_number_form(std::string_view text) {
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.' &&
        c != 'e' && c != 'E')
      return false;
  // At least one digit is required, so "-", "." and "e" do not pass on their characters alone.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::optional<double> cell_number(std::string_view text, bool decimal_comma) {
  text = trimmed(text);
  if (same_word(text, "true")) return 1.0;
  if (same_word(text, "false")) return 0.0;
  // The limit of 400 characters keeps the copy and its terminating zero inside the 408-byte
  // buffer.
  if (text.empty() || text.size() > 400) return std::nullopt;
  char buffer[408];
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = '\0';
  // The comma is replaced only when it is the single one and there is no point: "1,68" becomes
  // "1.68", while "1,234.5" and "1,2,3" keep their commas and fail the form check below.
  if (decimal_comma) {
    char* comma = std::find(buffer, buffer + text.size(), ',');
    if (comma != buffer + text.size() &&
        std::find(comma + 1, buffer + text.size(), ',') == buffer + text.size() &&
        std::find(buffer, buffer + text.size(), '.') == buffer + text.size())
      *comma = '.';
  }
  if (!decimal_number_form(std::string_view(buffer, text.size()))) return std::nullopt;
  // std::from_chars does not accept a leading plus, so it is stepped over. The next line then
  // refuses a second sign, or "+-5" would read as -5.
  const char* first = buffer + (buffer[0] == '+' ? 1 : 0);
  if (first != buffer && (*first == '-' || *first == '+')) return std::nullopt;
  double value = 0.0;
  const std::from_chars_result read = std::from_chars(first, buffer + text.size(), value);
  // The whole text must be consumed: "1-2" has only permitted characters, but reading stops after
  // the 1, so the cell is missing.
  if (read.ptr != buffer + text.size()) return std::nullopt;
  // from_chars reports overflow and underflow with the same code and leaves `value` untouched;
  // strtod tells them apart, giving infinity for 1e999 and 0 for 1e-400. It needs the terminating
  // zero set above.
  if (read.ec == std::errc::result_out_of_range) {
    // An overflow is missing; an underflow keeps the nearest double (0 or a subnormal).
    errno = 0;
    value = std::strtod(buffer, nullptr);
    if (std::isinf(value)) return std::nullopt;
  }
  if (read.ec != std::errc() && read.ec != std::errc::result_out_of_range) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

namespace {

std::string count_of(std::size_t count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// The names of a compound's missing descriptors, at most five, for its drop reason.
std::string missing_names(const DescriptorColumns& table, const std::vector<std::size_t>& columns,
                          std::size_t row) {
  std::string names;
  std::size_t count = 0;
  for (std::size_t j : columns) {
    if (!std::isnan(table.columns[j][row])) continue;
    // The count goes on past five so that the rest can be summed up: with seven missing, five
    // names are followed by "and 2 more".
    if (++count <= 5) names += (count > 1 ? ", " : "") + table.names[j];
  }
  if (count > 5) names += " and " + std::to_string(count - 5) + " more";
  return "missing " + names;
}

std::size_t missing_count(const std::vector<double>& column, const std::vector<std::size_t>& rows) {
  return static_cast<std::size_t>(std::count_if(
      rows.begin(), rows.end(), [&column](std::size_t i) { return std::isnan(column[i]); }));
}

// Drops the descriptors among `outcome.kept_descriptors` missing in more than `limit` compounds.
void drop_descriptors_over(const DescriptorColumns& table, std::size_t limit, bool all_missing,
                           MissingOutcome& outcome) {
  std::vector<std::size_t> kept;
  for (std::size_t j : outcome.kept_descriptors) {
    // Counted over the compounds still kept, so a gap in a compound already dropped does not count
    // against the descriptor.
    const std::size_t missing = missing_count(table.columns[j], outcome.kept_compounds);
    if (missing > limit) {
      outcome.dropped_descriptors.push_back(
          {j, all_missing && missing == outcome.kept_compounds.size()
                  ? "no number in any compound"
                  : "missing in " + count_of(missing, "compound", "compounds")});
    } else {
      kept.push_back(j);
    }
  }
  outcome.kept_descriptors = std::move(kept);
}

// Drops the compounds among `outcome.kept_compounds` with a missing value of a kept descriptor.
void drop_compounds_with_missing(const DescriptorColumns& table, MissingOutcome& outcome) {
  std::vector<std::size_t> kept;
  for (std::size_t i : outcome.kept_compounds) {
    // With no descriptor left, none_of is true and the compound stays.
    const bool complete =
        std::none_of(outcome.kept_descriptors.begin(), outcome.kept_descriptors.end(),
                     [&](std::size_t j) { return std::isnan(table.columns[j][i]); });
    if (complete)
      kept.push_back(i);
    else
      outcome.dropped_compounds.push_back({i, missing_names(table, outcome.kept_descriptors, i)});
  }
  outcome.kept_compounds = std::move(kept);
}

}  // namespace

MissingOutcome resolve_missing(const DescriptorColumns& table,
                               const std::vector<double>& activities, MissingPolicy policy,
                               double max_fraction) {
  MissingOutcome outcome;
  const std::size_t descriptors = table.columns.size();
  std::vector<bool> any_value(activities.size(), false);
  for (const std::vector<double>& column : table.columns)
    for (std::size_t i = 0; i < activities.size(); ++i)
      if (!std::isnan(column[i])) any_value[i] = true;
  // The activity is tested first, so a compound lacking both activity and descriptor values is
  // listed once, as "activity missing".
  for (std::size_t i = 0; i < activities.size(); ++i) {
    if (std::isnan(activities[i])) {
      outcome.dropped_compounds.push_back({i, "activity missing"});
      continue;
    }
    if (any_value[i])
      outcome.kept_compounds.push_back(i);
    else
      outcome.dropped_compounds.push_back({i, "no descriptor value"});
  }
  for (std::size_t j = 0; j < descriptors; ++j) outcome.kept_descriptors.push_back(j);
  // Without this return, size() - 1 below would wrap around to the largest std::size_t. All
  // descriptors then stay listed as kept, as there is no compound to judge them by.
  if (outcome.kept_compounds.empty()) return outcome;
  // A column without a single value (an empty column, a text column) would otherwise take every
  // compound with it under drop_compounds.
  drop_descriptors_over(table, outcome.kept_compounds.size() - 1, true, outcome);
  switch (policy) {
    case MissingPolicy::drop_descriptors:
      drop_descriptors_over(table, 0, false, outcome);
      break;
    case MissingPolicy::drop_compounds:
      drop_compounds_with_missing(table, outcome);
      break;
    case MissingPolicy::max_fraction: {
      // The small addend makes up for rounding in the product: 0.29 * 100 comes out just under 29
      // in doubles, and floor alone would give 28. A descriptor missing in exactly `limit`
      // compounds stays.
      const auto limit = static_cast<std::size_t>(
          std::floor(max_fraction * static_cast<double>(outcome.kept_compounds.size()) + 1e-9));
      // Descriptors go first, so a sparse column is gone before it can cost the compounds that
      // lack it.
      drop_descriptors_over(table, limit, false, outcome);
      drop_compounds_with_missing(table, outcome);
      break;
    }
  }
  // The early checks and the policy each append in row order, so the joined list has to be sorted.
  // A compound is dropped at most once, so no two indexes tie. Dropped descriptors are left in
  // pass order, those without any number first.
  std::sort(outcome.dropped_compounds.begin(), outcome.dropped_compounds.end(),
            [](const Drop& a, const Drop& b) { return a.index < b.index; });
  return outcome;
}

}  // namespace velkit
