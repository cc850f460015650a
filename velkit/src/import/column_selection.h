// Choosing a table's columns by header name or 1-based number: the activity, the compound ids, the
// columns that are not descriptors.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "import/table_reader.h"

namespace velkit {

// True for the usual headers of a compound id column: name, ID, SMILES, Molecule, CAS, ... (any
// case).
bool usual_id_header(const std::string& header);

// The 0-based column that `choice` names: a header name (exactly as written, else ignoring case)
// or, when no header has that name, a 1-based column number. A message in `error` otherwise.
std::optional<std::size_t> find_column(const Table& table, const std::string& choice,
                                       const std::string& option, std::string& error);

// Whether every cell of `column` is a whole number without sign, each larger than the one before
// (0, 1, 2, ...; or 0, 3, 7, ... after rows were filtered): a row counter, not a measurement.
bool counts_rows(const Table& table, std::size_t column);

// A column that is not a descriptor and why ("id", "activity", "dropped (--drop)", "row number",
// "row index ...").
struct OtherColumn {
  std::size_t column;
  std::string role;
};

struct ColumnRoles {
  std::optional<std::size_t> id;  // none: compounds are known by their row number
  std::size_t activity = 0;
  std::vector<OtherColumn> others;       // every column that is not a descriptor, in table order
  std::vector<std::size_t> descriptors;  // the rest, in table order
};

// The roles of every column. Without `id_choice` the id is the first column when its header is a
// usual name header (name, Name, NAME, ID, SMILES, Molecule, ...) or its cells are not all
// numbers; a first column headed "No." (a calculator's row counter) is then left out and the
// column after it is taken by the same test. A first column without a header (or headed
// "Unnamed: 0") over a row counter is the row index pandas writes: it is left out whatever the
// other choices, unless one of them names it.
std::optional<ColumnRoles> choose_columns(const Table& table, const std::string& activity_choice,
                                          const std::optional<std::string>& id_choice,
                                          const std::vector<std::string>& drop_choices,
                                          std::string& error);

}  // namespace velkit
