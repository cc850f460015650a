// predict's compounds from structures: a SMILES file, a table with a SMILES column or an SD file,
// the model's descriptors computed as velkit descriptors computes them (only the families that
// hold them), standardised as the model's training set was.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "predict/compound_source.h"
#include "predict/model_file.h"

namespace velkit {

struct StructureSourceOptions {
  std::string smiles;                   // a SMILES file or a table with a SMILES column
  std::string sdf;                      // or an SD file
  std::optional<std::string> id;        // the table's id column or the SD id property
  std::optional<std::string> activity;  // the observed activities: a column or SD property
  unsigned jobs = 0;                    // 0: every core
};

// Computes every compound's descriptors at once and hands them over in input order; a structure
// RDKit cannot read comes with its reason as the row's problem. Null when the file cannot be
// read or a model descriptor is none velkit descriptors computes, with the reason in `error`.
// `warnings` gets what the user should know: a model file that does not say its descriptors came
// from velkit descriptors, another RDKit version.
std::unique_ptr<CompoundSource> open_structure_source(const StructureSourceOptions& options,
                                                      const PredictionModel& model,
                                                      std::vector<std::string>* warnings,
                                                      std::string& error);

}  // namespace velkit
