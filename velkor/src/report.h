// The model report block that every strategy prints for each model it reports.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cross_products.h"
#include "names.h"
#include "run.h"

namespace velkor {

struct BlockStyle {
  const char* title;           // the strategy's title line, printed as it stands
  bool clear = true;           // clear the console first (never in a batch run)
  bool undefined_line = true;  // print the "U n d e f i n e d ..." line when r2 is outside [0, 1]
  bool single = false;         // single-descriptor variant (k = 1, no inter-correlation, no v2)
  bool exponent = false;       // coefficients and errors with "%7e"
  bool v2_in_rows = true;      // false: descriptor rows without their v2 value (random algorithm)
};

// A fitted model as the block shows it.
struct ReportedModel {
  const int* columns;    // the k X-matrix columns (0-based) in model order, for the names
  int k;                 // descriptors in the model
  const double* design;  // m x (k + 1) design matrix, the constant first
  const double* y;       // m activities
  int m;                 // compounds
  const double* c;       // k + 1 coefficients, constant first
  const double* errors;  // k + 1 standard errors
  double r2;             // the fit's r2
  double t_crit;         // critical Student t
  double f_crit;         // critical Fisher F
  // The cross-products of the X matrix that `columns` index, or null: with it (and fast fits)
  // the fits without the constant and of each descriptor on the others are taken from it.
  CrossProducts* products = nullptr;
  // The standard error stanerror gives for design, y and c, when the fit has formed it already
  // (regresion_from_products); null: the block forms it.
  const double* se = nullptr;
};

// The numbers of one printed block, exact (the block shows them rounded), for a program that
// goes on working with the model: what a search hands over besides its report.
struct ModelSummary {
  std::vector<int> columns;  // k 0-based columns of the searched data set, model order
  // The same columns in the data set before the conditioning removed any (run_batch fills
  // them; equal to columns when nothing was removed).
  std::vector<int> first_columns;
  std::vector<std::string> names;    // their names
  std::vector<double> coefficients;  // k + 1, constant first
  std::vector<double> errors;        // k + 1 standard errors
  int m = 0;                         // compounds
  int k = 0;                         // descriptors
  double r = 0.0;                    // multiple r: the square root of r2
  double r2 = 0.0;
  double se = 0.0;  // standard error of the estimate
  double f = 0.0;   // Fisher F
  double t_crit = 0.0;
  double f_crit = 0.0;
  double q2 = 0.0;          // leave-one-out Q2, when defined
  bool q2_defined = false;  // false: the block shows "Q-squared: undefined"
  // Highest inter-pairwise r of the descriptors; absent in the single-descriptor block.
  std::optional<double> r_max;
  // The model without its constant, when the block shows it as the better one.
  bool no_constant_better = false;
  double no_constant_r2 = 0.0;
  double no_constant_se = 0.0;
  double no_constant_f = 0.0;
};

// Prints the block to the run's report stream; a model without its constant that fits better
// is shown inside it, with a pause. Ends with a flush of the stream; throws ReportLost when a
// write to the report has failed. Returns the block's numbers, with the columns and names of
// model.columns in `names`.
ModelSummary print_model_block(Run& run, const BlockStyle& style, const NameList& names,
                               const ReportedModel& model);

}  // namespace velkor
