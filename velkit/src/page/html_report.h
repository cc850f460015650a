// The validation as one self-contained HTML page: the model, the statistics, the plots inline
// and the compound table. It loads nothing and runs no script.
#pragma once

#include <string>
#include <vector>

#include "validate/model_validation.h"
#include "validate/validation_outputs.h"

namespace velkit {

struct PagePlots {
  std::string observed_vs_predicted;  // SVG documents
  std::string williams;
  std::string y_randomisation;  // empty without Y-randomisation
  // The SMILES of each compound in the order of ValidationResult::compounds, "" where none is
  // known; empty when the compound list holds no structures. The page then draws them.
  std::vector<std::string> smiles;
  // The flagged compounds each plot had no room to label, named under it.
  std::vector<std::string> observed_vs_predicted_unlabelled;
  std::vector<std::string> williams_unlabelled;
};

std::string html_report(const ValidationResult& result, const ValidationContext& context,
                        const PagePlots& plots);

}  // namespace velkit
