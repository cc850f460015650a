// What velkit predict writes: OUT.tsv line by line, the summary for people, and the summary as
// JSON.
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "predict/prediction.h"

namespace velkit {

struct PredictionContext {
  std::string model_path;
  std::string table_path;
  std::string out_path;
  bool observed = false;  // --activity given
};

// The header line of OUT.tsv.
std::string prediction_tsv_header(bool observed);
// One compound's line; `prediction` null for a compound that cannot be predicted.
std::string prediction_tsv_line(const PredictionModel& model, const CompoundRow& row,
                                const CompoundPrediction* prediction, bool observed);

void print_prediction_summary(std::FILE* out, const PredictionModel& model,
                              const PredictionSummary& summary, const PredictionContext& context);

nlohmann::json prediction_summary_json(const PredictionModel& model,
                                       const PredictionSummary& summary,
                                       const PredictionContext& context);

// "y = 0.98 - 0.064 MR + ...", the model's equation with the activity's name.
std::string prediction_equation(const PredictionModel& model);

}  // namespace velkit
