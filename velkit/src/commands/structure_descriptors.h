// velkit descriptors --smiles FILE | --sdf FILE: RDKit's descriptors of a structure file, as a
// CSV table or, with activities, a velkor data set. The options are registered with the logs
// mode of velkit descriptors (descriptors_command.cpp), which hands them over here.
#pragma once

#include <string>
#include <vector>

#include "common/dataset_writer.h"

namespace velkit {

struct StructureCommandOptions {
  std::string smiles;         // a SMILES file or a table with a SMILES column
  std::string sdf;            // or an SD file
  std::string smiles_column;  // the table's SMILES column
  std::string id;             // the table's id column or the SD id property
  std::string activity;       // the activity column or SD property, or of --activities
  std::string activities;     // an activity table joined by id
  std::string activities_id = "1";
  std::vector<std::string> sets;
  bool no_standardise = false;
  unsigned jobs = 0;  // 0: every core
  std::string output;
  std::string strategy;
  velkor::Parameters block = example_parameters();
};

// Runs the command: 0 when a table was written, 1 when nothing usable remains or a file cannot
// be read or written, 2 for a usage error.
int run_structure_descriptors(const StructureCommandOptions& options);

}  // namespace velkit
