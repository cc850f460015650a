/*
 * Turns one table column into activity values, one per row, or refuses the column with a message.
 * Each cell passes a fixed chain of tests: plain number, number behind a relation sign, missing
 * mark, and whatever is left is text. The tallies of numbers and text kept along the way decide at
 * the end whether the column stands. Rows without a usable value stay NaN, and their reason, where
 * there is one, lies at the same index for the import to pick up later.
 */
#include "import/activity_column.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/text_fields.h"
#include "import/missing_values.h"

namespace velkit {

namespace {

std::string lower_case(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The marks calculators and spreadsheets write for a value that is not there.
bool missing_mark(std::string_view text) {
  static const char* const marks[] = {"",     "nan",  "na",       "n/a",       "#n/a",     "none",
                                      "null", "nd",   "n.d.",     "-",         "?",        "inf",
                                      "+inf", "-inf", "infinity", "+infinity", "-infinity"};
  // Trimming and lower case come first, so " N/A " matches "n/a" and a cell of blanks matches the
  // empty mark.
  const std::string lower = lower_case(trimmed(text));
  return std::any_of(std::begin(marks), std::end(marks),
                     [&lower](const char* mark) { return lower == mark; });
}

std::string quoted(std::string_view text) {
  text = trimmed(text);
  // A long cell is cut to 37 bytes plus three dots, so the quoted part stays at 40.
  if (text.size() > 40) return "'" + std::string(text.substr(0, 37)) + "...'";
  return "'" + std::string(text) + "'";
}

std::string count_text(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " compound" : " compounds");
}

}  // namespace

std::optional<double> qualified_number(std::string_view text, bool decimal_comma) {
  text = trimmed(text);
  std::size_t sign = 0;
  // The two-character signs are tested first: "<=5" must lose both characters, or "=5" would be
  // left for the number.
  if (text.starts_with("<=") || text.starts_with(">="))
    sign = 2;
  else if (text.starts_with("<") || text.starts_with(">") || text.starts_with("~"))
    sign = 1;
  if (sign == 0) return std::nullopt;
  return cell_number(trimmed(text.substr(sign)), decimal_comma);
}

bool read_activity_column(const Table& table, std::size_t column, QualifiedPolicy policy,
                          ActivityColumn& activity, std::string& error) {
  const bool decimal_comma = table.separator == ';';
  const std::size_t m = table.row_count();
  activity = ActivityColumn{};
  // Starting from NaN means a row that no branch below fills counts as missing.
  activity.values.assign(m, NAN);
  activity.reasons.assign(m, "");
  std::size_t numbers = 0, text = 0, decimal_commas = 0;
  std::optional<std::size_t> first_text;
  for (std::size_t i = 0; i < m; ++i) {
    std::string_view cell = trimmed(table.cell(i, column));
    if (cell.starts_with('=')) cell = trimmed(cell.substr(1));  // "=5.48" is the value itself
    if (const auto number = cell_number(cell, decimal_comma)) {
      activity.values[i] = *number;
      ++numbers;
    } else if (const auto bound = qualified_number(cell, decimal_comma)) {
      // A relation counts as a number under either policy, so a column of nothing but "<5" passes
      // here even when every value in it is dropped.
      ++numbers;
      const std::string written(trimmed(table.cell(i, column)));
      activity.qualified.push_back({i, written, *bound});
      if (policy == QualifiedPolicy::value)
        activity.values[i] = *bound;
      else
        activity.reasons[i] = "qualified activity '" + written + "'";
    } else if (!missing_mark(cell)) {
      ++text;
      if (!first_text) first_text = i;
      // A text cell that reads as a number once commas are decimal, such as "5,48", points to the
      // wrong separator rather than to a wrong column.
      if (!decimal_comma && cell_number(cell, true)) ++decimal_commas;
      activity.reasons[i] = "activity " + quoted(cell) + " is not a number";
    }
  }
  const std::string name = "activity " + table.header[column] + ": ";
  if (numbers == 0 && text == 0) {
    error = name + "no number in any of " + count_text(m) + " (every cell is empty or missing)";
    return false;
  }
  // A column that is mostly text is not an activity column, however many numbers it also holds.
  if (numbers > 0 && text <= numbers) return true;
  // Past both returns there is at least one text cell, so first_text is set.
  const std::string example = "line " + std::to_string(table.row_lines[*first_text]) + ": " +
                              quoted(table.cell(*first_text, column));
  // Missing cells count here too: 3 numbers, 5 texts and 2 empty cells give "no number in 7 of 10
  // compounds".
  std::string message = name + "no number in " +
                        (numbers == 0 ? "any of " + count_text(m)
                                      : std::to_string(m - numbers) + " of " + count_text(m)) +
                        " (" + example + ")";
  if (decimal_commas * 2 > text)
    message +=
        "; these are decimal commas, which a comma-separated table cannot hold: save the table "
        "with semicolons between the fields and give --sep ';', or write decimal points";
  else
    message +=
        "; --activity must name a column of measured values (a class such as active/inactive "
        "is no activity for a regression)";
  error = message;
  return false;
}

}  // namespace velkit
