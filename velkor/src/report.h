// The model report block that every strategy prints for each model it reports.
#pragma once

#include "names.h"

namespace velkor {

struct BlockStyle {
  const char* title;       // the strategy's title line, printed as it stands
  bool clear = true;       // clear the console first (never in a batch run)
  bool undefined_line = true;  // print the "U n d e f i n e d ..." line when r2 is outside [0, 1]
  bool single = false;     // single-descriptor variant (k = 1, no inter-correlation, no v2)
  bool exponent = false;   // coefficients and errors with "%7e"
  bool v2_in_rows = true;  // false: descriptor rows without their v2 value (random algorithm)
};

// Prints the block for a model of k descriptors. model_cols holds the k X-matrix columns
// (0-based) in model order, for the names; design is the m x (k+1) design matrix, c and errors
// the fit's k+1 values, constant first. Ends with a flush of standard output.
void print_model_block(const BlockStyle& style, const NameList& names, const int* model_cols,
                       int k, const double* design, const double* y, int m, const double* c,
                       const double* errors, double r2, double t_crit, double f_crit);

}  // namespace velkor
