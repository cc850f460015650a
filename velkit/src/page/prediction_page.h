// The page of a prediction run: the Insubria graph (predicted activity against leverage, with h*
// and the training range, the training compounds faint behind the new ones), a histogram of the
// predictions and the compound table, the compounds outside the domain first. One self-contained
// HTML file in the style of validate's page; it loads nothing and runs no script.
#pragma once

#include <string>

#include "predict/prediction.h"
#include "predict/prediction_outputs.h"

namespace velkit {

std::string insubria_svg(const PredictionModel& model, const PredictionSummary& summary);
std::string prediction_histogram_svg(const PredictionModel& model,
                                     const PredictionSummary& summary);
std::string prediction_html(const PredictionModel& model, const PredictionSummary& summary,
                            const PredictionContext& context, const std::string& insubria,
                            const std::string& histogram);

}  // namespace velkit
