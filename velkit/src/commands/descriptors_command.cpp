// velkit descriptors LOG... (--pattern WORD... | --atom N) [--label L]... [--first]
//                    [--activities TABLE --id COLUMN --activity COLUMN] -o OUT
//                    [--strategy LETTER --size K --max --remove --min --start]
// karvent's values for the same atom of every log of a series, as a CSV table or, joined with
// the activities, as a velkor data set.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/structure_descriptors.h"
#include "common/compound_ids.h"
#include "common/output_file.h"
#include "descriptors/descriptors_extract.h"
#include "descriptors/descriptors_join.h"
#include "descriptors/descriptors_write.h"

namespace velkit {

namespace {

constexpr int kWritten = 0;
constexpr int kNothingWritten = 1;
// For options that cannot be used together or are wrong in themselves, found before any log is
// read. Failures that show only once the logs or the activities have been read end with
// kNothingWritten.
constexpr int kUsageError = 2;
constexpr std::size_t kLongestName = 99;  // velkor's limit for a descriptor name

// What the command line sets for a run on Gaussian logs; a run on structures copies the shared
// fields from here. Each --pattern adds one list of words to patterns, and patterns and atoms are
// never both filled, since the two options exclude each other. The block starts from
// example_parameters and is used only when a strategy is given; its algorithm letter is filled in
// from strategy just before writing.
struct DescriptorsOptions {
  std::vector<std::string> logs;
  std::vector<std::vector<std::string>> patterns;
  std::vector<int> atoms;
  std::vector<std::string> labels;
  bool first = false;
  std::string activities;
  std::string id_column = "1";
  std::string activity_column;
  std::string output;
  std::string strategy;
  velkor::Parameters block = example_parameters();
};

// The column groups, labelled by --label in order or "atom", "atom1", "atom2", ...
bool atom_choices(const DescriptorsOptions& options, std::vector<AtomChoice>* choices,
                  std::string& error) {
  // An empty pattern list means the atoms were chosen by number, so the count comes from whichever
  // list is in use.
  const std::size_t count =
      options.patterns.empty() ? options.atoms.size() : options.patterns.size();
  if (!options.labels.empty() && options.labels.size() != count) {
    error = "give one --label for each " +
            std::string(options.patterns.empty() ? "--atom" : "--pattern") + " (" +
            std::to_string(count) + "), not " + std::to_string(options.labels.size());
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    AtomChoice choice;
    // Given labels win. Otherwise a single choice is plain "atom", and several are numbered from
    // 1, so two choices give atom1 and atom2.
    choice.label = !options.labels.empty() ? options.labels[i]
                   : count == 1            ? std::string("atom")
                                           : "atom" + std::to_string(i + 1);
    // The label is a prefix of column names, so six characters of velkor's limit are kept free
    // after it: 93 + 6 = 99 still passes, 94 + 6 = 100 is refused.
    if (choice.label.empty() || choice.label.find_first_of(" \t\r\n,") != std::string::npos ||
        choice.label.size() + 6 > kLongestName) {
      error = "the label '" + choice.label +
              "' must be a word without blanks or commas, at most 93 characters";
      return false;
    }
    // Two groups with the same prefix would give columns that cannot be told apart. The new label
    // is compared with the choices accepted so far, which are at positions 0 to i - 1 because this
    // function is the one that fills the list, starting from empty.
    for (std::size_t j = 0; j < i; ++j) {
      if ((*choices)[j].label == choice.label) {
        error = "the label " + choice.label + " is given twice";
        return false;
      }
    }
    if (options.patterns.empty()) {
      choice.atom_number = options.atoms[i];
    } else {
      choice.pattern = options.patterns[i];
    }
    choices->push_back(choice);
  }
  return true;
}

// The outputs must be regular files, none of them an input or the other output.
bool outputs_unsafe(const DescriptorsOptions& options, std::string& error) {
  // The return value is turned round compared with the other checks here: true means the run must
  // stop, with the reason in error.
  RunFiles files;
  for (const std::string& log : options.logs) files.add_input(log, "the log");
  if (!options.activities.empty()) {
    files.add_input(options.activities, "the activity table");
    // The list of compound ids is a second output that is written only together with a data set,
    // so it is registered only when there are activities.
    files.add_output(compound_ids_path_for(options.output));
  }
  files.add_output(options.output);
  return !files.check(error);
}

// Prints the ids on one line after the heading, separated by commas, or nothing at all for an
// empty list, so that a heading never stands alone.
void print_list(const char* heading, const std::vector<std::string>& ids) {
  if (ids.empty()) return;
  std::printf("%s", heading);
  for (std::size_t i = 0; i < ids.size(); ++i)
    std::printf("%s%s", i == 0 ? " " : ", ", ids[i].c_str());
  std::printf("\n");
}

void print_summary(const DescriptorsOptions& options, const DescriptorTable& table) {
  std::printf("velkit descriptors: %zu logs read, %zu gave a row, %zu skipped\n",
              options.logs.size(), table.rows.size(), table.skipped.size());
  for (const LogNote& skip : table.skipped) {
    std::printf("  skipped %s: %s\n", skip.log.c_str(), skip.text.c_str());
  }
  for (const LogNote& note : table.notes) {
    std::printf("  note on %s: %s\n", note.log.c_str(), note.text.c_str());
  }
}

// The size of the model must fit the data set: 1 ... n descriptors and at most m - 2.
bool check_model_size(const velkor::Parameters& block, std::size_t compounds,
                      std::size_t descriptors, std::string& error) {
  // The order and the casts matter. A size below 1 is refused before it is converted to an
  // unsigned type, where a negative number would become huge; the compounds are made signed before
  // 2 is taken away, so one compound gives -1 and not a wrapped value. With 9 compounds and 20
  // descriptors the largest size is 7; with 30 compounds and 5 descriptors it is 5.
  const long size = block.use;
  if (size < 1 || static_cast<std::size_t>(size) > descriptors ||
      static_cast<long>(compounds) - 2 < size) {
    error = "--size " + std::to_string(size) + " does not fit " + std::to_string(compounds) +
            " compounds and " + std::to_string(descriptors) +
            " descriptors (a model of k descriptors needs k + 2 compounds)";
    return false;
  }
  return true;
}

// Joins the table with the activities and writes the data set and its list of compound ids. What
// was left out on either side is printed before the join is tested for being empty, so the reasons
// are on screen even when the run then fails.
int write_data_set(const DescriptorsOptions& options, const DescriptorTable& table) {
  ActivityTable activities;
  std::string error;
  if (!read_activity_table(options.activities, options.id_column, options.activity_column,
                           &activities, error)) {
    return command_failure("descriptors", error, kNothingWritten);
  }
  for (const std::string& problem : activities.problems) {
    std::printf("  left out of %s: %s\n", options.activities.c_str(), problem.c_str());
  }
  const JoinedSet joined = join_activities(table, activities);
  print_list("  no activity for:", joined.without_activity);
  std::vector<std::string> without_row;
  for (const std::string& id : joined.without_row) {
    bool skipped = false;
    // The skipped logs are known by their paths while the activity table has ids, so each path
    // goes through log_id before it is compared. A compound whose log was read but skipped is
    // marked, which tells it apart from one that has no log at all.
    for (const LogNote& skip : table.skipped) skipped = skipped || log_id(skip.log) == id;
    without_row.push_back(skipped ? id + " (its log was skipped)" : id);
  }
  print_list("  no log row for:", without_row);
  if (joined.rows.empty()) {
    return command_failure("descriptors", "no compound has both a log row and an activity",
                           kNothingWritten);
  }
  // Stays empty without --strategy, and the data set is then written without a parameter block.
  std::optional<velkor::Parameters> block;
  if (!options.strategy.empty()) {
    block = options.block;
    // The option's check admits only the listed single letters, so the first character is the
    // whole strategy.
    block->algorithm = options.strategy[0];
    // The size can be judged only here, because the join decides how many compounds remain: of 12
    // log rows with 9 activities found, 9 count, and a model of 8 descriptors is refused.
    if (!check_model_size(*block, joined.rows.size(), table.columns.size(), error)) {
      return command_failure("descriptors", error, kNothingWritten);
    }
  }
  const std::string compounds = compound_ids_path_for(options.output);
  // The compound list is attempted only after the data set has been written, so a failure of the
  // first leaves its own message in error.
  if (!write_velkor_data_set(options.output, table.columns, joined, block, error) ||
      !write_compound_list(compounds, joined, error)) {
    return command_failure("descriptors", error, kNothingWritten);
  }
  std::printf("wrote %s: %zu compounds, %zu descriptors%s; compound ids in %s\n",
              options.output.c_str(), joined.rows.size(), table.columns.size(),
              block ? ", with the batch parameter block (velkor -f runs it)" : "",
              compounds.c_str());
  return kWritten;
}

// Runs the Gaussian log side of the command, from the checked options to one output: the CSV
// table, or the data set when activities are given. The callback below calls it only after making
// sure that there are logs and a pattern or an atom.
int run_descriptors(const DescriptorsOptions& options) {
  std::vector<AtomChoice> choices;
  std::string error;
  // All three checks come before the logs are read, so a bad label, pattern or output path costs
  // no work. They share error, and the first one that fails stops the rest.
  if (!atom_choices(options, &choices, error) || !check_patterns(choices, error) ||
      outputs_unsafe(options, error)) {
    return command_failure("descriptors", error, kUsageError);
  }
  const DescriptorTable table = extract_descriptors(options.logs, choices, options.first);
  // Printed before the test for rows, so that a run in which every log was skipped still shows
  // why.
  print_summary(options, table);
  if (table.rows.empty()) {
    return command_failure("descriptors", "no log gave a row; nothing is written", kNothingWritten);
  }
  if (!options.activities.empty()) return write_data_set(options, table);
  if (!write_descriptor_csv(options.output, table, error)) {
    return command_failure("descriptors", error, kNothingWritten);
  }
  std::printf("wrote %s: %zu rows, %zu columns\n", options.output.c_str(), table.rows.size(),
              table.columns.size() + 1);
  return kWritten;
}

}  // namespace

// Declares the options and the rules between them, and leaves the choice between logs and
// structures to the callback, which runs after parsing, when this function has long returned. The
// options therefore live in shared pointers that the callback copies and so keeps alive;
// exit_status is held by reference and must outlive the parse.
void add_descriptors_command(CLI::App& app, int& exit_status) {
  CLI::App* command = app.add_subcommand(
      "descriptors",
      "karvent's superdelocalizabilities and charge of the same atom in every Gaussian "
      "optimisation log of a series, with the molecule's sums and frontier orbital energies, as "
      "a CSV table or (with --activities) a velkor data set");
  auto options = std::make_shared<DescriptorsOptions>();
  auto structures = std::make_shared<StructureCommandOptions>();
  CLI::Option* logs = command->add_option(
      "logs", options->logs, "Gaussian optimisation logs (opt pop=full), read in order");
  CLI::Option* smiles = command->add_option(
      "--smiles", structures->smiles,
      "structures instead of logs: a SMILES file (SMILES id per line) or a CSV/TSV table with a "
      "SMILES column; gzip-compressed too");
  CLI::Option* sdf =
      command->add_option("--sdf", structures->sdf, "structures from an SD file (or .sdf.gz)");
  // In CLI11 excludes returns the option it is called on, so the chain makes --smiles exclude both
  // others. Together with the next line, at most one of the three sources can be given.
  smiles->excludes(sdf)->excludes(logs);
  sdf->excludes(logs);
  CLI::Option* smiles_column =
      command
          ->add_option("--smiles-column", structures->smiles_column,
                       "the table's SMILES column (name or number; default a column named SMILES "
                       "in any case)")
          ->needs(smiles);
  CLI::Option* sets = command->add_option(
      "--set", structures->sets,
      "descriptor families: properties mqn peoe_vsa smr_vsa slogp_vsa (or vsa) bcut2d autocorr2d "
      "fragments, or all (default)");
  CLI::Option* no_standardise = command->add_flag(
      "--no-standardise", structures->no_standardise,
      "compute on the structures as written (default: keep the largest fragment, neutralise)");
  CLI::Option* jobs =
      command->add_option("--jobs", structures->jobs, "threads (default: every core)")
          ->check(count_range(1));
  CLI::Option* activities_id = command->add_option(
      "--activities-id", structures->activities_id,
      "with --smiles or --sdf: the id column of --activities (default its first)");
  CLI::Option* pattern = command->add_option(
      "--pattern", options->patterns,
      "karvent pattern: the atom's element, then its bonded neighbours (e.g. --pattern O H A); "
      "repeat for further atoms");
  CLI::Option* atom =
      command->add_option("--atom", options->atoms, "the atom by its number instead; repeatable")
          ->check(count_range(1));
  pattern->excludes(atom);
  command->add_option(
      "--label", options->labels,
      "column prefix of each --pattern or --atom, in order (default atom, atom1, ...)");
  command->add_flag("--first", options->first,
                    "when a pattern fits several atoms, take the one karvent reports instead of "
                    "skipping the log");
  CLI::Option* activities = command->add_option(
      "--activities", options->activities,
      "activity table (CSV, semicolon- or tab-separated, with a header row): OUT becomes a velkor "
      "data set of the compounds found in both");
  command
      ->add_option(
          "--id", options->id_column,
          "its id column (name or number), matched with the log's file name without its "
          "extension; with --smiles, the table's id column; with --sdf, the id property (default "
          "the title line)")
      ->capture_default_str();
  CLI::Option* activity =
      command->add_option("--activity", options->activity_column,
                          "its activity column (name or number); with --smiles or --sdf and "
                          "without --activities, the table's activity column or the SD property");
  // The need goes one way only: --activity may stand without --activities, because structures can
  // bring the activity in their own table or SD properties. The callback refuses that case for
  // logs.
  activities->needs(activity);
  command->add_option("-o,--output", options->output, "the CSV table, or the velkor data set")
      ->required();
  CLI::Option* strategy =
      command
          ->add_option("--strategy", options->strategy,
                       "velkor strategy letter (f b s c h n r g): writes the batch parameter block")
          ->check(CLI::IsMember({"f", "b", "s", "c", "h", "n", "r", "g"}));
  CLI::Option* size = command->add_option("--size", options->block.use, "descriptors in the model")
                          ->needs(strategy);
  // With the line above, each of the two needs the other. A strategy alone would otherwise run
  // with whatever size the example parameters hold.
  strategy->needs(size);
  // This option and the ones below write straight into the block, so those left out keep the
  // example parameters' values, which the help shows as defaults.
  command->add_option("--max", options->block.max, "highest inter-correlation inside a model")
      ->capture_default_str()
      ->needs(strategy);
  command
      ->add_option("--remove", options->block.remove,
                   "1: remove inter-correlated descriptors first, 0: do not")
      ->capture_default_str()
      ->check(CLI::IsMember({0, 1}))
      ->needs(strategy);
  command
      ->add_option("--min", options->block.min,
                   "correlation above which two descriptors count as inter-correlated")
      ->capture_default_str()
      ->needs(strategy);
  command->add_option("--start", options->block.start_no, "first descriptor of the heavy algorithm")
      ->capture_default_str()
      ->check(count_range(1))
      ->needs(strategy);
  // Settles what depends on the source, which the rules above do not cover, then runs one of the
  // two sides. Each refusal stores its status and returns, so nothing runs after it.
  command->callback([=, &exit_status] {
    if (smiles->count() > 0 || sdf->count() > 0) {
      if (pattern->count() > 0 || atom->count() > 0) {
        exit_status =
            command_failure("descriptors",
                            "--pattern and --atom choose atoms of Gaussian logs, not of --smiles "
                            "or --sdf structures",
                            kUsageError);
        return;
      }
      StructureCommandOptions& run = *structures;
      // The default "1" is meant for the activity table of a log run. Structures have defaults of
      // their own, such as the title line of an SD file, so an id that was not given is passed on
      // as an empty string.
      run.id = command->get_option("--id")->count() > 0 ? options->id_column : std::string();
      run.activity = options->activity_column;
      run.activities = options->activities;
      run.output = options->output;
      run.strategy = options->strategy;
      run.block = options->block;
      exit_status = run_structure_descriptors(run);
      return;
    }
    // These options have no effect on logs, so they are refused and not silently ignored. The
    // count tells whether an option was given, whatever its value.
    for (const CLI::Option* structure_only :
         {smiles_column, sets, no_standardise, jobs, activities_id}) {
      if (structure_only->count() > 0) {
        exit_status = command_failure(
            "descriptors", structure_only->get_name() + " needs --smiles FILE or --sdf FILE",
            kUsageError);
        return;
      }
    }
    // The logs are not marked as required, since structures can take their place; their absence is
    // therefore caught here.
    if (logs->count() == 0) {
      exit_status = command_failure(
          "descriptors", "give Gaussian logs, or structures with --smiles FILE or --sdf FILE",
          kUsageError);
      return;
    }
    // The id column always holds a value, so only the count shows that the user gave it: even --id
    // 1, equal to the default, is refused without --activities. The size and the other block
    // options need no test here because each of them needs --strategy.
    const bool table_options =
        command->get_option("--id")->count() > 0 || activity->count() > 0 || strategy->count() > 0;
    if (table_options && activities->count() == 0) {
      exit_status =
          command_failure("descriptors",
                          "with Gaussian logs, --id, --activity and --strategy each requires "
                          "--activities TABLE",
                          kUsageError);
      return;
    }
    // Without this check atom_choices would accept the empty lists and the extraction would run
    // with no atom chosen.
    if (pattern->count() == 0 && atom->count() == 0) {
      exit_status =
          command_failure("descriptors", "give --pattern WORD... or --atom N", kUsageError);
      return;
    }
    exit_status = run_descriptors(*options);
  });
}

}  // namespace velkit
