// velkit import: a calculator's descriptor table into a velkor data set, with a train/test split.
#include <iostream>
#include <map>
#include <random>

#include "commands/commands.h"
#include "common/output_file.h"
#include "import/import_run.h"
#include "import/import_summary.h"

namespace velkit {

namespace {

// What the command line gives beyond ImportOptions, in the form CLI11 fills.
struct ImportArguments {
  // CLI11 writes straight into this for values that need no translation, such as paths, column
  // names and max_missing. The rest stay as text or flags below until final_options turns them
  // into the types ImportOptions holds.
  ImportOptions options;
  // Empty means --sep was not given; separator_char turns that into 0.
  std::string separator;
  std::string missing = "drop-descriptors";
  std::string qualified = "drop";
  std::string split = "kennard-stone";
  std::string json_path;
  std::string strategy;
  // Starts as a filled example so that the block options have defaults to show; it reaches the
  // import only when --strategy is given.
  velkor::Parameters block = example_parameters();
  bool remove = false;
  // The 0.0 does not mean "no test set": final_options asks whether the option was given and never
  // compares the value.
  double test_fraction = 0.0;
  std::string test_ids;
  std::uint64_t seed = 0;
};

// CLI11 keeps references to the fields bound here and in the three functions below, and writes
// them only during parsing, so the arguments must outlive this call.
void add_column_options(CLI::App& command, ImportArguments& arguments) {
  ImportOptions& options = arguments.options;
  command.add_option("TABLE", options.table_path, "descriptor table (CSV, semicolon or tab)")
      ->required();
  command
      .add_option("-o,--output", options.output_path,
                  "velkor data set to write (OUT.txt; also OUT.compounds.tsv, OUT.test.txt)")
      ->required();
  command.add_option("--activity", options.activity_column, "activity column: header or number")
      ->required();
  command.add_option("--id", options.id_column,
                     "compound id column (default: the first column when it holds names)");
  command.add_option("--drop", options.drop_columns, "further columns that are not descriptors");
  command.add_option("--smiles", options.smiles_column,
                     "the column of the structures (SMILES), kept in OUT.compounds.tsv and used by "
                     "--split scaffold (default: a column headed SMILES in any case)");
  command.add_option("--sep", arguments.separator, "separator (default: from the header line)")
      ->check(CLI::IsMember({",", ";", "tab", "comma", "semicolon"}));
}

void add_cleaning_options(CLI::App& command, ImportArguments& arguments) {
  command
      .add_option("--qualified", arguments.qualified,
                  "activities given with a relation (<5.48, >=10, ~7): drop the compounds, or "
                  "keep the number (listed as a warning)")
      ->check(CLI::IsMember({"drop", "value"}))
      ->capture_default_str();
  // The handle is kept for the excludes below. Only a --missing on the command line counts as a
  // conflict; its default value does not.
  CLI::Option* missing =
      command
          .add_option("--missing", arguments.missing,
                      "descriptors with missing values: drop-descriptors or drop-compounds")
          ->check(CLI::IsMember({"drop-descriptors", "drop-compounds"}))
          ->capture_default_str();
  command
      .add_option("--max-missing", arguments.options.max_missing,
                  "drop descriptors missing in more than this fraction of compounds, then "
                  "compounds with a missing value")
      ->check(fraction_range())
      ->excludes(missing);
  command
      .add_option("--min-minority", arguments.options.min_minority,
                  "drop a descriptor whose most common value all but fewer than N training "
                  "compounds share (0: keep them)")
      ->capture_default_str();
  command.add_flag("--keep-dependent", arguments.options.keep_dependent,
                   "keep descriptors that are exact linear combinations of earlier ones");
}

// Everything here needs --strategy, so a block setting given without it stops the parse instead of
// being dropped unnoticed.
void add_block_options(CLI::App& command, ImportArguments& arguments) {
  velkor::Parameters& block = arguments.block;
  CLI::Option* strategy =
      command
          .add_option("--strategy", arguments.strategy,
                      "write velkor's batch parameter block for this strategy (f b s c h n r g)")
          ->check(CLI::IsMember({"f", "b", "s", "c", "h", "n", "r", "g"}));
  CLI::Option* size =
      command.add_option("--size", block.use, "descriptors in the model")->check(count_range(1));
  // The two options need each other: a strategy without a size would silently take the size of the
  // example block.
  strategy->needs(size);
  size->needs(strategy);
  // capture_default_str reads the field as it stands now, so the block must hold its example
  // values before the options are added.
  command.add_option("--max", block.max, "highest inter-correlation in a model")
      ->capture_default_str()
      ->needs(strategy);
  command.add_flag("--remove", arguments.remove, "remove inter-correlated descriptors first")
      ->needs(strategy);
  command.add_option("--min", block.min, "correlation counted as inter-correlated")
      ->capture_default_str()
      ->needs(strategy);
  command.add_option("--start", block.start_no, "first descriptor of the heavy search")
      ->capture_default_str()
      ->check(count_range(1))
      ->needs(strategy);
}

// The test set comes from a fraction or from a list of ids, not both. Since --split and --seed
// need the fraction, they cannot be combined with --test-ids either.
void add_split_options(CLI::App& command, ImportArguments& arguments) {
  CLI::Option* fraction =
      command.add_option("--test-fraction", arguments.test_fraction, "fraction of test compounds")
          ->check(fraction_range());
  CLI::Option* ids =
      command.add_option("--test-ids", arguments.test_ids, "file of test compound ids, one a line")
          ->excludes(fraction);
  command.add_option("--split", arguments.split, "how the test set is chosen with --test-fraction")
      ->check(CLI::IsMember({"kennard-stone", "activity", "random", "scaffold"}))
      ->capture_default_str()
      ->needs(fraction);
  command
      .add_option("--seed", arguments.seed,
                  "seed of the random or scaffold split (default: drawn, shown)")
      ->needs(fraction);
  (void)ids;
}

// "tab" gives a tab and ";" gives itself through its first character. The IsMember check on --sep
// lets no other words through, so taking one character loses nothing.
char separator_char(const std::string& name) {
  if (name == "tab") return '\t';
  if (name == "comma") return ',';
  if (name == "semicolon") return ';';
  return name.empty() ? 0 : name[0];
}

// Must run after parsing, because count() tells a given option from a default only then. It works
// on a copy and leaves the arguments as parsed.
ImportOptions final_options(CLI::App& command, ImportArguments& arguments) {
  ImportOptions options = arguments.options;
  options.json_path = arguments.json_path;
  options.separator = separator_char(arguments.separator);
  options.qualified =
      arguments.qualified == "value" ? QualifiedPolicy::value : QualifiedPolicy::drop;
  // --max-missing is tested first because arguments.missing still reads "drop-descriptors" beside
  // it. That default has no branch: it leaves the policy ImportOptions starts with.
  if (command.count("--max-missing"))
    options.missing = MissingPolicy::max_fraction;
  else if (arguments.missing == "drop-compounds")
    options.missing = MissingPolicy::drop_compounds;
  // The block is copied first and then completed in place. With --strategy h --size 3 --remove it
  // ends with algorithm 'h', use 3 and remove 1; without a strategy options.block is left
  // untouched.
  if (!arguments.strategy.empty()) {
    options.block = arguments.block;
    options.block->algorithm = arguments.strategy[0];
    options.block->remove = arguments.remove ? 1 : 0;
  }
  if (command.count("--test-fraction")) options.test_fraction = arguments.test_fraction;
  if (command.count("--test-ids")) options.test_ids_path = arguments.test_ids;
  const std::map<std::string, SplitMethod> methods = {{"kennard-stone", SplitMethod::kennard_stone},
                                                      {"activity", SplitMethod::activity},
                                                      {"random", SplitMethod::random},
                                                      {"scaffold", SplitMethod::scaffold}};
  // at() throws on a name missing from the map, so a new split method has to be added both here
  // and to the IsMember list of --split.
  options.split = methods.at(arguments.split);
  // Deciding by count() keeps --seed 0 a valid seed. Without the option each run draws a new one,
  // so a random split repeats only when its seed is passed back.
  options.seed = command.count("--seed") ? arguments.seed : std::random_device{}();
  return options;
}

int run_command(CLI::App& command, ImportArguments& arguments) {
  const ImportOptions options = final_options(command, arguments);
  ImportRecord record;
  std::string failure;
  const bool imported = run_import(options, record, failure);
  // Printed before the result is looked at, so a failed import shows its summary too, with the
  // failure text.
  print_import_summary(std::cout, record, failure);
  std::cout.flush();
  // A failed import writes nothing, its JSON summary included.
  if (imported && !arguments.json_path.empty()) {
    // Names the table gave as text that is not UTF-8 are written with replacement characters.
    const std::string json = import_summary_json(record, failure)
                                 .dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
                             "\n";
    // The import has already succeeded here, yet a JSON summary that cannot be written still makes
    // the command fail.
    if (std::string problem; !write_whole_file(arguments.json_path, json, problem))
      return command_failure("import", problem);
  }
  return imported ? 0 : command_failure("import", failure);
}

}  // namespace

void add_import_command(CLI::App& app, int& exit_status) {
  CLI::App* command = app.add_subcommand(
      "import",
      "a calculator's descriptor table (CSV, semicolon or tab separated) into a velkor data set, "
      "with an optional train/test split");
  // Shared ownership because this function returns before parsing starts: the callback's copy of
  // the pointer keeps alive the fields that the options refer to.
  auto arguments = std::make_shared<ImportArguments>();
  add_column_options(*command, *arguments);
  add_cleaning_options(*command, *arguments);
  add_block_options(*command, *arguments);
  add_split_options(*command, *arguments);
  command->add_option("--json", arguments->json_path, "also write the summary as JSON to FILE");
  // Runs only when the import subcommand is parsed, so exit_status keeps its value otherwise. It
  // is captured by reference and must live until parsing ends.
  command->callback(
      [command, arguments, &exit_status] { exit_status = run_command(*command, *arguments); });
}

}  // namespace velkit
