/*
 * Recognises input that holds chemical structures instead of descriptors and words a hint to
 * compute descriptors first. structure_file_hint works on raw text: it looks for the marks of an
 * SD file, then for lines whose first token reads as a SMILES. For a parsed table,
 * structure_column finds the column and structure_table_hint words the message for it. Both routes
 * rest on smiles_like, a check of form done character by character, and both tolerate a tenth of
 * entries that do not fit. An empty hint or npos means nothing was recognised.
 */
#include "import/structure_file.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "common/text_fields.h"
#include "import/column_selection.h"
#include "import/missing_values.h"

namespace velkit {

namespace {

bool bond_or_dot(char c) {
  return c == '-' || c == '=' || c == '#' || c == '$' || c == ':' || c == '/' || c == '\\' ||
         c == '.';
}

// The length of the organic-subset atom at the start of `text` (Br and Cl before B and C), or 0.
std::size_t organic_atom(std::string_view text) {
  // The two-letter atoms have to be tried first, or "Cl" would be read as a carbon followed by an
  // "l" that is no atom.
  if (text.starts_with("Br") || text.starts_with("Cl")) return 2;
  static constexpr std::string_view kAtoms = "BCNOPSFIbcnops*";
  return !text.empty() && kAtoms.find(text[0]) != std::string_view::npos ? 1 : 0;
}

// A bracket atom's inside: letters, digits, charges, chirality and the atom class mark.
bool bracket_inside(std::string_view inside) {
  return !inside.empty() && std::any_of(inside.begin(), inside.end(), [](char c) {
    return std::isalpha(static_cast<unsigned char>(c));
  }) && std::all_of(inside.begin(), inside.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '@' || c == '+' || c == '-' ||
           c == ':';
  });
}

// A SMILES that is more than a two-letter word: a ring, a branch, a bracket atom or a bond, or
// at least four characters. A column of such cells is a column of structures.
bool structural(std::string_view text) {
  // Short words can be made of atom letters alone: "CNS" passes smiles_like but is not structural,
  // while "C=O" is, through its bond.
  return text.size() >= 4 || text.find_first_of("0123456789()[]=#") != std::string_view::npos;
}

std::string_view first_token(std::string_view line) {
  line = trimmed(line);
  return line.substr(0, line.find_first_of(" \t"));
}

std::string quoted_line(std::string_view line) {
  line = trimmed(line);
  // 57 characters and the three dots keep a shortened line at 60 between the quotes.
  if (line.size() > 60) return "'" + std::string(line.substr(0, 57)) + "...'";
  return "'" + std::string(line) + "'";
}

bool sd_file(std::string_view content) {
  std::size_t line_number = 0;
  // The scan is capped at 5000 lines, so a large table is not read to its end just to rule out an
  // SD file.
  for (std::size_t from = 0; from < content.size() && line_number < 5000; ++line_number) {
    std::size_t end = content.find('\n', from);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(from, end - from);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line == "M  END" || line == "$$$$") return true;
    // Counting starts at 0, so this is the fourth line, where a molfile carries its version mark.
    if (line_number == 3 && (line.find("V2000") != std::string_view::npos ||
                             line.find("V3000") != std::string_view::npos))
      return true;
    from = end + 1;
  }
  return false;
}

}  // namespace

// `atom` records that an atom has been seen and `depth` the open branches; each turn consumes one
// token or fails. Plain numbers fail at once, since a digit or a minus sign needs an atom before
// it. "Clogp" fails at its "g", after Cl and o. Empty text is no SMILES, as it has no atom.
bool smiles_like(std::string_view text) {
  bool atom = false;
  int depth = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (const std::size_t length = organic_atom(text.substr(i))) {
      atom = true;
      i += length;
    } else if (c == '[') {
      const std::size_t close = text.find(']', i);
      if (close == std::string_view::npos || !bracket_inside(text.substr(i + 1, close - i - 1)))
        return false;
      atom = true;
      i = close + 1;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '%') {
      if (!atom) return false;  // a ring closure follows an atom
      // A percent sign takes exactly two digits, as in "%12"; the length test comes first so that
      // neither index runs past the end.
      if (c == '%' &&
          (i + 2 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i + 1])) ||
           !std::isdigit(static_cast<unsigned char>(text[i + 2]))))
        return false;
      i += c == '%' ? 3 : 1;
    } else if (c == '(') {
      if (!atom) return false;
      ++depth;
      ++i;
    } else if (c == ')') {
      // A negative depth is a branch closed before it was opened. One left open is caught by the
      // final test.
      if (--depth < 0) return false;
      ++i;
    } else if (bond_or_dot(c)) {
      if (!atom) return false;
      ++i;
    } else {
      return false;
    }
  }
  return atom && depth == 0;
}

