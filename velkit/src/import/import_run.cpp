/*
 * Turns a descriptor table into a training set, an optional test set, a compound list and, when
 * needed, a record of where the descriptors came from. run_import drives the steps: check the
 * files, read the table, assign column roles, settle missing values, split, screen descriptors on
 * the training compounds, then build all texts in memory and write them together. Compounds are
 * passed around as table row indices and descriptors as positions in the role list. The record is
 * filled as the run goes on, so a failed import still carries what was found up to then.
 */
#include "import/import_run.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "common/compound_ids.h"
#include "common/descriptor_source.h"
#include "common/output_file.h"
#include "common/text_fields.h"
#include "import/column_selection.h"
#include "import/descriptor_screens.h"
#include "import/scaffold_split.h"
#include "import/structure_file.h"
#include "import/table_reader.h"

namespace velkit {

// The file check, the writing and the removal of a stale test set all take the path from here, so
// they speak of the same file.
std::string test_set_path(const std::string& output_path) {
  return data_set_stem(output_path) + ".test.txt";
}

namespace {

// Sets the failure's message; false, for a return.
bool failed(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

// The descriptor cells as numbers, column by column, NaN where a value is missing. A
// semicolon-separated table may write a decimal comma.
void read_numbers(const Table& table, const ColumnRoles& roles, DescriptorColumns& descriptors) {
  // Has to agree with read_activity_column, which ties the decimal comma to the same separator.
  const bool decimal_comma = table.separator == ';';
  const std::size_t m = table.row_count();
  const auto number_or_nan = [&](std::size_t i, std::size_t column) {
    return cell_number(table.cell(i, column), decimal_comma).value_or(NAN);
  };
  // Names and columns are added in the order of roles.descriptors, so position j here belongs to
  // table column roles.descriptors[j]. Later steps rely on this to find headers and column numbers
  // again.
  for (std::size_t column : roles.descriptors) {
    descriptors.names.push_back(table.header[column]);
    descriptors.columns.emplace_back(m);
  }
  // In blocks of rows, so the cells read lie close together in memory.
  constexpr std::size_t kBlock = 64;
  // The inner bound cuts the last block short: 130 rows run as 0 to 63, 64 to 127 and 128 to 129.
  for (std::size_t block = 0; block < m; block += kBlock)
    for (std::size_t j = 0; j < roles.descriptors.size(); ++j)
      for (std::size_t i = block; i < std::min(m, block + kBlock); ++i)
        descriptors.columns[j][i] = number_or_nan(i, roles.descriptors[j]);
}

// Ids as they go into the compound list: the id cell without surrounding blanks, tabs and line
// ends made blanks; the row number where the table has no id column or the cell is empty.
std::vector<std::string> compound_ids(const Table& table, const ColumnRoles& roles) {
  // Indexed by table row and not by kept compound, so an id can still be found for a compound that
  // was dropped.
  std::vector<std::string> ids(table.row_count());
  for (std::size_t i = 0; i < table.row_count(); ++i) {
    std::string id;
    if (roles.id) {
      const std::string_view cell = table.cell(i, *roles.id);
      const std::size_t first = cell.find_first_not_of(" \t");
      if (first != std::string_view::npos)
        id = cell.substr(first, cell.find_last_not_of(" \t") - first + 1);
      // Tabs separate the fields of the compound list and line ends its rows, so one inside an id
      // would break the list apart.
      std::replace_if(
          id.begin(), id.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    }
    // Row numbers start at 1: an empty id in the fifth data row becomes "5".
    ids[i] = id.empty() ? std::to_string(i + 1) : as_utf8(id);
  }
  return ids;
}

// One id per line, with blank lines skipped. Blanks are trimmed and the text passed through
// as_utf8 just as in compound_ids, because the two are compared as plain strings. An empty file
// gives an empty list, which is not the same as nullopt.
std::optional<std::vector<std::string>> read_id_list(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the test id list " + path;
    return std::nullopt;
  }
  std::vector<std::string> ids;
  std::string line;
  while (std::getline(in, line)) {
    // The carriage return goes first; left at the end, it would stop the trimming of the blanks
    // before it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    ids.push_back(as_utf8(line.substr(first, line.find_last_not_of(" \t") - first + 1)));
  }
  return ids;
}

// For each of the kept compounds, whether it is a test compound; nullopt with `error` when the
// test set cannot be chosen.
std::optional<std::vector<bool>> choose_test_set(
    const ImportOptions& options, const DescriptorColumns& table,
    const std::vector<double>& activities, const std::vector<std::string>& ids,
    const std::vector<std::string>& smiles, const std::vector<std::size_t>& kept_compounds,
    const std::vector<std::size_t>& kept_descriptors, ImportRecord& record, std::string& error) {
  const std::size_t m = kept_compounds.size();
  // An id list takes precedence over a fraction, so test_fraction is read only further down, where
  // the caller's condition means it is set.
  if (options.test_ids_path) {
    record.split = "test ids";
    const std::optional<std::vector<std::string>> wanted =
        read_id_list(*options.test_ids_path, error);
    if (!wanted) return std::nullopt;
    std::unordered_set<std::string> wanted_set(wanted->begin(), wanted->end());
    // Checked against all ids of the table, including dropped compounds. A listed compound that
    // was dropped is therefore no error; it just does not reach the test set.
    std::unordered_set<std::string> all_ids(ids.begin(), ids.end());
    for (const std::string& id : *wanted)
      if (!all_ids.count(id)) {
        error = *options.test_ids_path + ": the id " + id + " is not in the table";
        return std::nullopt;
      }
    std::vector<bool> test(m);
    // Compounds that share a listed id all become test compounds.
    for (std::size_t r = 0; r < m; ++r) test[r] = wanted_set.count(ids[kept_compounds[r]]) > 0;
    return test;
  }
  // The fraction applies to the kept compounds, not to the rows read, and both sides of the split
  // must end up with at least one.
  const std::size_t test_count = test_count_for(*options.test_fraction, m);
  if (test_count == 0 || test_count >= m) {
    error = "a test fraction of " + format_value(*options.test_fraction) + " of " +
            std::to_string(m) + " compounds leaves " +
            (test_count == 0 ? "no test compound" : "no training compound");
    return std::nullopt;
  }
  switch (options.split) {
    case SplitMethod::kennard_stone:
      record.split = "kennard-stone";
      // This method is given the size of the training set, where the others below take the size of
      // the test set.
      return kennard_stone_test_set(table, kept_descriptors, kept_compounds, m - test_count);
    case SplitMethod::activity: {
      record.split = "activity";
      std::vector<double> kept_activities;
      // Packed in the order of kept_compounds, since the flags this function returns are read by
      // position in that list.
      for (std::size_t i : kept_compounds) kept_activities.push_back(activities[i]);
      return activity_test_set(kept_activities, test_count);
    }
    case SplitMethod::random:
      record.split = "random";
      // The seed is recorded for the random and scaffold splits alone; run_import adds it to the
      // split line of the compound list when it is there.
      record.seed = options.seed;
      return random_test_set(m, test_count, options.seed);
    case SplitMethod::scaffold: {
      record.split = "scaffold";
      record.seed = options.seed;
      // No structure column leaves `smiles` empty, whereas a column with empty cells still gives
      // one entry per row.
      if (smiles.empty()) {
        error = "--split scaffold needs the structures: a column headed SMILES, or --smiles COLUMN";
        return std::nullopt;
      }
      std::vector<std::string> kept_smiles;
      for (std::size_t i : kept_compounds) kept_smiles.push_back(smiles[i]);
      const ScaffoldSplit split = scaffold_test_set(kept_smiles, test_count, options.seed);
      record.scaffold_groups = split.groups;
      record.test_scaffold_groups = split.test_groups;
      // These are positions among the kept compounds, so they go through kept_compounds to reach
      // the table row and its id.
      for (std::size_t r : split.unreadable)
        record.unreadable_smiles.push_back(ids[kept_compounds[r]]);
      if (split.test_groups == 0) {
        error = "--split scaffold: each of the " + std::to_string(split.groups) +
                " scaffold groups holds more than the " + std::to_string(test_count) +
                " test compounds of the fraction; choose a larger --test-fraction";
        return std::nullopt;
      }
      return split.test;
    }
  }
  return std::vector<bool>(m);
}

// `rows` and `columns` index the table, while `names` runs parallel to `columns`. The order of
// `rows` becomes the order of compounds in the file, which the compound list counts on.
DataSet data_set_of(const DescriptorColumns& table, const std::vector<double>& activities,
                    const std::vector<std::size_t>& rows, const std::vector<std::size_t>& columns,
                    const std::vector<std::string>& names) {
  const std::size_t n = columns.size();
  // Laid out compound by compound: with 3 descriptors, descriptor 1 of compound 2 lies at 2 * 3 +
  // 1 = 7.
  std::vector<double> values(rows.size() * n);
  // In blocks of rows, so the values written lie close together in memory.
  constexpr std::size_t kBlock = 64;
  for (std::size_t block = 0; block < rows.size(); block += kBlock)
    for (std::size_t c = 0; c < n; ++c)
      for (std::size_t r = block; r < std::min(rows.size(), block + kBlock); ++r)
        values[r * n + c] = table.columns[columns[c]][rows[r]];
  std::vector<double> y;
  for (std::size_t i : rows) y.push_back(activities[i]);
  DataSet data = make_data_set(names, std::move(values), std::move(y));
  return data;
}

// The compound list; with the structures (`smiles` not empty) a fourth column "smiles".
std::string compound_list_text(const std::vector<std::string>& ids,
                               const std::vector<std::string>& smiles,
                               const std::vector<std::size_t>& training,
                               const std::vector<std::size_t>& test,
                               const std::vector<double>& activities, const std::string& split) {
  std::string text = smiles.empty() ? "id\tset\trow\n" : "id\tset\trow\tsmiles\n";
  const auto structure = [&](std::size_t i) {
    return smiles.empty() ? std::string() : "\t" + smiles[i];
  };
  // Row numbers start again at 1 in each set. They match the data set files because those are
  // built from the same index lists in the same order.
  for (std::size_t r = 0; r < training.size(); ++r)
    text +=
        ids[training[r]] + "\ttraining\t" + std::to_string(r + 1) + structure(training[r]) + '\n';
  for (std::size_t r = 0; r < test.size(); ++r)
    text += ids[test[r]] + "\ttest\t" + std::to_string(r + 1) + structure(test[r]) + '\n';
  // What the list belongs to, so that validate can tell a list of another split.
  const auto activities_of = [&](const std::vector<std::size_t>& rows) {
    std::vector<double> values;
    for (std::size_t i : rows) values.push_back(activities[i]);
    return values;
  };
  text += "# split " + split + "\n";
  // Computed from the activities in file order, so the list has to be built from the very lists
  // that made the data sets.
  text += fingerprint_line("training", activities_of(training));
  if (!test.empty()) text += fingerprint_line("test", activities_of(test));
  return text;
}

// The structure column: --smiles COLUMN, else a column headed SMILES in any case (`column` stays
// nullopt when there is none). It is not a descriptor: it leaves the descriptors for the other
// columns with the role "structure". False when --smiles names no usable column.
bool take_structure_column(const Table& table, const ImportOptions& options, ColumnRoles& roles,
                           std::optional<std::size_t>& column, std::string& error) {
  column.reset();
  if (options.smiles_column) {
    column = find_column(table, *options.smiles_column, "--smiles", error);
    if (!column) return false;
  } else {
    // The search ends at the first such header; a second one keeps the role it already had.
    for (std::size_t j = 0; j < table.column_count() && !column; ++j) {
      std::string header = table.header[j];
      for (char& c : header) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (header == "smiles") column = j;
    }
    if (!column) return true;
  }
  // Reached by both ways of finding the column, so an activity column headed SMILES is refused
  // even without the option.
  if (*column == roles.activity) {
    error = "--smiles: that column is the activity column";
    return false;
  }
  const auto at = std::find(roles.descriptors.begin(), roles.descriptors.end(), *column);
  // A column already set aside, for instance as the id, keeps its role and is still used for the
  // structures.
  if (at != roles.descriptors.end()) {
    roles.descriptors.erase(at);
    OtherColumn other{*column, "structure"};
    // Inserted at its sorted place, because the other columns are kept in table order.
    roles.others.insert(std::upper_bound(roles.others.begin(), roles.others.end(), other,
                                         [](const OtherColumn& a, const OtherColumn& b) {
                                           return a.column < b.column;
                                         }),
                        other);
  }
  return true;
}

// The SMILES of every row (blanks around them removed, tabs and line ends made blanks).
std::vector<std::string> structure_cells(const Table& table, std::size_t column) {
  std::vector<std::string> smiles(table.row_count());
  for (std::size_t i = 0; i < table.row_count(); ++i) {
    std::string cell(trimmed(table.cell(i, column)));
    // The structures are the last field of the tab-separated compound list, so an inner tab or
    // line end would spoil its rows.
    std::replace_if(
        cell.begin(), cell.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    smiles[i] = as_utf8(cell);
  }
  return smiles;
}

// The files of an import, checked before the table is read: the table and the test id list
// are inputs; the data set, the test set (written, or removed when stale), the compound list and
// the JSON summary are outputs.
bool check_import_files(const ImportOptions& options, std::string& error) {
  if (!check_input_file(options.table_path, "the table", error)) return false;
  RunFiles files;
  files.add_input(options.table_path, "the table");
  if (options.test_ids_path) {
    if (!check_input_file(*options.test_ids_path, "the test id list", error)) return false;
    files.add_input(*options.test_ids_path, "the test id list");
  }
  // Which outputs a run will really write is not known yet, so the test set and the descriptor
  // source are entered in any case.
  files.add_output(options.output_path);
  files.add_output(test_set_path(options.output_path));
  files.add_output(compound_ids_path_for(options.output_path));
  files.add_output(descriptor_source_path(options.output_path));
  if (!options.json_path.empty()) files.add_output(options.json_path);
  return files.check(error);
}

// Must follow take_structure_column, or the structures would be counted among the descriptors
// read. Column numbers are stored from 1, as users give them.
void record_columns(const Table& table, const ColumnRoles& roles, ImportRecord& record) {
  record.separator = table.separator;
  record.columns_read = table.column_count();
  record.compounds_read = table.row_count();
  record.descriptors_read = roles.descriptors.size();
  record.activity_column = table.header[roles.activity];
  if (roles.id) record.id_column = table.header[*roles.id];
  for (const OtherColumn& other : roles.others)
    record.other_columns.push_back({other.column + 1, table.header[other.column], other.role});
}

// The two drop lists count differently: a compound's index is a table row, a descriptor's index is
// a position in roles.descriptors and needs one more step to reach the header.
void record_drops(const Table& table, const ColumnRoles& roles, const std::vector<std::string>& ids,
                  const std::vector<Drop>& compounds, const std::vector<Drop>& descriptors,
                  ImportRecord& record) {
  for (const Drop& drop : compounds)
    record.dropped_compounds.push_back({ids[drop.index], table.row_lines[drop.index], drop.reason});
  // The drops arrive pass by pass, such as constants over all compounds before those of the
  // training set. Sorting a copy brings them into table order for the report.
  std::vector<Drop> by_column = descriptors;
  std::stable_sort(by_column.begin(), by_column.end(),
                   [](const Drop& a, const Drop& b) { return a.index < b.index; });
  for (const Drop& drop : by_column) {
    const std::size_t column = roles.descriptors[drop.index];
    record.dropped_descriptors.push_back({column + 1, table.header[column], drop.reason});
  }
}

// A compound dropped for its activity is "activity missing" to resolve_missing; a qualified
// activity or text in the activity column says so instead.
void name_activity_drops(const ActivityColumn& activity, std::vector<Drop>& dropped) {
  // The match is on the exact words, so a changed wording in resolve_missing would let the general
  // reason through. Other reasons stay untouched, as do rows whose cell was simply empty.
  for (Drop& drop : dropped)
    if (drop.reason == "activity missing" && !activity.reasons[drop.index].empty())
      drop.reason = activity.reasons[drop.index];
}

// False when the table is one of structures, not of descriptors, with what to run instead. The
// activity column of a table of structures holds numbers, and so may its row counter; a
// descriptor table has some other column of numbers.
bool check_not_structures(const Table& table, const std::string& activity_choice,
                          const std::string& path, std::string& error) {
  // A bad activity choice is not reported here; choose_columns runs the same search next and gives
  // the message.
  std::string ignored;
  const std::size_t activity =
      find_column(table, activity_choice, "--activity", ignored).value_or(std::string::npos);
  const std::size_t smiles = structure_column(table, activity);
  if (smiles == std::string::npos) return true;
  error = structure_table_hint(table, smiles, path);
  return false;
}

std::vector<std::string> repeated_ids(const std::vector<std::string>& ids,
                                      const std::vector<std::size_t>& rows) {
  std::unordered_map<std::string, std::size_t> seen;
  std::vector<std::string> repeated;
  // Testing for exactly 2 lists an id once, at its second appearance, however many more follow.
  for (std::size_t i : rows)
    if (++seen[ids[i]] == 2) repeated.push_back(ids[i]);
  return repeated;
}

bool check_block(const velkor::Parameters& block, std::size_t descriptors, std::string& error) {
  if (static_cast<std::size_t>(block.use) > descriptors)
    return failed(error, "--size " + std::to_string(block.use) + " is more than the " +
                             std::to_string(descriptors) + " descriptors kept");
  // The heavy search needs `use` descriptors counted from `start_no`: start 5 with size 3 reaches
  // descriptor 7, so 6 kept descriptors are too few.
  if (block.algorithm == 'h' &&
      static_cast<std::size_t>(block.start_no) + block.use - 1 > descriptors)
    return failed(error, "--start " + std::to_string(block.start_no) + " leaves fewer than " +
                             std::to_string(block.use) + " descriptors for the heavy search");
  return true;
}

// The screens that only the training set decides, since velkor sees only that: near-constant
// descriptors, then exact linear dependencies.
void screen_training_descriptors(const ImportOptions& options, const DescriptorColumns& descriptors,
                                 const std::vector<std::size_t>& training, bool split,
                                 MissingOutcome& kept) {
  // Each screen takes the survivors of the one before and adds to the same drop list. Candidates
  // must come in table order, since drop_dependent keeps the earlier column and drops the later
  // one that follows from it.
  kept.kept_descriptors =
      drop_near_constant(descriptors, kept.kept_descriptors, training, options.min_minority,
                         split ? "training compounds" : "compounds", kept.dropped_descriptors);
  if (!options.keep_dependent)
    kept.kept_descriptors =
        drop_dependent(descriptors, kept.kept_descriptors, training,
                       split ? " in the training set" : "", kept.dropped_descriptors);
}

// Removes what an earlier import left beside the output and this one does not write: a test
// set when this import has none, and a record of how the descriptors were computed and named
// when this one writes none. False, with `error`, when one cannot be removed.
bool remove_stale_outputs(const std::string& output_path, bool wrote_test, bool wrote_source,
                          ImportRecord& record, std::string& error) {
  const std::string test_path = test_set_path(output_path);
  if (!wrote_test && std::filesystem::is_regular_file(test_path)) {
    // This local hides the function of the same name, hence the qualified call below. Passing it
    // makes remove report a failure instead of throwing.
    std::error_code failed;
    if (!std::filesystem::remove(test_path, failed))
      return velkit::failed(
          error, "can not remove the earlier test set '" + test_path + "': " + failed.message());
    record.files_removed.push_back(test_path);
  }
  const std::string source_path = descriptor_source_path(output_path);
  // Without this, a record from an earlier table would go on describing descriptors that are no
  // longer in the data set.
  if (!wrote_source && std::filesystem::is_regular_file(source_path)) {
    std::error_code failed;
    if (!std::filesystem::remove(source_path, failed))
      return velkit::failed(
          error, "can not remove the earlier '" + source_path + "': " + failed.message());
    record.files_removed.push_back(source_path);
  }
  return true;
}

}  // namespace

bool run_import(const ImportOptions& options, ImportRecord& record, std::string& error) {
  // Whatever an earlier run left in the record is cleared before the first check can fail.
  record = ImportRecord{};
  record.table_path = options.table_path;
  record.split = "none";
  if (!check_import_files(options, error)) return false;

  Table table;
  if (!read_table_file(options.table_path, options.separator, table, error)) return false;
  // Tested before the columns are chosen, so a table of structures gets the hint on what to run
  // and not a complaint about one of its columns.
  if (!check_not_structures(table, options.activity_column, options.table_path, error))
    return false;
  std::string column_error;
  auto roles = choose_columns(table, options.activity_column, options.id_column,
                              options.drop_columns, column_error);
  if (!roles) return failed(error, options.table_path + ": " + column_error);
  std::optional<std::size_t> structure;
  // Changes the roles in place, so it has to come before anything that counts or reads the
  // descriptors.
  if (!take_structure_column(table, options, *roles, structure, column_error))
    return failed(error, options.table_path + ": " + column_error);
  std::vector<std::string> smiles;
  if (structure) {
    smiles = structure_cells(table, *structure);
    record.smiles_column = table.header[*structure];
  }
  record_columns(table, *roles, record);

  ActivityColumn activity;
  if (!read_activity_column(table, roles->activity, options.qualified, activity, column_error))
    return failed(error, options.table_path + ": " + column_error);
  // Stays indexed by table row for the rest of the run.
  const std::vector<std::string> ids = compound_ids(table, *roles);
  record.sorted_out = true;
  record.qualified_policy = options.qualified;
  for (const QualifiedActivity& qualified : activity.qualified)
    record.qualified.push_back(
        {ids[qualified.row], table.row_lines[qualified.row], qualified.text, qualified.value});
  const std::vector<double>& activities = activity.values;
  DescriptorColumns descriptors;
  read_numbers(table, *roles, descriptors);
  // Dropped qualified values and text are NaN in `activities`, so they look like plain missing
  // ones at this point; the next call gives them back their own reasons.
  MissingOutcome kept =
      resolve_missing(descriptors, activities, options.missing, options.max_missing);
  name_activity_drops(activity, kept.dropped_compounds);
  // First pass, over all kept compounds and with no suffix. A column that varies here can still be
  // constant among the training compounds, which the second pass after the split looks for.
  kept.kept_descriptors = drop_unusable_descriptors(
      descriptors, kept.kept_descriptors, kept.kept_compounds, "", kept.dropped_descriptors);
  // Without a split every kept compound is a training compound and `test` stays empty, which later
  // steps take as the sign that there is no test set.
  std::vector<std::size_t> training = kept.kept_compounds, test;
  if (options.test_fraction || options.test_ids_path) {
    // Stops before the split, which needs compounds and descriptors to work on. The drops are
    // recorded first, so the caller can show where everything went.
    if (kept.kept_compounds.size() < 3 || kept.kept_descriptors.empty()) {
      record_drops(table, *roles, ids, kept.dropped_compounds, kept.dropped_descriptors, record);
      return failed(error,
                    "nothing usable remains: " + std::to_string(kept.kept_compounds.size()) +
                        " compounds and " + std::to_string(kept.kept_descriptors.size()) +
                        " descriptors are left (a data set needs 3 compounds and 1 descriptor)");
    }
    const std::optional<std::vector<bool>> is_test =
        choose_test_set(options, descriptors, activities, ids, smiles, kept.kept_compounds,
                        kept.kept_descriptors, record, error);
    if (!is_test) return false;
    training.clear();
    // The flags go by position among the kept compounds; what is stored are table rows, in their
    // kept order.
    for (std::size_t r = 0; r < kept.kept_compounds.size(); ++r)
      ((*is_test)[r] ? test : training).push_back(kept.kept_compounds[r]);
    // For example, a count that is non-zero in a single compound becomes constant once that
    // compound goes to the test set.
    kept.kept_descriptors =
        drop_unusable_descriptors(descriptors, kept.kept_descriptors, training,
                                  " in the training set", kept.dropped_descriptors);
  }
  // Table order decides which column of a dependent group survives the screen below, and is also
  // the order of descriptors in the files.
  std::sort(kept.kept_descriptors.begin(), kept.kept_descriptors.end());
  screen_training_descriptors(options, descriptors, training, !test.empty(), kept);
  // Placed after the last screen and before the checks that can fail, so a run that ends with
  // nothing usable still lists its drops.
  record_drops(table, *roles, ids, kept.dropped_compounds, kept.dropped_descriptors, record);
  record.repeated_ids = repeated_ids(ids, kept.kept_compounds);
  record.training_compounds = training.size();
  record.test_compounds = test.size();

  // Checked again because the split and the training screens have taken compounds and descriptors
  // away since the first test: 4 kept compounds with 2 in the test set leave 2, one too few.
  if (training.size() < 3 || kept.kept_descriptors.empty())
    return failed(error,
                  "nothing usable remains: " + std::to_string(training.size()) +
                      (test.empty() ? " compounds" : " training compounds") + " and " +
                      std::to_string(kept.kept_descriptors.size()) +
                      " descriptors are left (a data set needs 3 compounds and 1 descriptor)");
  // An id list gets here when it is empty or when all the compounds it names were dropped.
  if ((options.test_fraction || options.test_ids_path) && test.empty())
    return failed(error, *options.test_ids_path +
                             ": none of its ids is a kept compound, so the test set is empty");
  // Waits for the final number of descriptors, since every screen above can lower it.
  if (options.block && !check_block(*options.block, kept.kept_descriptors.size(), error))
    return false;

  std::vector<std::string> header_names;
  std::vector<std::size_t> table_columns;
  // `j` serves both lists: descriptors.names gives the header, roles->descriptors the table column
  // behind a "column_N" name.
  for (std::size_t j : kept.kept_descriptors) {
    header_names.push_back(descriptors.names[j]);
    table_columns.push_back(roles->descriptors[j]);
  }
  record.descriptors = usable_names(header_names, table_columns, record.renamed);

  // The files go into place together, so a failed write leaves the older ones as they were.
  std::vector<OutputText> outputs;
  // Builds, checks and renders one data set into memory. Nothing touches the disk until both sets
  // have passed, so a bad test set cannot leave a new training set behind.
  const auto add_set = [&](const std::string& path, const std::vector<std::size_t>& rows,
                           const std::optional<velkor::Parameters>& block) {
    const DataSet data =
        data_set_of(descriptors, activities, rows, kept.kept_descriptors, record.descriptors);
    if (!check_dataset(data, block, error)) return failed(error, path + ": " + error);
    std::ostringstream text;
    write_dataset(text, data, block);
    outputs.push_back({path, text.str()});
    return true;
  };
  if (!add_set(options.output_path, training, options.block)) return false;
  const std::string test_path = test_set_path(options.output_path);
  // The parameter block goes with the training set alone.
  if (!test.empty() && !add_set(test_path, test, std::nullopt)) return false;
  // Written with or without a split. The last argument reads "random, seed 7" for a random split
  // with seed 7, or "none" without one.
  outputs.push_back(
      {compound_ids_path_for(options.output_path),
       compound_list_text(
           ids, smiles, training, test, activities,
           record.split + (record.seed ? ", seed " + std::to_string(*record.seed) : ""))});
  // How the table's descriptors were computed goes with the data set made of them, and so do
  // the table's own names of the descriptors when any had to be renamed.
  const std::optional<DescriptorSource> source = read_descriptor_source(options.table_path);
  // Either cause is enough: a table with no known source still gets a record when a name had to
  // change, so that the original header is not lost.
  const bool record_source = source || !record.renamed.empty();
  // Pairs every kept descriptor with its header, changed or not; both lists follow the order of
  // kept_descriptors.
  std::vector<DescriptorName> names;
  for (std::size_t j = 0; j < header_names.size(); ++j)
    names.push_back({record.descriptors[j], header_names[j]});
  if (record_source)
    outputs.push_back(
        {descriptor_source_path(options.output_path), descriptor_source_text(source, names)});
  if (std::string problem; !write_whole_files(outputs, problem)) return failed(error, problem);
  // Filled after the write has succeeded, so the record does not claim files from a failed run.
  for (const OutputText& output : outputs) record.files_written.push_back(output.path);
  // Comes last on purpose: removed any sooner, the earlier test set would be gone even if the new
  // files could not be written.
  return remove_stale_outputs(options.output_path, !test.empty(), record_source, record, error);
}

}  // namespace velkit
