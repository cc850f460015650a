#include "import/import_summary.h"

namespace velkit {

namespace {

std::string separator_text(char separator) {
  if (separator == '\t') return "tab";
  return std::string(1, separator);
}

std::string padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

void print_columns(std::ostream& out, const ImportRecord& record) {
  out << "columns: " << record.columns_read << " read; not descriptors:";
  for (const ColumnRecord& other : record.other_columns)
    out << " " << other.name << " (" << other.reason << ")";
  if (record.id_column.empty()) out << "; no id column, compounds are known by row number";
  out << "\n";
  const std::size_t dropped = record.dropped_descriptors.size();
  out << "descriptors: " << record.descriptors_read << " read, "
      << record.descriptors_read - dropped << " kept, " << dropped << " dropped\n";
  for (const ColumnRecord& column : record.dropped_descriptors)
    out << "  " << padded(column.name, 24) << " column " << column.column << ": " << column.reason
        << "\n";
}

void print_compounds(std::ostream& out, const ImportRecord& record) {
  const std::size_t dropped = record.dropped_compounds.size();
  out << "compounds: " << record.compounds_read << " read, " << record.compounds_read - dropped
      << " kept, " << dropped << " dropped\n";
  for (const CompoundRecord& compound : record.dropped_compounds)
    out << "  " << padded(compound.id, 24) << " line " << compound.line << ": " << compound.reason
        << "\n";
  if (!record.repeated_ids.empty()) {
    out << "ids held by more than one compound:";
    for (const std::string& id : record.repeated_ids) out << " " << id;
    out << "\n";
  }
}

}  // namespace

void print_import_summary(std::ostream& out, const ImportRecord& record,
                          const std::string& failure) {
  out << "table: " << record.table_path << " (separator " << separator_text(record.separator)
      << ")\n";
  if (record.columns_read == 0) return;
  out << "activity: " << record.activity_column
      << (record.id_column.empty() ? "" : "; id: " + record.id_column) << "\n";
  print_columns(out, record);
  print_compounds(out, record);
  if (!record.renamed.empty()) {
    out << "renamed for velkor:\n";
    for (const Rename& rename : record.renamed)
      out << "  \"" << rename.from << "\" -> " << rename.to << "\n";
  }
  if (!failure.empty()) return;
  if (record.split == "none")
    out << "no split: all " << record.training_compounds << " compounds are training compounds\n";
  else
    out << "split (" << record.split
        << (record.seed ? ", seed " + std::to_string(*record.seed) : std::string())
        << "): " << record.training_compounds << " training, " << record.test_compounds
        << " test\n";
  out << "written: " << record.training_compounds << " compounds x " << record.descriptors.size()
      << " descriptors:";
  for (const std::string& file : record.files_written) out << " " << file;
  out << "\n";
  for (const std::string& file : record.files_removed)
    out << "removed: " << file << " (the test set of an earlier import; this one has no split)\n";
}

nlohmann::ordered_json import_summary_json(const ImportRecord& record, const std::string& failure) {
  using json = nlohmann::ordered_json;
  json columns = json::array(), descriptors = json::array(), compounds = json::array();
  for (const ColumnRecord& other : record.other_columns)
    columns.push_back({{"column", other.column}, {"name", other.name}, {"role", other.reason}});
  for (const ColumnRecord& column : record.dropped_descriptors)
    descriptors.push_back(
        {{"column", column.column}, {"name", column.name}, {"reason", column.reason}});
  for (const CompoundRecord& compound : record.dropped_compounds)
    compounds.push_back(
        {{"id", compound.id}, {"line", compound.line}, {"reason", compound.reason}});
  json renamed = json::array();
  for (const Rename& rename : record.renamed)
    renamed.push_back({{"from", rename.from}, {"to", rename.to}});
  json summary = {
      {"table", record.table_path},
      {"separator", std::string(1, record.separator)},
      {"columns", {{"read", record.columns_read}, {"not_descriptors", columns}}},
      {"activity_column", record.activity_column},
      {"id_column", record.id_column.empty() ? json(nullptr) : json(record.id_column)},
      {"descriptors",
       {{"read", record.descriptors_read}, {"kept", record.descriptors}, {"dropped", descriptors}}},
      {"compounds",
       {{"read", record.compounds_read},
        {"kept", record.compounds_read - record.dropped_compounds.size()},
        {"dropped", compounds},
        {"repeated_ids", record.repeated_ids}}},
      {"renamed", renamed},
      {"split",
       {{"method", record.split},
        {"training", record.training_compounds},
        {"test", record.test_compounds},
        {"seed", record.seed ? json(*record.seed) : json(nullptr)}}},
      {"files", record.files_written},
      {"files_removed", record.files_removed},
      {"status", failure.empty() ? 0 : 1},
      {"failure", failure.empty() ? json(nullptr) : json(failure)},
  };
  return summary;
}

}  // namespace velkit
