/*
 * Puts a model held in memory into the form velkit's validation takes, a parsed report with one
 * model block, and turns the result into compact JSON and, on request, a page. validate_in_memory
 * drives the steps: the report, the compound ids, the settings, which take their run parameters
 * from that report, and then the validation itself. When that gives no result, its message is
 * thrown as InputError and nothing is rendered. The context filled in afterwards is handed to both
 * the summary and the page.
 */
#include "validation_call.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <utility>

#include "array_input.h"
#include "page/html_report.h"
#include "page/validation_plots.h"
#include "validate/model_validation.h"
#include "validate/validation_outputs.h"

namespace velkor_python {

namespace {

// A coefficient as a report would hold it, with all the digits of the double: the refit must
// give the same number.
velkor::ParsedCoefficient coefficient(const std::string& name, double value, double error) {
  char text[64];
  // One digit before the point and sixteen after it make 17 significant digits, enough to read
  // back the same double: 0.1 becomes 1.0000000000000001e-01. The longest finite value takes 24
  // characters, well within the buffer.
  std::snprintf(text, sizeof text, "%.16e", value);
  velkor::ParsedCoefficient reported;
  reported.name = name;
  reported.value = value;
  reported.value_text = text;
  reported.error = error;
  return reported;
}

// The model as the one block of a report of the run that found it.
velkor::ParsedReport model_report(const Model& model) {
  velkor::ParsedModel block;
  block.strategy = model.strategy;
  block.line = 1;
  block.compounds = model.m;
  block.k = model.k;
  block.r2 = model.r2;
  block.se = model.se;
  block.q2 = model.q2.value_or(-2.0);
  block.constant = coefficient("", model.intercept, model.intercept_error);
  for (int z = 0; z < model.k; ++z) {
    block.descriptors.push_back(coefficient(model.names[static_cast<std::size_t>(z)],
                                            model.coefficients[static_cast<std::size_t>(z)],
                                            model.errors[static_cast<std::size_t>(z)]));
  }
  velkor::ParsedReport report;
  report.parameters = model.parameters;
  // The strategy and size come from the model itself and replace those copied with the parameters,
  // so that the parameters agree with the single block below.
  report.parameters->algorithm = model.strategy;
  report.parameters->use = model.k;
  report.data_file = "(in memory)";
  report.models.push_back(std::move(block));
  return report;
}

nlohmann::json compounds_json(const velkit::ValidationResult& result) {
  nlohmann::json compounds = nlohmann::json::array();
  for (const velkit::CompoundResult& compound : result.compounds) {
    compounds.push_back({{"id", compound.id},
                         {"set", compound.test ? "test" : "training"},
                         {"observed", compound.observed},
                         {"predicted", compound.predicted},
                         {"residual", compound.residual},
                         {"standardised_residual", compound.domain.standardised_residual},
                         {"leverage", compound.domain.leverage},
                         {"outside_domain", compound.domain.outside_domain},
                         {"response_outlier", compound.domain.response_outlier}});
  }
  return compounds;
}

std::string page_of(const velkit::ValidationResult& result,
                    const velkit::ValidationContext& context) {
  velkit::PagePlots plots;
  velkit::RenderedPlot observed = velkit::observed_vs_predicted_plot(result, context);
  velkit::RenderedPlot williams = velkit::williams_plot(result);
  plots.observed_vs_predicted = std::move(observed.svg);
  plots.observed_vs_predicted_unlabelled = std::move(observed.unlabelled);
  plots.williams = std::move(williams.svg);
  plots.williams_unlabelled = std::move(williams.unlabelled);
  // The randomisation plot needs the randomisation's results; without them its field keeps its
  // default.
  if (result.randomisation) plots.y_randomisation = velkit::y_randomisation_svg(result);
  return velkit::html_report(result, context, plots);
}

}  // namespace

ValidationOutcome validate_in_memory(const Model& model, const ValidationRequest& request) {
  const velkor::ParsedReport report = model_report(model);
  std::optional<velkit::CompoundIds> ids;
  // Without any ids the validation gets a null pointer. Once either list is given, the other is
  // filled with numbered names when it is empty: with training ids and a test table of two
  // compounds, the test ids become test-1 and test-2. Without a test table the test list stays as
  // the request gave it.
  if (!request.train_ids.empty() || !request.test_ids.empty()) {
    ids.emplace();
    ids->training = request.train_ids;
    ids->test = request.test_ids;
    if (ids->training.empty()) {
      for (int i = 1; i <= request.train->m; ++i)
        ids->training.push_back("training-" + std::to_string(i));
    }
    if (ids->test.empty() && request.test) {
      for (int i = 1; i <= request.test->m; ++i) ids->test.push_back("test-" + std::to_string(i));
    }
  }
  velkit::ValidationSettings settings;
  settings.folds = request.folds;
  settings.repeats = request.repeats;
  settings.y_runs = request.y_runs;
  settings.seed = request.seed;
  settings.run.parameters = *report.parameters;
  settings.run.genes_kept = model.genes_kept;
  settings.run.mutation_period = model.mutation_period;
  std::string error;
  const std::optional<velkit::ValidationResult> validated = velkit::validate_model(
      report, *request.train, request.test, ids ? &*ids : nullptr, settings, nullptr, error);
  if (!validated) throw InputError(error);
  const velkit::ValidationResult& result = *validated;
  velkit::ValidationContext context;
  context.report_path = "(in memory)";
  context.train_path = "the training table";
  // These paths are only descriptive texts, as the tables have no files; the test path stays at
  // its default when there is no test table.
  if (request.test) context.test_path = "the test table";
  context.activity = request.activity;
  context.folds = request.folds;
  context.repeats = request.repeats;
  context.seed = request.seed;
  nlohmann::json summary = velkit::summary_json(result, context);
  summary["compounds"] = compounds_json(result);
  ValidationOutcome outcome;
  // An indent of -1 puts the object on one line. Ids and names come from the caller and may not be
  // valid UTF-8; with replace such bytes become the replacement character, where the default
  // handler would make dump throw.
  outcome.summary_json = summary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (request.page) outcome.page = page_of(result, context);
  return outcome;
}

}  // namespace velkor_python
