/*
 * Decides what each table column is for: activity, id, left out, or descriptor. Choices given by
 * the user are resolved first, by header or number, and claim their columns; the automatic rules
 * for a pandas index, a "No." counter and an id column then look only at columns nobody has
 * claimed. One role text per column carries the state through these steps, and a column whose text
 * is still empty at the end is a descriptor.
 */
#include "import/column_selection.h"

#include <algorithm>
#include <cctype>

#include "common/text_fields.h"
#include "import/missing_values.h"

namespace velkit {

namespace {

std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string header_list(const Table& table) {
  std::string list;
  for (std::size_t j = 0; j < table.column_count() && j < 8; ++j)
    list += (j ? ", " : "") + table.header[j];
  if (table.column_count() > 8) list += ", ...";
  return list;
}

// Empty cells do not count against the column, so one with no entries at all passes as numbers and
// is not taken for ids by its content.
bool all_numbers(const Table& table, std::size_t column) {
  for (std::size_t i = 0; i < table.row_count(); ++i) {
    const std::string_view cell = table.cell(i, column);
    if (!cell.empty() && !cell_number(cell, false)) return false;
  }
  return true;
}

bool usable_as_id(const Table& table, std::size_t column) {
  return usual_id_header(table.header[column]) || !all_numbers(table, column);
}

// pandas' to_csv writes its index first under an empty header; read back and written again, the
// header becomes "Unnamed: 0".
bool pandas_index(const Table& table) {
  // With a single column there would be nothing left beside the index.
  if (table.column_count() < 2) return false;
  const std::string_view header = trimmed(table.header[0]);
  return (header.empty() || header == "Unnamed: 0") && counts_rows(table, 0);
}

}  // namespace

bool usual_id_header(const std::string& header) {
  static const char* const names[] = {
      "name",     "names",       "id",     "smiles",        "molecule", "mol",    "title",
      "compound", "compound_id", "mol_id", "molecule_name", "cas",      "cas_rn", "inchikey"};
  const std::string lower = lower_case(header);
  return std::any_of(std::begin(names), std::end(names),
                     [&lower](const char* name) { return lower == name; });
}

bool counts_rows(const Table& table, std::size_t column) {
  if (table.row_count() == 0) return false;
  unsigned long long previous = 0;
  for (std::size_t i = 0; i < table.row_count(); ++i) {
    const std::string_view cell = trimmed(table.cell(i, column));
    // Eighteen digits fit an unsigned 64-bit number, so std::stoull below cannot overflow.
    if (cell.empty() || cell.size() > 18 || !std::all_of(cell.begin(), cell.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c));
        }))
      return false;
    const unsigned long long value = std::stoull(std::string(cell));
    // The first row has nothing to compare with and may hold 0. Equal neighbours fail, so 1, 2, 2
    // is not a counter.
    if (i > 0 && value <= previous) return false;
    previous = value;
  }
  return true;
}

std::optional<std::size_t> find_column(const Table& table, const std::string& choice,
                                       const std::string& option, std::string& error) {
  // Exact headers are tried before case-blind ones, and both before numbers: a column headed "3"
  // wins over the third column when the choice is "3".
  std::vector<std::size_t> exact;
  for (std::size_t j = 0; j < table.column_count(); ++j)
    if (table.header[j] == choice) exact.push_back(j);
  if (exact.size() == 1) return exact.front();
  if (exact.size() > 1) {
    // A repeated column would otherwise be kept as a descriptor beside itself.
    error = option + " " + choice + ": " + std::to_string(exact.size()) +
            " columns have that name (columns";
    for (std::size_t k = 0; k < exact.size(); ++k)
      error += (k == 0                  ? " "
                : k + 1 == exact.size() ? " and "
                                        : ", ") +
               std::to_string(exact[k] + 1);
    error += "); remove the repeated column or choose one by its number";
    return std::nullopt;
  }
  std::optional<std::size_t> by_case;
  for (std::size_t j = 0; j < table.column_count(); ++j) {
    if (lower_case(table.header[j]) != lower_case(choice)) continue;
    // Two matches that differ only in case are refused, since nothing tells which was meant; an
    // exact spelling would have returned above.
    if (by_case) {
      error = option + " " + choice + ": several columns have that name but for the case";
      return std::nullopt;
    }
    by_case = j;
  }
  if (by_case) return by_case;
  if (!choice.empty() && std::all_of(choice.begin(), choice.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      })) {
    // More than 9 digits become 0, which the range test rejects like a typed 0, and std::stoul
    // never sees a number too large for 32 bits.
    const std::size_t number = choice.size() > 9 ? 0 : std::stoul(choice);
    if (number >= 1 && number <= table.column_count()) return number - 1;
    error = option + " " + choice + ": the table has " + std::to_string(table.column_count()) +
            " columns";
    return std::nullopt;
  }
  error = option + " " + choice + ": no such column in the header (" + header_list(table) + ")";
  return std::nullopt;
}

std::optional<ColumnRoles> choose_columns(const Table& table, const std::string& activity_choice,
                                          const std::optional<std::string>& id_choice,
                                          const std::vector<std::string>& drop_choices,
                                          std::string& error) {
  ColumnRoles roles;
  // An empty text means that no rule has claimed the column yet; every later step tests this
  // before it takes one.
  std::vector<std::string> role_of(table.column_count());
  const auto activity = find_column(table, activity_choice, "--activity", error);
  if (!activity) return std::nullopt;
  roles.activity = *activity;
  role_of[*activity] = "activity";
  for (const std::string& choice : drop_choices) {
    const auto column = find_column(table, choice, "--drop", error);
    if (!column) return std::nullopt;
    // The activity is resolved before the drops, so a drop choice that reaches the same column by
    // another spelling or by number is caught here.
    if (*column == roles.activity) {
      error = "--drop " + choice + ": that is the activity column";
      return std::nullopt;
    }
    role_of[*column] = "dropped (--drop)";
  }
  if (id_choice) {
    roles.id = find_column(table, *id_choice, "--id", error);
    if (!roles.id) return std::nullopt;
    // Runs after the drops, so an id column that is also dropped is an error and not a silent win
    // for either option.
    if (!role_of[*roles.id].empty()) {
      error = "--id " + *id_choice + ": that column is the " + role_of[*roles.id] + " column";
      return std::nullopt;
    }
  }
  // Column 0 exists, because finding the activity proved that the table has a column.
  const bool index_first =
      role_of[0].empty() && (!roles.id || *roles.id != 0) && pandas_index(table);
  if (index_first) role_of[0] = "row index 0, 1, 2, ... (pandas), left out";
  if (!id_choice) {
    // Under headers "", "No.", "Name" over counters and names, the index moves `first` to 1, the
    // "No." test marks that column and moves it to 2, and "Name" becomes the id.
    std::size_t first = index_first ? 1 : 0;
    if (table.column_count() > first + 1 && lower_case(table.header[first]) == "no." &&
        role_of[first].empty() && role_of[first + 1].empty() && usable_as_id(table, first + 1)) {
      role_of[first] = "row number";
      ++first;
    }
    // When this fails the id stays unset and compounds go by row number; no later column is tried.
    if (role_of[first].empty() && usable_as_id(table, first)) roles.id = first;
  }
  if (roles.id) role_of[*roles.id] = "id";
  // Each column lands in exactly one of the two lists, both in table order.
  for (std::size_t j = 0; j < table.column_count(); ++j) {
    if (role_of[j].empty())
      roles.descriptors.push_back(j);
    else
      roles.others.push_back({j, role_of[j]});
  }
  return roles;
}

}  // namespace velkit
