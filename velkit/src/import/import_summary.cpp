/*
 * Renders the outcome of an import twice from one record: as text on a stream and as an ordered
 * JSON object. Both renderings only read the record and take a failure message, where an empty
 * string means success. The text goes from the table to its columns, descriptors, compounds, split
 * and files, and stops at the point where the run stopped, so later parts are never printed from
 * unset counts. The JSON has no such stops and carries the same keys after a failure as after a
 * success.
 */
#include "import/import_summary.h"

namespace velkit {

namespace {

// A raw tab would look like blank space inside the parentheses, so it is spelled out.
std::string separator_text(char separator) {
  if (separator == '\t') return "tab";
  return std::string(1, separator);
}

// Text at or over the width comes back whole, never cut: a 30-character name at width 24 just
// pushes the rest of its line right. Testing the size first also keeps the unsigned subtraction
// from wrapping.
std::string padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// A column with a blank header is shown by its position, such as "column 3".
std::string column_name(const ColumnRecord& column) {
  return column.name.empty() ? "column " + std::to_string(column.column) : column.name;
}

void print_columns(std::ostream& out, const ImportRecord& record) {
  out << "columns: " << record.columns_read << " read; not descriptors:";
  for (const ColumnRecord& other : record.other_columns)
    out << " " << column_name(other) << " (" << other.reason << ")";
  if (record.id_column.empty()) out << "; no id column, compounds are known by row number";
  out << "\n";
}

void print_descriptors(std::ostream& out, const ImportRecord& record) {
  // Kept is not stored but derived: 200 read with 15 dropped prints 185 kept. This needs at most
  // one entry per descriptor in the dropped list, as the subtraction is unsigned and would wrap
  // below zero.
  const std::size_t dropped = record.dropped_descriptors.size();
  out << "descriptors: " << record.descriptors_read << " read, "
      << record.descriptors_read - dropped << " kept, " << dropped << " dropped\n";
  for (const ColumnRecord& column : record.dropped_descriptors)
    out << "  " << padded(column.name, 24) << " column " << column.column << ": " << column.reason
        << "\n";
}

// The start of the reason text is the only mark of a qualified drop, so whatever fills
// dropped_compounds must keep this wording. With another prefix the compound would move from the
// qualified list to the general one.
bool qualified_drop(const CompoundRecord& compound) {
  return compound.reason.starts_with("qualified activity");
}

// Activities with a relation are a curation decision, not missing values: they are counted and
// listed on their own.
void print_qualified(std::ostream& out, const ImportRecord& record) {
  if (record.qualified.empty()) return;
  const std::size_t count = record.qualified.size();
  const std::string activities = count == 1 ? " activity" : " activities";
  if (record.qualified_policy == QualifiedPolicy::drop) {
    // The count comes from the qualified list but the lines below come from the dropped compounds,
    // so the two agree only while each qualified activity has its own dropped entry.
    out << "qualified activities: " << count << (count == 1 ? " compound" : " compounds")
        << " dropped (--qualified value keeps their numbers)\n";
    for (const CompoundRecord& compound : record.dropped_compounds)
      if (qualified_drop(compound))
        out << "  " << padded(compound.id, 24) << " line " << compound.line << ": "
            << compound.reason << "\n";
    return;
  }
  out << "warning: " << count << " qualified" << activities
      << " read as their numbers (--qualified value):\n";
  for (const QualifiedRecord& qualified : record.qualified)
    out << "  " << padded(qualified.id, 24) << " line " << qualified.line << ": '" << qualified.text
        << "' read as " << format_value(qualified.value) << "\n";
}

void print_compounds(std::ostream& out, const ImportRecord& record) {
  // The total includes qualified drops, though their lines are left to print_qualified. With 50
  // read and 6 dropped, 2 of them qualified, this prints 44 kept and 6 dropped, then 4 lines here
  // and 2 there.
  const std::size_t dropped = record.dropped_compounds.size();
  out << "compounds: " << record.compounds_read << " read, " << record.compounds_read - dropped
      << " kept, " << dropped << " dropped\n";
  for (const CompoundRecord& compound : record.dropped_compounds)
    if (!qualified_drop(compound))
      out << "  " << padded(compound.id, 24) << " line " << compound.line << ": " << compound.reason
          << "\n";
  print_qualified(out, record);
  if (!record.repeated_ids.empty()) {
    out << "ids held by more than one compound:";
    for (const std::string& id : record.repeated_ids) out << " " << id;
    out << "\n";
  }
}

}  // namespace

void print_import_summary(std::ostream& out, const ImportRecord& record,
                          const std::string& failure) {
  // A table that could not be read (or is no descriptor table) has no separator to show.
  if (record.columns_read == 0) {
    out << "table: " << record.table_path << "\n";
    return;
  }
  out << "table: " << record.table_path << " (separator " << separator_text(record.separator)
      << ")\n";
  out << "activity: " << record.activity_column
      << (record.id_column.empty() ? "" : "; id: " + record.id_column) << "\n";
  print_columns(out, record);
  // Before the sorting, read minus dropped would present everything as kept although nothing had
  // been decided.
  if (!record.sorted_out) return;
  print_descriptors(out, record);
  print_compounds(out, record);
  if (!record.renamed.empty()) {
    out << "renamed for velkor:\n";
    for (const Rename& rename : record.renamed)
      out << "  \"" << rename.from << "\" -> " << rename.to << "\n";
  }
  // The reasons for drops are already out by now, which helps explain a failure such as too few
  // compounds. The failure text itself is not printed here; it only ends the report.
  if (!failure.empty()) return;
  // Every method but "none" shares one line, for example "split (random, seed 7): 80 training, 20
  // test". The seed is tested for presence, not value, so a seed of 0 is still shown.
  if (record.split == "none")
    out << "no split: all " << record.training_compounds << " compounds are training compounds\n";
  else
    out << "split (" << record.split
        << (record.seed ? ", seed " + std::to_string(*record.seed) : std::string())
        << "): " << record.training_compounds << " training, " << record.test_compounds << " test"
        << (record.split == "scaffold"
                ? " (" + std::to_string(record.test_scaffold_groups) + " of " +
                      std::to_string(record.scaffold_groups) + " Bemis-Murcko scaffold groups)"
                : std::string())
        << "\n";
  if (!record.unreadable_smiles.empty()) {
    out << "  SMILES RDKit cannot read, each its own scaffold group:";
    for (const std::string& id : record.unreadable_smiles) out << " " << id;
    out << "\n";
  }
  // The descriptor count here is the number of written names, while print_descriptors subtracts;
  // they match only if written and dropped descriptors together make up those read.
  out << "written: " << record.training_compounds << " compounds x " << record.descriptors.size()
      << " descriptors:";
  for (const std::string& file : record.files_written) out << " " << file;
  out << "\n";
  // The suffix ".source.json" has 12 characters and picks the explanation. The size test must come
  // first: for a shorter name, size minus 12 would wrap and compare would throw. "OUT.source.json"
  // has 15, so the comparison starts at 3.
  for (const std::string& file : record.files_removed)
    out << "removed: " << file
        << (file.size() > 12 && file.compare(file.size() - 12, 12, ".source.json") == 0
                ? " (how an earlier import's descriptors were computed or named; this table does "
                  "not say how, and velkor reads its names as they are)\n"
                : " (the test set of an earlier import; this one has no split)\n");
}

// Nothing is left out after a failure, so a reader has to check "status" before relying on the
// kept counts.
nlohmann::ordered_json import_summary_json(const ImportRecord& record, const std::string& failure) {
  using json = nlohmann::ordered_json;
  // Explicit arrays make an empty list come out as [], where a default-constructed json would be
  // null.
  json columns = json::array(), descriptors = json::array(), compounds = json::array();
  for (const ColumnRecord& other : record.other_columns)
    columns.push_back({{"column", other.column}, {"name", other.name}, {"role", other.reason}});
  for (const ColumnRecord& column : record.dropped_descriptors)
    descriptors.push_back(
        {{"column", column.column}, {"name", column.name}, {"reason", column.reason}});
  for (const CompoundRecord& compound : record.dropped_compounds)
    compounds.push_back(
        {{"id", compound.id}, {"line", compound.line}, {"reason", compound.reason}});
  // Filled under either policy, so the original text stays beside the number read from it.
  json qualified = json::array();
  for (const QualifiedRecord& compound : record.qualified)
    qualified.push_back({{"id", compound.id},
                         {"line", compound.line},
                         {"text", compound.text},
                         {"value", compound.value}});
  json renamed = json::array();
  for (const Rename& rename : record.renamed)
    renamed.push_back({{"from", rename.from}, {"to", rename.to}});
  // The library reads a braced list as an object only when each element is a pair starting with a
  // string; one malformed entry would turn its whole level into an array. Absent values become
  // null, which keeps a seed of 0 distinct from no seed. "kept" is a list of names for descriptors
  // but a number for compounds.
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
        {"qualified",
         {{"policy", record.qualified_policy == QualifiedPolicy::drop ? "drop" : "value"},
          {"activities", qualified}}},
        {"repeated_ids", record.repeated_ids}}},
      {"renamed", renamed},
      {"split",
       {{"method", record.split},
        {"training", record.training_compounds},
        {"test", record.test_compounds},
        {"seed", record.seed ? json(*record.seed) : json(nullptr)},
        {"scaffold_groups", record.scaffold_groups},
        {"test_scaffold_groups", record.test_scaffold_groups}}},
      {"smiles_column", record.smiles_column.empty() ? json(nullptr) : json(record.smiles_column)},
      {"files", record.files_written},
      {"files_removed", record.files_removed},
      {"status", failure.empty() ? 0 : 1},
      {"failure", failure.empty() ? json(nullptr) : json(failure)},
  };
  return summary;
}

}  // namespace velkit
