#include "predict/structure_source.h"

#include <cmath>
#include <map>
#include <thread>

#include "common/descriptor_source.h"
#include "structures/molecule_preparation.h"
#include "structures/structure_input.h"
#include "structures/structure_table.h"

namespace velkit {

namespace {

class StructureSource : public CompoundSource {
 public:
  StructureSource(std::vector<CompoundRow> rows, std::string description, const char* place)
      : rows_(std::move(rows)), description_(std::move(description)), place_(place) {}
  bool next(CompoundRow& row) override {
    if (next_ == rows_.size()) return false;
    row = std::move(rows_[next_++]);
    return true;
  }
  const std::string& error() const override { return error_; }
  std::string description() const override { return description_; }
  const char* place() const override { return place_; }

 private:
  std::vector<CompoundRow> rows_;
  std::size_t next_ = 0;
  std::string description_;
  std::string error_;
  const char* place_;
};

}  // namespace

std::unique_ptr<CompoundSource> open_structure_source(const StructureSourceOptions& options,
                                                      const PredictionModel& model,
                                                      std::vector<std::string>* warnings,
                                                      std::string& error) {
  const ModelProvenance& from = model.provenance;
  const std::string path = options.smiles.empty() ? options.sdf : options.smiles;
  if (from.calculator.value_or("") != kVelkitCalculator) {
    warnings->push_back(
        "the model file does not say its descriptors were computed by velkit descriptors; they "
        "are computed here with RDKit " +
        rdkit_version() + ", standardised (largest fragment, neutralised)");
  } else if (from.rdkit_version.value_or("") != rdkit_version()) {
    warnings->push_back("the model's descriptors were computed with RDKit " +
                        from.rdkit_version.value_or("(unknown)") + ", these with RDKit " +
                        rdkit_version() + ": values may differ");
  }
  StructureRunOptions run;
  run.standardise = from.standardising.value_or("") != "none";
  run.jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  if (!parse_family_names({"all"}, &run.families, error)) return nullptr;
  for (const ModelDescriptor& descriptor : model.descriptors)
    run.only.push_back(descriptor.source_name.empty() ? descriptor.name : descriptor.source_name);

  StructureInput input;
  std::vector<std::string> notes;
  bool read = false;
  if (!options.smiles.empty()) {
    SmilesInputOptions smiles;
    smiles.id_column = options.id.value_or("");
    smiles.activity_column = options.activity.value_or("");
    read = read_smiles_input(options.smiles, smiles, &input, error);
  } else {
    SdInputOptions sd;
    sd.id_property = options.id.value_or("");
    sd.activity_property = options.activity.value_or("");
    read = read_sd_input(options.sdf, sd, &input, &notes, error);
  }
  if (!read) return nullptr;
  for (const std::string& note : notes) warnings->push_back(note);
  StructureTable table;
  if (!compute_structure_table(input, run, nullptr, &table, error)) {
    error += " (the model's descriptors are not all velkit descriptors')";
    return nullptr;
  }

  std::map<std::size_t, const StructureRow*> row_at;
  for (const StructureRow& row : table.rows) row_at[row.where] = &row;
  std::map<std::size_t, std::string> skipped_at;
  for (const RecordNote& note : table.skipped) skipped_at[note.where] = note.text;
  std::vector<CompoundRow> rows;
  for (const StructureRecord& record : input.records) {
    CompoundRow row;
    row.id = record.id;
    row.line = record.where;
    row.observed = record.activity;
    if (const auto found = row_at.find(record.where); found != row_at.end()) {
      row.descriptors = found->second->values;
      row.smiles = found->second->smiles;
      for (std::size_t j = 0; j < row.descriptors.size() && row.problem.empty(); ++j)
        if (!std::isfinite(row.descriptors[j]))
          row.problem = "RDKit gives no number for " + table.names[j];
    } else {
      row.problem =
          skipped_at.count(record.where) ? skipped_at[record.where] : std::string("no descriptors");
    }
    rows.push_back(std::move(row));
  }
  const std::string description =
      input.layout + " " + path + " (descriptors by velkit descriptors, RDKit " + rdkit_version() +
      (run.standardise ? ", largest fragment, neutralised)" : ", not standardised)");
  return std::make_unique<StructureSource>(std::move(rows), description,
                                           input.where_word == "record" ? "record" : "line");
}

}  // namespace velkit
