// The descriptor table of a structure file: every record parsed, standardised and computed on
// `jobs` threads, the rows in input order whatever the number of threads, with the records that
// were skipped, changed or duplicated.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "structures/descriptor_families.h"
#include "structures/structure_input.h"

namespace velkit {

struct StructureRow {
  std::string id;
  std::size_t where = 0;           // line or record number
  std::string smiles;              // canonical SMILES of the molecule computed on
  std::vector<double> values;      // in StructureTable::names order
  std::optional<double> activity;  // from the record, when read
  std::string activity_text;
};

struct RecordNote {
  std::string id;
  std::size_t where = 0;
  std::string text;
};

struct StructureTable {
  std::vector<std::string> names;
  std::vector<StructureRow> rows;      // in input order
  std::vector<RecordNote> skipped;     // RDKit's reason, or the descriptor failure
  std::vector<RecordNote> changed;     // what standardising did
  std::vector<RecordNote> duplicates;  // "same structure as ID (line N)"
};

struct StructureRunOptions {
  std::vector<DescriptorFamily> families;
  std::vector<std::string> only;  // compute only these descriptors (empty: all of the families)
  bool standardise = true;
  unsigned jobs = 1;
};

// Called from the calling thread after each batch: records done, records in all.
using ProgressCallback = std::function<void(std::size_t done, std::size_t total)>;

// False with the reason when the calculator cannot be set up (the fragment definitions are
// missing, a descriptor of `only` no family holds).
bool compute_structure_table(const StructureInput& input, const StructureRunOptions& options,
                             const ProgressCallback& progress, StructureTable* table,
                             std::string& error);

}  // namespace velkit
