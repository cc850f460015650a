#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "commands/commands.h"
#include "commands/structure_descriptors.h"
#include "common/compound_ids.h"
#include "common/descriptor_source.h"
#include "common/output_file.h"
#include "descriptors/descriptors_join.h"
#include "structures/molecule_preparation.h"
#include "structures/structure_input.h"
#include "structures/structure_output.h"
#include "structures/structure_table.h"

namespace velkit {

namespace {

constexpr int kWritten = 0;
constexpr int kNothingWritten = 1;
constexpr int kUsageError = 2;
constexpr std::size_t kListed = 20;  // notes of one kind printed before "... and N more"

bool ends_with_csv(const std::string& path) {
  return path.size() >= 4 && (path.compare(path.size() - 4, 4, ".csv") == 0 ||
                              path.compare(path.size() - 4, 4, ".CSV") == 0);
}

void print_notes(const char* heading, const std::vector<RecordNote>& notes,
                 const std::string& where_word) {
  if (notes.empty()) return;
  std::printf("%s: %zu\n", heading, notes.size());
  for (std::size_t i = 0; i < notes.size() && i < kListed; ++i) {
    std::printf("  %s (%s %zu): %s\n", notes[i].id.c_str(), where_word.c_str(), notes[i].where,
                notes[i].text.c_str());
  }
  if (notes.size() > kListed) std::printf("  ... and %zu more\n", notes.size() - kListed);
}

void print_lines(const char* heading, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::printf("%s: %zu\n", heading, lines.size());
  for (std::size_t i = 0; i < lines.size() && i < kListed; ++i)
    std::printf("  %s\n", lines[i].c_str());
  if (lines.size() > kListed) std::printf("  ... and %zu more\n", lines.size() - kListed);
}

// The source file beside the output: this calculator, its RDKit and the standardising.
std::string source_text(const StructureCommandOptions& options) {
  return descriptor_source_text(
      {kVelkitCalculator, rdkit_version(),
       options.no_standardise ? "none" : "largest fragment, neutralised"});
}

int write_data_set(const StructureCommandOptions& options, const StructureTable& table,
                   const std::string& where_word) {
  std::optional<std::map<std::string, double>> activities;
  std::string error;
  if (!options.activities.empty()) {
    ActivityTable read;
    if (!read_activity_table(options.activities, options.activities_id, options.activity, &read,
                             error)) {
      return command_failure("descriptors", error, kNothingWritten);
    }
    for (const std::string& problem : read.problems)
      std::printf("  left out of %s: %s\n", options.activities.c_str(), problem.c_str());
    activities.emplace();
    for (const Activity& activity : read.activities) (*activities)[activity.id] = activity.value;
  }
  const StructureDataSet set = structure_data_set(table, activities, where_word);
  print_lines("without an activity, left out", set.without_activity);
  print_lines("descriptors left out", set.dropped);
  if (static_cast<std::size_t>(set.data.m) < 3 || static_cast<std::size_t>(set.data.n) == 0) {
    return command_failure(
        "descriptors",
        "nothing usable remains: " + std::to_string(static_cast<std::size_t>(set.data.m)) +
            " compounds with an activity, " + std::to_string(static_cast<std::size_t>(set.data.n)) +
            " descriptors that vary; nothing is written",
        kNothingWritten);
  }
  std::optional<velkor::Parameters> block;
  if (!options.strategy.empty()) {
    block = options.block;
    block->algorithm = options.strategy[0];
    const long size = block->use;
    if (size < 1 || static_cast<std::size_t>(size) > static_cast<std::size_t>(set.data.n) ||
        static_cast<long>(static_cast<std::size_t>(set.data.m)) - 2 < size) {
      return command_failure("descriptors",
                             "--size " + std::to_string(size) + " does not fit " +
                                 std::to_string(static_cast<std::size_t>(set.data.m)) +
                                 " compounds and " +
                                 std::to_string(static_cast<std::size_t>(set.data.n)) +
                                 " descriptors (a model of k descriptors needs k + 2 compounds)",
                             kNothingWritten);
    }
  }
  const std::string compounds = compound_ids_path_for(options.output);
  if (!check_dataset(set.data, block, error))
    return command_failure("descriptors", error, kNothingWritten);
  std::ostringstream data;
  write_dataset(data, set.data, block);
  if (!write_whole_files({{options.output, data.str()},
                          {compounds, structure_compounds_text(set)},
                          {descriptor_source_path(options.output), source_text(options)}},
                         error))
    return command_failure("descriptors", error, kNothingWritten);
  std::printf("wrote %s: %zu compounds, %zu descriptors%s; compound ids and SMILES in %s\n",
              options.output.c_str(), static_cast<std::size_t>(set.data.m),
              static_cast<std::size_t>(set.data.n),
              block ? ", with the batch parameter block (velkor -f runs it)" : "",
              compounds.c_str());
  return kWritten;
}

}  // namespace

int run_structure_descriptors(const StructureCommandOptions& options) {
  const std::string& path = options.smiles.empty() ? options.sdf : options.smiles;
  std::string error;
  const bool data_set = !options.activity.empty() && !ends_with_csv(options.output);
  RunFiles files;
  files.add_input(path, options.smiles.empty() ? "the SD file" : "the structure file");
  if (!options.activities.empty()) files.add_input(options.activities, "the activity table");
  files.add_output(options.output);
  if (data_set) files.add_output(compound_ids_path_for(options.output));
  files.add_output(descriptor_source_path(options.output));
  if (std::string problem; !files.check(problem)) {
    return command_failure("descriptors", problem, kUsageError);
  }
  StructureRunOptions run;
  if (!parse_family_names(options.sets.empty() ? std::vector<std::string>{"all"} : options.sets,
                          &run.families, error)) {
    return command_failure("descriptors", error, kUsageError);
  }
  run.standardise = !options.no_standardise;
  run.jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  const bool joined = !options.activities.empty();
  if (!options.strategy.empty() && options.activity.empty()) {
    return command_failure("descriptors",
                           "--strategy writes a velkor data set: give --activity (and "
                           "--activities TABLE or a column or SD property holding it)",
                           kUsageError);
  }

  StructureInput input;
  std::vector<std::string> notes;
  bool read = false;
  if (!options.smiles.empty()) {
    SmilesInputOptions smiles;
    smiles.smiles_column = options.smiles_column;
    smiles.id_column = options.id;
    smiles.activity_column = joined ? std::string() : options.activity;
    read = read_smiles_input(options.smiles, smiles, &input, error);
  } else {
    SdInputOptions sd;
    sd.id_property = options.id;
    sd.activity_property = joined ? std::string() : options.activity;
    read = read_sd_input(options.sdf, sd, &input, &notes, error);
  }
  if (!read) return command_failure("descriptors", error, kNothingWritten);

  const bool progress_line = isatty(STDERR_FILENO) == 1;
  const ProgressCallback progress = [progress_line](std::size_t done, std::size_t total) {
    if (!progress_line) return;
    std::fprintf(stderr, "\rvelkit descriptors: %zu of %zu structures", done, total);
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
  };
  StructureTable table;
  if (!compute_structure_table(input, run, progress, &table, error)) {
    return command_failure("descriptors", error, kNothingWritten);
  }
  std::printf("velkit descriptors: %s %s, %zu structures read (RDKit %s%s)\n", input.layout.c_str(),
              path.c_str(), input.records.size(), rdkit_version().c_str(),
              run.standardise ? ", largest fragment, neutralised" : ", not standardised");
  for (const std::string& note : notes) std::printf("  note: %s\n", note.c_str());
  print_notes("skipped", table.skipped, input.where_word);
  print_notes("standardised", table.changed, input.where_word);
  print_notes("duplicates", table.duplicates, input.where_word);
  std::printf("descriptors: %zu computed for %zu structures\n", table.names.size(),
              table.rows.size());
  if (table.rows.empty()) {
    return command_failure("descriptors", "no structure could be used; nothing is written",
                           kNothingWritten);
  }
  if (data_set) {
    return write_data_set(options, table, input.where_word);
  }
  std::optional<std::string> activity_name;
  if (!options.activity.empty()) activity_name = options.activity;
  if (joined) {  // the table's activities in the activity column of the CSV
    ActivityTable activities;
    if (!read_activity_table(options.activities, options.activities_id, options.activity,
                             &activities, error)) {
      return command_failure("descriptors", error, kNothingWritten);
    }
    std::map<std::string, double> activity_of;
    for (const Activity& activity : activities.activities)
      activity_of[activity.id] = activity.value;
    for (StructureRow& row : table.rows) {
      const auto found = activity_of.find(row.id);
      row.activity_text = found == activity_of.end() ? std::string() : format_value(found->second);
    }
  }
  if (!write_whole_files({{options.output, structure_csv_text(table, activity_name)},
                          {descriptor_source_path(options.output), source_text(options)}},
                         error))
    return command_failure("descriptors", error, kNothingWritten);
  std::printf("wrote %s: %zu rows, %zu descriptors (velkit import reads it)\n",
              options.output.c_str(), table.rows.size(), table.names.size());
  return kWritten;
}

}  // namespace velkit
