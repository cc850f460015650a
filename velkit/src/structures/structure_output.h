// Writing the descriptor table of a structure file: as a CSV table that velkit import reads, or
// joined with activities as a velkor data set with its compound list (id, set, row, SMILES).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/dataset_writer.h"
#include "common/velkor_data_set.h"
#include "structures/structure_table.h"

namespace velkit {

// The CSV table: "id", "SMILES", the activity column when `activity_name` is given (the row's
// activity as it was read), then the descriptors; a value that is not finite is an empty cell.
std::string structure_csv_text(const StructureTable& table,
                               const std::optional<std::string>& activity_name);

struct StructureDataSet {
  DataSet data;
  std::vector<std::string> ids;               // by row
  std::vector<std::string> smiles;            // by row
  std::vector<std::string> without_activity;  // "id (line N)" or "id: 'text' is not a number"
  std::vector<std::string> dropped;           // descriptor names and why, e.g. "fr_azo (constant)"
};

// The rows that have an activity (from `activities` by id when given, else the row's own), and
// the descriptors that are finite in every one of them and not constant (velkor fits an
// intercept, so a constant column cannot enter a model).
StructureDataSet structure_data_set(const StructureTable& table,
                                    const std::optional<std::map<std::string, double>>& activities,
                                    const std::string& where_word);

// OUT.compounds.tsv: "id<TAB>set<TAB>row<TAB>smiles", every compound "training" in row order.
std::string structure_compounds_text(const StructureDataSet& set);

}  // namespace velkit
