// velkit predict: a model file applied to new compounds, with prediction intervals and the
// applicability domain, written as a table, a summary, JSON and a page.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "commands/commands.h"
#include "common/output_file.h"
#include "page/prediction_page.h"
#include "predict/compound_source.h"
#include "predict/model_file.h"
#include "predict/prediction.h"
#include "predict/prediction_outputs.h"
#include "predict/structure_source.h"

namespace velkit {

namespace {

struct PredictOptions {
  std::string model;
  std::string table;
  std::string smiles;  // or structures: a SMILES file or table, or an SD file
  std::string sdf;
  unsigned jobs = 0;
  std::string out;
  std::optional<std::string> id;
  std::optional<std::string> activity;
  std::string html;
  std::string json;
};

void write_or_throw(const std::string& path, const std::string& text) {
  if (std::string problem; !write_whole_file(path, text, problem))
    throw std::runtime_error(problem);
}

int run_predict(const PredictOptions& options) {
  RunFiles files;
  files.add_input(options.model, "the model file");
  const std::string input = !options.smiles.empty() ? options.smiles
                            : !options.sdf.empty()  ? options.sdf
                                                    : options.table;
  files.add_input(input, options.table.empty() ? "the structure file" : "the table");
  files.add_output(options.out);
  if (!options.json.empty()) files.add_output(options.json);
  const std::filesystem::path dir(options.html);
  if (!options.html.empty())
    for (const char* name : {"insubria.svg", "predictions.svg", "predictions.html"})
      files.add_output((dir / name).string());
  if (std::string problem; !files.check(problem)) throw std::runtime_error(problem);
  std::string error;
  const std::optional<PredictionModel> model_read = read_model_file(options.model, error);
  if (!model_read) throw std::runtime_error(error);
  const PredictionModel& model = *model_read;
  SourceOptions source_options;
  source_options.id_column = options.id;
  source_options.activity_column = options.activity;
  std::unique_ptr<CompoundSource> source;
  if (options.table.empty()) {
    StructureSourceOptions structures;
    structures.smiles = options.smiles;
    structures.sdf = options.sdf;
    structures.id = options.id;
    structures.activity = options.activity;
    structures.jobs = options.jobs;
    std::vector<std::string> warnings;
    source = open_structure_source(structures, model, &warnings, error);
    if (!source) throw std::runtime_error(error);
    for (const std::string& warning : warnings) std::printf("warning: %s\n", warning.c_str());
  } else {
    source = open_compound_source(options.table, model, source_options, error);
    if (!source) throw std::runtime_error(error);
  }

  PredictionContext context;
  context.model_path = options.model;
  context.table_path = input;
  context.out_path = options.out;
  context.observed = options.activity.has_value();

  // OUT.tsv is written as the compounds come and put in place whole at the end.
  AtomicFile out(options.out);
  if (out.stream() == nullptr) {
    out.commit(error);
    throw std::runtime_error(error);
  }
  std::fputs(prediction_tsv_header(context.observed).c_str(), out.stream());
  const std::optional<PredictionSummary> predicted = predict_compounds(
      model, *source,
      [&](const CompoundRow& row, const CompoundPrediction* prediction) {
        const std::string line = prediction_tsv_line(model, row, prediction, context.observed);
        std::fwrite(line.data(), 1, line.size(), out.stream());
      },
      error);
  if (!predicted) throw std::runtime_error(error);
  const PredictionSummary& summary = *predicted;
  if (!out.commit(error)) throw std::runtime_error(error);

  std::string page;
  if (!options.html.empty()) {
    std::error_code failed;
    std::filesystem::create_directories(dir, failed);
    if (failed)
      throw std::runtime_error("Can not make the folder '" + dir.string() +
                               "': " + failed.message());
    const std::string insubria = insubria_svg(model, summary);
    const std::string histogram = prediction_histogram_svg(model, summary);
    page = (dir / "predictions.html").string();
    if (!write_whole_files({{(dir / "insubria.svg").string(), insubria},
                            {(dir / "predictions.svg").string(), histogram},
                            {page, prediction_html(model, summary, context, insubria, histogram)}},
                           error))
      throw std::runtime_error(error);
  }
  if (!options.json.empty())
    write_or_throw(options.json,
                   prediction_summary_json(model, summary, context)
                           .dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
                       "\n");

  print_prediction_summary(stdout, model, summary, context);
  std::printf("\nWritten: %s%s%s%s%s\n", options.out.c_str(), options.json.empty() ? "" : " ",
              options.json.c_str(), page.empty() ? "" : " ", page.c_str());
  if (!page.empty()) std::printf("%s\n", page.c_str());
  if (summary.predicted == 0) {
    std::fflush(stdout);
    return command_failure("predict", "no compound could be predicted");
  }
  return 0;
}

}  // namespace

void add_predict_command(CLI::App& app, int& exit_status) {
  auto options = std::make_shared<PredictOptions>();
  CLI::App* command = app.add_subcommand(
      "predict",
      "Predict new compounds with a model file: prediction, 95% prediction interval, leverage and "
      "the applicability domain (leverage, descriptor ranges, distance to the training set)");
  command
      ->add_option("MODEL", options->model,
                   "model file (model.json of velkit validate or velkit model)")
      ->required()
      ->check(CLI::ExistingFile);
  CLI::Option* table =
      command
          ->add_option(
              "TABLE", options->table,
              "the compounds: a descriptor table velkit import reads, or a velkor data set")
          ->check(CLI::ExistingFile);
  CLI::Option* smiles =
      command
          ->add_option("--smiles", options->smiles,
                       "the compounds as structures instead: a SMILES file or a table with a "
                       "SMILES column; the model's descriptors are computed as velkit descriptors "
                       "computes them")
          ->excludes(table);
  command->add_option("--sdf", options->sdf, "the compounds as an SD file")
      ->excludes(table)
      ->excludes(smiles);
  command->add_option("--jobs", options->jobs, "threads for the descriptors (default: every core)")
      ->check(count_range(1));
  command->add_option("-o,--out", options->out, "predictions to write (OUT.tsv)")->required();
  command->add_option("--id", options->id,
                      "the compound id column (default: as velkit import chooses it)");
  command->add_option(
      "--activity", options->activity,
      "the column of observed activities (a velkor data set: any name, its activities): adds "
      "residuals and the external statistics");
  command->add_option("--html", options->html,
                      "folder for the page (predictions.html) and its two plots");
  command->add_option("--json", options->json, "the summary as JSON");
  command->callback([options, &exit_status] {
    if (options->table.empty() && options->smiles.empty() && options->sdf.empty()) {
      exit_status =
          command_failure("predict", "give the compounds: TABLE, --smiles FILE or --sdf FILE", 2);
      return;
    }
    exit_status = run_or_fail("predict", [&] { return run_predict(*options); });
  });
}

}  // namespace velkit
