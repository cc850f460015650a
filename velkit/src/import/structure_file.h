// Telling a structure file from a descriptor table: a SMILES list or an SD file given to import
// is named as what it is, with the command that computes descriptors from it.
#pragma once

#include <string>
#include <string_view>

#include "import/table_reader.h"

namespace velkit {

// Whether `text` is written as a SMILES string: atoms of the organic subset or in brackets, bonds,
// branches, ring closures and dots, and at least one atom. Names such as "phenol", "aspirin" or
// "CHEMBL25" are not; short formulas such as "CO" are, so callers look at a whole column.
bool smiles_like(std::string_view text);

// When `content` (a file that has no separator in its first line) is a SMILES list (a SMILES,
// then optionally blanks and a name, on each line) or an SD file, why it is not a descriptor
// table and what to run instead; otherwise an empty string.
std::string structure_file_hint(std::string_view content, const std::string& path);

// The 0-based column of `table` whose filled cells are almost all SMILES-like, when no column
// but `activity` (npos: none) holds a number: the table is a list of structures, not of
// descriptors. npos otherwise.
std::size_t structure_column(const Table& table, std::size_t activity);

// The message for a table of structures without descriptors, its SMILES in `column`.
std::string structure_table_hint(const Table& table, std::size_t column, const std::string& path);

}  // namespace velkit
