// The three plots of a validation, as SVG documents: observed against predicted activity, the
// Williams plot (standardised residual against leverage) and the Y-randomisation plot (r2
// against Q2 of the randomised reruns and of the real model).
#pragma once

#include <string>

#include "page/scatter_plot.h"
#include "validate/model_validation.h"
#include "validate/validation_outputs.h"

namespace velkit {

// The plots with the labels they drew and left out: at most a few flagged compounds are
// labelled, the others are for a list beside the plot.
RenderedPlot observed_vs_predicted_plot(const ValidationResult& result,
                                        const ValidationContext& context);
RenderedPlot williams_plot(const ValidationResult& result);

std::string observed_vs_predicted_svg(const ValidationResult& result,
                                      const ValidationContext& context);
std::string williams_svg(const ValidationResult& result);
// Only with Y-randomisation.
std::string y_randomisation_svg(const ValidationResult& result);

}  // namespace velkit
