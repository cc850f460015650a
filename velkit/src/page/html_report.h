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

// What the pages of velkit share: the style sheet, numbers with a minus sign, table cells with
// escaped text, and an SVG document made fit to stand inside a page.
const char* page_style();
std::string page_number(double value, int decimals = 4, bool significant = false);
std::string page_cell(const std::string& text, bool is_text = false);
std::string page_svg(const std::string& document);

std::string html_report(const ValidationResult& result, const ValidationContext& context,
                        const PagePlots& plots);

}  // namespace velkit
