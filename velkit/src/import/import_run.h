// velkit import as a callable run: a descriptor table in, a velkor data set (with an optional
// test set) and the list of compounds out, with a record of everything kept and dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/dataset_writer.h"
#include "import/activity_column.h"
#include "import/column_cleaning.h"
#include "import/missing_values.h"
#include "import/split.h"

namespace velkit {

struct ImportOptions {
  std::string table_path;
  std::string output_path;  // the training (or whole) data set, OUT.txt
  char separator = 0;       // 0: detected from the header line
  std::string activity_column;
  std::optional<std::string> id_column;
  std::vector<std::string> drop_columns;
  // The column of the compounds' SMILES, kept in the compound list and used by the scaffold
  // split; none given: a column headed SMILES in any case, when there is one.
  std::optional<std::string> smiles_column;
  QualifiedPolicy qualified = QualifiedPolicy::drop;
  MissingPolicy missing = MissingPolicy::drop_descriptors;
  double max_missing = 0.0;  // for MissingPolicy::max_fraction
  std::optional<velkor::Parameters> block;
  std::optional<double> test_fraction;
  std::optional<std::string> test_ids_path;
  SplitMethod split = SplitMethod::kennard_stone;
  std::uint64_t seed = 0;  // for SplitMethod::random
  // The JSON summary the command writes afterwards; checked here with the other outputs.
  std::string json_path;
  // A descriptor whose most common value all but fewer than this many training compounds share
  // is dropped (0: none is).
  std::size_t min_minority = 3;
  bool keep_dependent = false;  // keep descriptors that are exact combinations of earlier ones
};

struct ColumnRecord {
  std::size_t column;  // 1-based, as in the table
  std::string name;    // as in the header
  std::string reason;  // a dropped descriptor's reason, or a non-descriptor column's role
};

struct CompoundRecord {
  std::string id;
  std::size_t line;  // the table line the compound's row starts on
  std::string reason;
};

// An activity given with a relation ("<5.48"), dropped or read as its number.
struct QualifiedRecord {
  std::string id;
  std::size_t line;
  std::string text;
  double value;
};

struct ImportRecord {
  std::string table_path;
  char separator = ',';
  std::size_t columns_read = 0, compounds_read = 0, descriptors_read = 0;
  std::string id_column;  // header of the id column, empty: compounds known by row number
  std::string activity_column;
  std::vector<ColumnRecord> other_columns;  // columns that are not descriptors
  // False when the run stopped before compounds and descriptors were sorted out (an activity
  // column without numbers): the counts of kept and dropped then mean nothing.
  bool sorted_out = false;
  std::vector<ColumnRecord> dropped_descriptors;
  std::vector<CompoundRecord> dropped_compounds;  // qualified activities dropped among them
  QualifiedPolicy qualified_policy = QualifiedPolicy::drop;
  std::vector<QualifiedRecord> qualified;  // every activity with a relation, in table order
  std::vector<Rename> renamed;
  std::vector<std::string> repeated_ids;  // ids held by more than one kept compound
  std::vector<std::string> descriptors;   // the written names, in column order
  std::size_t training_compounds = 0, test_compounds = 0;
  std::string split;  // "none", "kennard-stone", "activity", "random", "scaffold", "test ids"
  std::optional<std::uint64_t> seed;
  std::string smiles_column;  // header of the structure column, empty: none
  std::size_t scaffold_groups = 0, test_scaffold_groups = 0;  // of a scaffold split
  std::vector<std::string> unreadable_smiles;  // ids whose SMILES the scaffold split cannot read
  std::vector<std::string> files_written;
  std::vector<std::string> files_removed;  // an earlier import's test set, when this has none
};

// The test set beside OUT.txt: OUT.test.txt (its compound ids go to compound_ids_path_for).
std::string test_set_path(const std::string& output_path);

// Runs the import. True when a usable data set was written; otherwise false, with `error` saying
// why not (an unreadable table, a column not found, fewer than 3 compounds or no descriptor
// left, ...). `record` holds what was read and dropped either way.
bool run_import(const ImportOptions& options, ImportRecord& record, std::string& error);

}  // namespace velkit