std::string structure_file_hint(std::string_view content, const std::string& path) {
  if (sd_file(content))
    return path +
           " is an SD file of structures, not a descriptor table: compute descriptors from it "
           "with velkit descriptors --sdf " +
           path + " -o TABLE.csv, then import that table";
  std::vector<std::string_view> lines;
  for (std::size_t from = 0; from < content.size() && lines.size() < 50;) {
    // Splitting at either character handles all line endings; the empty piece inside "\r\n" is
    // dropped as blank and does not use up one of the 50 lines.
    std::size_t end = content.find_first_of("\r\n", from);
    if (end == std::string_view::npos) end = content.size();
    const std::string_view line = content.substr(from, end - from);
    from = end + 1;
    if (!trimmed(line).empty()) lines.push_back(line);
  }
  // The first line may be a header such as "SMILES Name".
  if (!lines.empty() && !smiles_like(first_token(lines.front()))) lines.erase(lines.begin());
  const std::size_t smiles =
      static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](std::string_view line) {
        return smiles_like(first_token(line));
      }));
  const std::string_view example = lines.empty() ? std::string_view() : lines.front();
  // Nine in ten lines must fit: of 50 lines, 45 are enough and 44 are not. The test for 0 is
  // needed for an empty file, where 0 < 0 would let the hint through.
  if (smiles == 0 || smiles * 10 < lines.size() * 9) return {};
  return path + " is a SMILES file (" + quoted_line(example) +
         "), not a descriptor table: compute descriptors from it with velkit descriptors "
         "--smiles " +
         path + " -o TABLE.csv, then import that table";
}

// Returns the first column of structures, or npos if there is none or if another column apart from
// `activity` holds numbers that serve as a descriptor.
std::size_t structure_column(const Table& table, std::size_t activity) {
  std::size_t found = std::string::npos;
  for (std::size_t j = 0; j < table.column_count(); ++j) {
    if (j == activity) continue;
    std::size_t filled = 0, smiles = 0, numbers = 0;
    bool any_structural = false;
    for (std::size_t i = 0; i < table.row_count(); ++i) {
      const std::string_view cell = trimmed(table.cell(i, j));
      if (cell.empty()) continue;
      ++filled;
      // Numbers are tried before SMILES. A semicolon as separator leaves the comma free to be a
      // decimal mark, so "1,68" counts as a number there.
      if (cell_number(cell, table.separator == ';')) {
        ++numbers;
      } else if (smiles_like(cell)) {
        ++smiles;
        any_structural = any_structural || structural(cell);
      }
    }
    // A column of numbers is a descriptor, unless it only counts the rows.
    if (numbers > 0 && !counts_rows(table, j)) return std::string::npos;
    // Blank cells are left out of the share: with 10 filled cells, 9 must read as SMILES, and at
    // least one must be structural.
    if (found == std::string::npos && filled > 0 && any_structural && smiles * 10 >= filled * 9)
      found = j;
  }
  return found;
}

// `column` must be a real index, not the npos structure_column may return, since it is used to
// index the header. The first filled cell serves as the example; if there is none, that part is
// left out.
std::string structure_table_hint(const Table& table, std::size_t column, const std::string& path) {
  std::string example;
  for (std::size_t i = 0; i < table.row_count() && example.empty(); ++i)
    if (!trimmed(table.cell(i, column)).empty())
      example = ", line " + std::to_string(table.row_lines[i]) + ": " +
                quoted_line(table.cell(i, column));
  // An unnamed column is called by its 1-based position: index 2 becomes "column 3".
  const std::string name =
      table.header[column].empty() ? "column " + std::to_string(column + 1) : table.header[column];
  return path + " holds structures (" + name + example +
         ") and no descriptor: compute descriptors from it with velkit descriptors --smiles " +
         path + " -o TABLE.csv, then import that table";
}

}  // namespace velkit
