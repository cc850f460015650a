#include "predict/prediction_outputs.h"

#include <cmath>

#include "strategy_titles.h"
#include "validate/validation_outputs.h"

namespace velkit {

namespace {

// Exact figures, as validate's compounds.tsv writes them: they read back as the same double.
std::string exact(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

nlohmann::json or_null(double value) {
  return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json();
}

}  // namespace

std::string prediction_equation(const PredictionModel& model) {
  std::string equation = model.activity + " = " + figure(model.constant, 6, true);
  for (const ModelDescriptor& d : model.descriptors)
    equation += (d.coefficient < 0 ? " - " : " + ") + figure(std::fabs(d.coefficient), 6, true) +
                " " + d.name;
  return equation;
}

std::string prediction_tsv_header(bool observed) {
  return std::string("id\tline\tpredicted\tlower_95\tupper_95\t") +
         (observed ? "observed\tresidual\tstandardised_residual\t" : "") +
         "leverage\tdistance\tdomain\treasons\n";
}

std::string prediction_tsv_line(const PredictionModel& model, const CompoundRow& row,
                                const CompoundPrediction* prediction, bool observed) {
  std::string line = row.id + "\t" + std::to_string(row.line) + "\t";
  if (prediction == nullptr) {
    line += observed ? "\t\t\t\t\t\t\t\tnot predicted\t" : "\t\t\t\t\tnot predicted\t";
    return line + row.problem + "\n";
  }
  line += exact(prediction->predicted) + "\t" + exact(prediction->lower) + "\t" +
          exact(prediction->upper) + "\t";
  if (observed) {
    if (row.observed) {
      const double residual = *row.observed - prediction->predicted;
      line +=
          exact(*row.observed) + "\t" + exact(residual) + "\t" + exact(residual / model.s) + "\t";
    } else {
      line += "\t\t\t";
    }
  }
  line += exact(prediction->leverage) + "\t" + exact(prediction->distance) + "\t" +
          (prediction->inside() ? "inside" : "outside") + "\t" +
          domain_reasons(model, *prediction) + "\n";
  return line;
}

void print_prediction_summary(std::FILE* out, const PredictionModel& model,
                              const PredictionSummary& summary, const PredictionContext& context) {
  std::fprintf(out, "Model %s: %s, %d descriptors, %d training compounds\n",
               context.model_path.c_str(), velkor::strategy_name(model.provenance.strategy),
               model.k, model.m);
  std::fprintf(out, "\n  %s\n\n", prediction_equation(model).c_str());
  std::fprintf(out, "Compounds: %s\n", summary.source.c_str());
  std::fprintf(out, "  %zu read, %zu predicted, %zu not predicted\n", summary.read,
               summary.predicted, summary.unpredictable);
  for (const UnpredictableCompound& compound : summary.unpredictable_listed)
    std::fprintf(out, "  %-24s %s %zu: %s\n", compound.id.c_str(), summary.place, compound.line,
                 compound.reason.c_str());
  if (summary.unpredictable > summary.unpredictable_listed.size())
    std::fprintf(out, "  ... and %zu more (all of them in %s)\n",
                 summary.unpredictable - summary.unpredictable_listed.size(),
                 context.out_path.c_str());
  std::fprintf(out, "\nApplicability domain\n");
  std::fprintf(out, "  %-28s %zu\n", "inside", summary.inside);
  std::fprintf(out, "  %-28s %zu\n", "outside", summary.predicted - summary.inside);
  std::fprintf(out, "  %-28s %zu (h* = 3(k+1)/m = %s)\n", "  leverage h > h*",
               summary.beyond_leverage, figure(model.warning_leverage).c_str());
  std::fprintf(out, "  %-28s %zu\n", "  outside a training range", summary.outside_range);
  std::fprintf(out, "  %-28s %zu (threshold %s, %d nearest)\n", "  far from the training set",
               summary.beyond_distance, figure(model.distance_threshold).c_str(), model.neighbours);
  if (summary.predicted > 0)
    std::fprintf(out, "  %-28s %s to %s\n", "predictions", figure(summary.lowest).c_str(),
                 figure(summary.highest).c_str());
  if (summary.external) {
    const ExternalStatistics& ext = *summary.external;
    std::fprintf(out, "\nObserved activities (%zu compounds)\n", summary.observed.size());
    print_external_statistics(out, ext);
  } else if (context.observed) {
    std::fprintf(out, "\nNo compound has both an observed activity and a prediction.\n");
  }
}

nlohmann::json prediction_summary_json(const PredictionModel& model,
                                       const PredictionSummary& summary,
                                       const PredictionContext& context) {
  nlohmann::json unpredictable = nlohmann::json::array();
  for (const UnpredictableCompound& compound : summary.unpredictable_listed)
    unpredictable.push_back(
        {{"id", compound.id}, {summary.place, compound.line}, {"reason", compound.reason}});
  nlohmann::json result = {
      {"model", context.model_path},
      {"table", context.table_path},
      {"predictions", context.out_path},
      {"activity", model.activity},
      {"equation", prediction_equation(model)},
      {"compounds",
       {{"read", summary.read},
        {"predicted", summary.predicted},
        {"not_predicted", summary.unpredictable},
        {"inside_domain", summary.inside},
        {"outside_domain", summary.predicted - summary.inside},
        {"beyond_warning_leverage", summary.beyond_leverage},
        {"outside_descriptor_range", summary.outside_range},
        {"beyond_distance_threshold", summary.beyond_distance}}},
      {"applicability_domain",
       {{"warning_leverage", model.warning_leverage},
        {"distance_threshold", model.distance_threshold},
        {"neighbours", model.neighbours}}},
      {"predicted_range", summary.predicted > 0 ? nlohmann::json{{"lowest", summary.lowest},
                                                                 {"highest", summary.highest}}
                                                : nlohmann::json()},
      {"not_predicted", unpredictable},
      {"not_predicted_listed", summary.unpredictable_listed.size()}};
  result["external"] = nullptr;
  if (summary.external) {
    const ExternalStatistics& ext = *summary.external;
    result["external"] = {{"compounds", summary.observed.size()},
                          {"rmsep", or_null(ext.rmsep)},
                          {"mae", or_null(ext.mae)},
                          {"q2_f1", or_null(ext.q2_f1)},
                          {"q2_f2", or_null(ext.q2_f2)},
                          {"q2_f3", or_null(ext.q2_f3)},
                          {"ccc", or_null(ext.ccc)},
                          {"r2", or_null(ext.r2)},
                          {"r2m_mean", or_null(ext.r2m_mean)},
                          {"delta_r2m", or_null(ext.delta_r2m)}};
  }
  return result;
}

}  // namespace velkit
