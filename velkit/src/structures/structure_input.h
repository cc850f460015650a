// Reading structure files: a SMILES file ("SMILES id" per line), a CSV or TSV table with a SMILES
// column, or an SD file; any of them gzip-compressed. The records come back as text with where
// they came from, not yet parsed: parsing and its errors belong to molecule_preparation.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velkit {

struct StructureRecord {
  std::string id;                  // the compound's id; never empty (the line or record number)
  std::string text;                // a SMILES, or an SD record's molblock
  bool molblock = false;           // true for an SD record
  std::size_t where = 0;           // the line (SMILES, table) or record number (SD) from 1
  std::optional<double> activity;  // from --activity, when given and a number
  std::string activity_text;       // the activity cell or property as read (empty: none)
};

struct StructureInput {
  std::vector<StructureRecord> records;  // in file order
  std::string where_word;                // "line" or "record", for messages
  std::string layout;                    // "SMILES file", "table (separator ,)", "SD file"
};

// The whole content of a file, gunzipped when it is gzip-compressed (told by its first bytes,
// not its name). False with the reason naming the file.
bool read_possibly_gzipped(const std::string& path, std::string* content, std::string& error);

struct SmilesInputOptions {
  std::string smiles_column;    // empty: a column named SMILES in any case, when there is a header
  std::string id_column;        // empty: a usual name column, else the line number
  std::string activity_column;  // empty: no activity read from the file
};

// A SMILES file or a table. A first line whose fields (split at tab, comma or semicolon) include
// the SMILES column's name, or when --smiles-column is given, makes it a table with a header;
// otherwise every non-empty line is "SMILES [id ...]" split at blanks, and the id is the second
// field (the line number when there is none). Lines starting with '#' are comments in a SMILES
// file. False with the reason when the file or a column cannot be used.
bool read_smiles_input(const std::string& path, const SmilesInputOptions& options,
                       StructureInput* input, std::string& error);

struct SdInputOptions {
  std::string id_property;        // empty: the title line (the record number when it is blank)
  std::string activity_property;  // empty: no activity
};

// An SD file: records end at "$$$$"; the molblock runs to "M  END", then "> <NAME>" data items.
// A record that lacks the id property keeps its record number as id and is noted in `notes`.
bool read_sd_input(const std::string& path, const SdInputOptions& options, StructureInput* input,
                   std::vector<std::string>* notes, std::string& error);

// A number as a table cell or SD property holds it (blanks around it allowed), or nullopt.
std::optional<double> parse_number(const std::string& text);

}  // namespace velkit
