// velkit validate: the external validation of a velkor model, its applicability domain and
// Y-randomisation, written as a summary, JSON, TSV, three plots and one HTML page.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "commands/commands.h"
#include "common/output_file.h"
#include "page/html_report.h"
#include "page/validation_plots.h"
#include "predict/model_file.h"
#include "shards/shard_runner.h"
#include "strategy_titles.h"
#include "validate/model_validation.h"
#include "validate/run_models.h"
#include "validate/validation_outputs.h"

namespace velkit {

namespace {

struct ValidateOptions {
  std::string report;
  std::string train;
  std::string test;
  std::string ids;
  std::string out;
  int model = 0;
  int y_runs = 0;
  std::uint64_t seed = 1;
  int folds = 5;
  int repeats = 20;
  int jobs = 0;  // 0: every core this process may use
  std::string activity = "activity";
  std::string units;
  // The report's run, for reports without a parameter echo or to change it.
  std::string strategy;
  std::optional<double> max;
  std::optional<int> remove;
  std::optional<double> min;
  std::optional<int> start;
  int genes_kept = -1;
  double mutation_period = 1000000.0;
};

struct RunFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// True when the echo printed `echoed` ("%lf") from `exact`.
bool echo_of(double echoed, double exact) {
  char text[64];
  std::snprintf(text, sizeof text, "%lf", exact);
  return std::strtod(text, nullptr) == echoed;
}

// The rerun's parameters: the report's echo, with max and min exact from the training set's
// own block when the echo shows them, then what the options say.
StrategyRun strategy_run(const velkor::ParsedReport& report,
                         const std::optional<velkor::Parameters>& block,
                         const std::optional<velkor::ModelsFile>& models,
                         const ValidateOptions& options, int k) {
  StrategyRun run;
  if (models) {
    // The run's own block and answers, exact.
    run.parameters = models->parameters;
    if (models->answers.genes_kept) run.genes_kept = *models->answers.genes_kept;
    if (models->answers.mutation_period) run.mutation_period = *models->answers.mutation_period;
  } else if (report.parameters) {
    run.parameters = *report.parameters;
    if (block && echo_of(run.parameters.max, block->max)) run.parameters.max = block->max;
    if (block && echo_of(run.parameters.min, block->min)) run.parameters.min = block->min;
  } else {
    if (options.y_runs > 0 && options.strategy.empty())
      throw RunFailure(
          "the report has no parameter echo (it comes from a dialogue run): give --strategy and the "
          "parameters of that run for Y-randomisation");
    run.parameters.max = 0.8;
    run.parameters.min = 0.8;
    run.parameters.remove = 0;
  }
  if (!options.strategy.empty()) run.parameters.algorithm = options.strategy[0];
  if (options.max) run.parameters.max = *options.max;
  if (options.remove) run.parameters.remove = *options.remove;
  if (options.min) run.parameters.min = *options.min;
  if (options.start) run.parameters.start_no = *options.start;
  run.parameters.use = k;
  if (options.genes_kept >= 0 || !models || !models->answers.genes_kept)
    run.genes_kept = options.genes_kept;
  if (options.mutation_period != 1000000.0 || !models || !models->answers.mutation_period)
    run.mutation_period = options.mutation_period;
  return run;
}

// Which settings the reruns take and where each comes from, for people and for summary.json.
void describe_reruns(const StrategyRun& run, const std::optional<velkor::ModelsFile>& models,
                     bool echoed, const ValidateOptions& options, ValidationContext& context) {
  const char letter = run.parameters.algorithm;
  std::string text = std::string(velkor::strategy_name(letter)) + ", " +
                     std::to_string(run.parameters.use) + " descriptors";
  nlohmann::json json = {{"strategy", std::string(1, letter)},
                         {"size", run.parameters.use},
                         {"max", run.parameters.max},
                         {"remove", run.parameters.remove},
                         {"min", run.parameters.min},
                         {"start", run.parameters.start_no},
                         {"parameters_from", models   ? "the run's models file"
                                             : echoed ? "the report's echo"
                                                      : "the options"}};
  if (letter == 'g') {
    const bool genes_given = options.genes_kept >= 0;
    const bool genes_recorded = models && models->answers.genes_kept;
    const int genes = run.genes_kept < 0 ? run.parameters.use : run.genes_kept;
    const std::string genes_from = genes_given      ? "--genes"
                                   : genes_recorded ? "the run's models file"
                                                    : "the default, the model size: the run's "
                                                      "answer is not recorded";
    const bool period_given = options.mutation_period != 1000000.0;
    const bool period_recorded = models && models->answers.mutation_period;
    const std::string period_from = period_given      ? "--period"
                                    : period_recorded ? "the run's models file"
                                                      : "the default: the run's answer is not "
                                                        "recorded";
    char period[64];
    std::snprintf(period, sizeof period, "%.17g", run.mutation_period);
    text += "; genes kept " + std::to_string(genes) + " (" + genes_from + "), mutation period " +
            period + " (" + period_from + ")";
    json["genes_kept"] = genes;
    json["genes_kept_from"] = genes_from;
    json["mutation_period"] = run.mutation_period;
    json["mutation_period_from"] = period_from;
  }
  if (letter == 'n' || letter == 'g') {
    // The run's own seed would repeat its draws; each rerun draws anew, from --seed.
    text += "; each rerun's draws seeded from --seed " + std::to_string(options.seed);
    json["draws_seeded_from"] = options.seed;
    if (models && models->answers.seed) json["run_seed"] = *models->answers.seed;
  }
  if (letter == 'c') text += "; the model's own descriptors in every rerun";
  context.rerun_settings = text;
  context.rerun_json = json;
}

std::string default_out_dir(const std::string& report_path) {
  const std::filesystem::path path(report_path);
  return (path.parent_path() / (path.stem().string() + ".validation")).string();
}

// The files validate writes into its folder, in the order they are put in place.
const char* const kOutputNames[] = {
    "compounds.tsv", "summary.json",        "observed_vs_predicted.svg",
    "williams.svg",  "y_randomisation.svg", "report.html"};

// The inputs must be readable files, and no output may be one of them.
void check_files(const ValidateOptions& options, const std::string& ids_path,
                 const std::filesystem::path& dir) {
  RunFiles files;
  const std::pair<std::string, const char*> inputs[] = {{options.report, "the report"},
                                                        {options.train, "the training set"},
                                                        {options.test, "the test set"},
                                                        {ids_path, "the compound ids file"}};
  for (const auto& [path, what] : inputs) {
    if (path.empty()) continue;
    if (std::string problem; !check_input_file(path, what, problem)) throw RunFailure(problem);
    files.add_input(path, what);
  }
  for (const char* name : kOutputNames) files.add_output((dir / name).string());
  if (std::string problem; !files.check(problem)) throw RunFailure(problem);
}

RerunProgress terminal_progress() {
  if (!isatty(STDERR_FILENO)) return nullptr;
  return [](int done, int total) {
    std::fprintf(stderr, "\rY-randomisation: %d of %d reruns", done, total);
    if (done == total) std::fprintf(stderr, "\n");
    std::fflush(stderr);
  };
}

// The SMILES of the compounds in the result's order (training rows, then test rows), when the
// compound list holds them; empty otherwise.
std::vector<std::string> compound_smiles(const ValidationResult& result, const CompoundIds* ids) {
  if (ids == nullptr || (ids->training_smiles.empty() && ids->test_smiles.empty())) return {};
  std::vector<std::string> smiles;
  std::size_t training = 0, test = 0;
  for (const CompoundResult& compound : result.compounds) {
    const std::vector<std::string>& from = compound.test ? ids->test_smiles : ids->training_smiles;
    const std::size_t row = compound.test ? test++ : training++;
    smiles.push_back(row < from.size() ? from[row] : std::string());
  }
  return smiles;
}

int run_validate(const ValidateOptions& options) {
  std::string ids_path = options.ids;
  if (ids_path.empty() && std::filesystem::exists(compound_ids_path_for(options.train)))
    ids_path = compound_ids_path_for(options.train);
  const std::filesystem::path dir =
      options.out.empty() ? default_out_dir(options.report) : options.out;
  check_files(options, ids_path, dir);
  std::string report_error;
  const std::optional<velkor::ParsedReport> read_back =
      velkor::read_report_file(options.report, report_error);
  if (!read_back) throw RunFailure(report_error);
  const velkor::ParsedReport& report = *read_back;
  std::optional<velkor::Parameters> train_block;
  std::string data_error;
  const std::optional<DataSet> train_read =
      read_data_set_file(options.train, &train_block, data_error);
  if (!train_read) throw RunFailure(data_error);
  const DataSet& train = *train_read;
  if (options.folds > train.m)
    throw RunFailure("--folds " + std::to_string(options.folds) + " is more than the " +
                     std::to_string(train.m) + " training compounds: give at most " +
                     std::to_string(train.m) +
                     " (as many folds as compounds is leave-one-out, which the summary reports as "
                     "Q2 leave-one-out)");
  std::optional<DataSet> test;
  if (!options.test.empty()) {
    test = read_data_set_file(options.test, nullptr, data_error);
    if (!test) throw RunFailure(data_error);
  }
  std::optional<CompoundIds> ids;
  if (!ids_path.empty()) {
    std::string error;
    ids = read_compound_ids(ids_path, error);
    if (!ids || !check_compound_ids(*ids, ids_path, train, test ? &*test : nullptr, error))
      throw RunFailure(error);
    // An ids file written for a split names its test compounds; without --test they are not used.
    if (!test) ids->test.clear();
  }

  ValidationSettings settings;
  settings.model_number = options.model;
  settings.folds = options.folds;
  settings.repeats = options.repeats;
  settings.y_runs = options.y_runs;
  settings.seed = options.seed;
  settings.jobs = options.jobs > 0 ? options.jobs : usable_cores();
  const int k = report.models.empty() ? 0
                                      : (options.model == 0 ? report.models.back().k
                                         : options.model <= static_cast<int>(report.models.size())
                                             ? report.models[options.model - 1].k
                                             : 0);
  std::string models_note;
  const std::optional<velkor::ModelsFile> models =
      read_run_models(options.report, report, train, models_note);
  if (!models_note.empty()) std::printf("note: %s\n", models_note.c_str());
  settings.run = strategy_run(report, train_block, models, options, k);
  ValidationContext context;
  if (options.y_runs > 0)
    describe_reruns(settings.run, models, report.parameters.has_value(), options, context);
  std::string error;
  const std::optional<ValidationResult> validated =
      validate_model(report, train, test ? &*test : nullptr, ids ? &*ids : nullptr, settings,
                     terminal_progress(), error);
  if (!validated) throw RunFailure(error);
  const ValidationResult& result = *validated;

  context.report_path = options.report;
  context.train_path = options.train;
  context.test_path = options.test;
  context.ids_path = ids_path;
  context.activity = options.activity;
  context.units = options.units;
  context.seed = options.seed;
  if (ids) context.split = ids->split;
  context.generated = utc_now(/*to_the_minute=*/true);
  context.version = VELKIT_VERSION;

  std::error_code failed;
  std::filesystem::create_directories(dir, failed);
  if (failed)
    throw RunFailure("Can not make the folder '" + dir.string() + "': " + failed.message());
  PagePlots plots;
  RenderedPlot observed = observed_vs_predicted_plot(result, context);
  RenderedPlot williams = williams_plot(result);
  plots.observed_vs_predicted = std::move(observed.svg);
  plots.observed_vs_predicted_unlabelled = std::move(observed.unlabelled);
  plots.williams = std::move(williams.svg);
  plots.williams_unlabelled = std::move(williams.unlabelled);
  if (result.randomisation) plots.y_randomisation = y_randomisation_svg(result);
  plots.smiles = compound_smiles(result, ids ? &*ids : nullptr);
  // The folder's files go into place together, and a Y-randomisation plot of an earlier run
  // does not stay beside the files of a run without one.
  std::vector<OutputText> outputs = {
      {(dir / "compounds.tsv").string(), compounds_tsv(result)},
      {(dir / "summary.json").string(),
       summary_json(result, context).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
           "\n"},
      {(dir / "observed_vs_predicted.svg").string(), plots.observed_vs_predicted},
      {(dir / "williams.svg").string(), plots.williams}};
  if (result.randomisation)
    outputs.push_back({(dir / "y_randomisation.svg").string(), plots.y_randomisation});
  outputs.push_back({(dir / "report.html").string(), html_report(result, context, plots)});
  const std::optional<PredictionModel> model = model_from_validation(
      result, train, options.activity, provenance_now(options.report, options.train), error);
  if (!model) throw RunFailure(error);
  outputs.push_back(
      {(dir / "model.json").string(),
       model_json(*model).dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"});
  if (std::string problem; !write_whole_files(outputs, problem)) throw RunFailure(problem);
  if (!result.randomisation) {
    std::error_code ignored;
    std::filesystem::remove(dir / "y_randomisation.svg", ignored);
  }

  print_summary(stdout, result, context);
  std::printf(
      "\nWritten in %s: compounds.tsv, summary.json, observed_vs_predicted.svg, williams.svg, %sreport.html, model.json\n",
      dir.string().c_str(), result.randomisation ? "y_randomisation.svg, " : "");
  std::printf("%s\n", (dir / "report.html").string().c_str());
  return 0;
}

}  // namespace

void add_validate_command(CLI::App& app, int& exit_status) {
  auto options = std::make_shared<ValidateOptions>();
  CLI::App* command = app.add_subcommand(
      "validate",
      "Validate a model of a velkor report: refit on the training set, statistics of the fit and of an external "
      "test set, applicability domain, Y-randomisation; writes a summary, summary.json, compounds.tsv, three SVG "
      "plots and report.html");
  command
      ->add_option("REPORT", options->report,
                   "velkor report (batch report file or saved console output)")
      ->required()
      ->check(CLI::ExistingFile);
  command
      ->add_option("--train", options->train,
                   "training set: the velkor data set the report was made from")
      ->required()
      ->check(CLI::ExistingFile);
  command
      ->add_option("--test", options->test,
                   "external test set in the same layout (descriptors matched by name)")
      ->check(CLI::ExistingFile);
  command
      ->add_option(
          "--ids", options->ids,
          "compound ids (id<TAB>set<TAB>row); default: TRAIN-stem.compounds.tsv beside TRAIN when present")
      ->check(CLI::ExistingFile);
  command
      ->add_option("--model", options->model,
                   "the N-th model block of the report (default: the last)")
      ->check(count_range(1));
  command->add_option("--out", options->out,
                      "folder for the files (default: REPORT-stem.validation beside REPORT)");
  command
      ->add_option("--y-randomise", options->y_runs,
                   "Y-randomisation reruns of the report's strategy (default 0)")
      ->check(count_range(0));
  command->add_option("--seed", options->seed,
                      "seed of the cross-validation folds and the Y-randomisation (default 1)");
  command
      ->add_option("--folds", options->folds,
                   "folds of the leave-many-out cross-validation (default 5)")
      ->check(count_range(2));
  command
      ->add_option("--repeats", options->repeats,
                   "repeats of the leave-many-out cross-validation (default 20)")
      ->check(count_range(1));
  command
      ->add_option("--jobs,-j", options->jobs,
                   "threads for the leave-many-out repeats and the Y-randomisation reruns; the "
                   "results are the same for every number (default: the cores this process may "
                   "use)")
      ->check(CLI::Range(1, 1024));
  command->add_option("--activity", options->activity,
                      "name of the activity in the equation and the plots");
  command->add_option("--units", options->units, "units of the activity, for the plots' axes");
  command
      ->add_option(
          "--strategy", options->strategy,
          "Y-randomisation: strategy letter of the report's run (f b s h n g c), when the report has no "
          "parameter echo or to change it")
      ->check(CLI::IsMember({"f", "b", "s", "h", "n", "g", "c"}));
  command->add_option("--max", options->max,
                      "Y-randomisation: highest inter-correlation in a model");
  command->add_option("--remove", options->remove,
                      "Y-randomisation: 1 removes inter-correlated descriptors first");
  command->add_option("--min", options->min,
                      "Y-randomisation: correlation above which descriptors are removed");
  command->add_option("--start", options->start,
                      "Y-randomisation: first descriptor of the heavy algorithm");
  command->add_option("--genes,--genes-kept", options->genes_kept,
                      "Y-randomisation, genetic algorithm: genes kept (default: the run's, from "
                      "its models file, else the model size)");
  command->add_option("--period,--mutation-period", options->mutation_period,
                      "Y-randomisation, genetic algorithm: mutation period (default: the run's, "
                      "from its models file, else 1000000)");
  command->callback([options, &exit_status] {
    exit_status = run_or_fail("validate", [&] { return run_validate(*options); });
  });
}

}  // namespace velkit
