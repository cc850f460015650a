// velkit model: the model file of a velkor model, without the rest of a validation.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "commands/commands.h"
#include "common/output_file.h"
#include "predict/model_file.h"
#include "strategy_titles.h"
#include "validate/model_validation.h"

namespace velkit {

namespace {

struct ModelOptions {
  std::string report;
  std::string train;
  std::string out;
  int model = 0;
  std::string activity = "activity";
};

int run_model(const ModelOptions& options) {
  RunFiles files;
  files.add_input(options.report, "the report");
  files.add_input(options.train, "the training set");
  files.add_output(options.out);
  if (std::string problem; !files.check(problem)) throw std::runtime_error(problem);
  std::string report_error;
  const std::optional<velkor::ParsedReport> read_back =
      velkor::read_report_file(options.report, report_error);
  if (!read_back) throw std::runtime_error(report_error);
  const velkor::ParsedReport& report = *read_back;
  std::string data_error;
  const std::optional<DataSet> train_read = read_data_set_file(options.train, nullptr, data_error);
  if (!train_read) throw std::runtime_error(data_error);
  const DataSet& train = *train_read;
  std::optional<CompoundIds> ids;
  if (std::filesystem::exists(compound_ids_path_for(options.train))) {
    std::string ids_error;
    ids = read_compound_ids(compound_ids_path_for(options.train), ids_error);
    if (!ids) throw std::runtime_error(ids_error);
    ids->test.clear();
  }
  ValidationSettings settings;
  settings.model_number = options.model;
  settings.repeats = 1;
  std::string error;
  const std::optional<ValidationResult> validated =
      validate_model(report, train, nullptr, ids ? &*ids : nullptr, settings, nullptr, error);
  if (!validated) throw std::runtime_error(error);
  const ValidationResult& result = *validated;
  const std::optional<PredictionModel> model = model_from_validation(
      result, train, options.activity, provenance_now(options.report, options.train), error);
  if (!model) throw std::runtime_error(error);
  if (!write_whole_file(
          options.out,
          model_json(*model).dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
          error))
    throw std::runtime_error(error);
  std::printf("Model %d of %d in %s: %s, %d descriptors, %d training compounds\n",
              result.model_number, result.model_count, options.report.c_str(),
              velkor::strategy_name(result.strategy), result.k, result.training_count);
  std::printf("%s\n", options.out.c_str());
  return 0;
}

}  // namespace

void add_model_command(CLI::App& app, int& exit_status) {
  auto options = std::make_shared<ModelOptions>();
  CLI::App* command = app.add_subcommand(
      "model",
      "Write the model file (JSON) of a model of a velkor report, refitted on its training set, "
      "for velkit predict");
  command->add_option("REPORT", options->report, "velkor report")
      ->required()
      ->check(CLI::ExistingFile);
  command
      ->add_option("--train", options->train,
                   "training set: the velkor data set the report was made from")
      ->required()
      ->check(CLI::ExistingFile);
  command
      ->add_option("--model", options->model,
                   "the N-th model block of the report (default: the last)")
      ->check(count_range(1));
  command->add_option("--activity", options->activity, "name of the activity (default activity)");
  command->add_option("-o,--out", options->out, "model file to write (MODEL.json)")->required();
  command->callback([options, &exit_status] {
    exit_status = run_or_fail("model", [&] { return run_model(*options); });
  });
}

}  // namespace velkit
