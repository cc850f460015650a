// The first step of forward and stepwise forward selection: the descriptor most correlated
// with the activity.
#pragma once

#include "candidate.h"
#include "dataset.h"
#include "run.h"

namespace velkor {

// Runs through the descriptors in column order and reports, as a single-descriptor block with
// `title`, each one whose |r| against the activity is strictly above the best so far. The
// strict comparison keeps the lowest column of equal values and never takes a NaN (a constant
// column). The fit's result is not consulted here: the block shows what the fit left. Returns
// the 0-based column chosen, -1 when none was; counts fits and blocks into result. `columns`,
// when not null, holds the X matrix by columns (n x m, as the table of cross-products keeps
// it), from which each descriptor's values are read in one pass instead of one value per row.
int first_descriptor(Run& run, const DataSet& data, const char* title, SearchResult& result,
                     const double* columns = nullptr);

}  // namespace velkor
