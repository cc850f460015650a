// The activity column of a descriptor table: plain numbers, activities given with a relation
// ("<5.48", ">=10", "~7"), missing values, and a column that is text rather than numbers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/table_reader.h"

namespace velkit {

// What becomes of an activity with a relation: the compound is dropped (the default), or its
// number is kept and the compound listed as a warning.
enum class QualifiedPolicy { drop, value };

// The number after a leading <, >, <=, >= or ~ (blanks may follow the sign): "<5.48" gives 5.48.
// Nothing for a plain number, for "=5.48" (an exact value, read as the number) and for text.
std::optional<double> qualified_number(std::string_view text, bool decimal_comma);

struct QualifiedActivity {
  std::size_t row;   // 0-based data row
  std::string text;  // the cell without surrounding blanks, "<5.48"
  double value;
};

struct ActivityColumn {
  std::vector<double> values;  // per row; NaN where the activity is missing or not used
  // Why a compound without an activity value goes, for the rows that are not simply missing
  // (empty or NaN): a qualified activity that is dropped, or text. Empty for the others.
  std::vector<std::string> reasons;
  std::vector<QualifiedActivity> qualified;  // every activity with a relation, in row order
};

// Reads the activity column `column` of `table`. False when the column holds no number in any
// compound or text in most of them, with `error` naming the column, the count and the first text
// cell, with the likely fix (decimal commas in a comma-separated table).
bool read_activity_column(const Table& table, std::size_t column, QualifiedPolicy policy,
                          ActivityColumn& activity, std::string& error);

}  // namespace velkit
