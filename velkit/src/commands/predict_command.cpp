// velkit predict: a model file applied to new compounds, with prediction intervals and the
// applicability domain, written as a table, a summary, JSON and a page.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "commands/commands.h"
#include "common/output_file.h"
#include "common/streamed_output.h"
#include "page/prediction_page.h"
#include "predict/compound_source.h"
#include "predict/model_file.h"
#include "predict/prediction.h"
#include "predict/prediction_outputs.h"

namespace velkit {

namespace {

struct PredictOptions {
  std::string model;
  std::string table;
  std::string out;
  std::optional<std::string> id;
  std::optional<std::string> activity;
  std::string html;
  std::string json;
};

void refuse_overwriting_inputs(const PredictOptions& options) {
  for (const std::string* output : {&options.out, &options.json})
    for (const std::string* input : {&options.model, &options.table})
      if (!output->empty() && same_file(*input, *output))
        throw PredictionError("the output " + *output + " would overwrite the input " + *input);
}

void write_or_throw(const std::string& path, const std::string& text) {
  std::string error;
  if (!write_whole_file(path, text, error)) throw PredictionError(error);
}

int run_predict(const PredictOptions& options) {
  refuse_overwriting_inputs(options);
  const PredictionModel model = read_model_file(options.model);
  SourceOptions source_options;
  source_options.id_column = options.id;
  source_options.activity_column = options.activity;
  const std::unique_ptr<CompoundSource> source =
      open_compound_source(options.table, model, source_options);

  PredictionContext context;
  context.model_path = options.model;
  context.table_path = options.table;
  context.out_path = options.out;
  context.observed = options.activity.has_value();

  StreamedOutput out;
  std::string error;
  if (!out.open(options.out, error)) throw PredictionError(error);
  out.write(prediction_tsv_header(context.observed));
  const PredictionSummary summary = predict_compounds(
      model, *source, [&](const CompoundRow& row, const CompoundPrediction* prediction) {
        out.write(prediction_tsv_line(model, row, prediction, context.observed));
      });
  if (!out.commit(error)) throw PredictionError(error);

  std::string page;
  if (!options.html.empty()) {
    const std::filesystem::path dir(options.html);
    std::error_code failed;
    std::filesystem::create_directories(dir, failed);
    if (failed)
      throw PredictionError("Can not make the folder '" + dir.string() + "': " + failed.message());
    const std::string insubria = insubria_svg(model, summary);
    const std::string histogram = prediction_histogram_svg(model, summary);
    write_or_throw((dir / "insubria.svg").string(), insubria);
    write_or_throw((dir / "predictions.svg").string(), histogram);
    page = (dir / "predictions.html").string();
    write_or_throw(page, prediction_html(model, summary, context, insubria, histogram));
  }
  if (!options.json.empty())
    write_or_throw(options.json, prediction_summary_json(model, summary, context).dump(2) + "\n");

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
  command
      ->add_option("TABLE", options->table,
                   "the compounds: a descriptor table velkit import reads, or a velkor data set")
      ->required()
      ->check(CLI::ExistingFile);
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
    try {
      exit_status = run_predict(*options);
    } catch (const std::exception& error) {
      std::fflush(stdout);
      exit_status = command_failure("predict", error.what());
    }
  });
}

}  // namespace velkit
