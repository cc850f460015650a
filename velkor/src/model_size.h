// The checks of the model size against the data set, before and after the removal of
// inter-correlated descriptors: a batch run ends on a size it cannot use, the dialogue asks
// again.
#pragma once

#include "run.h"

namespace velkor {

// The question the dialogue repeats until it reads a model size.
extern const char* const write_how_many;

// Reads an integer from the console, printing `again` and discarding pending input after
// every failure.
int read_model_size(Run& run, const char* again);

// The model size may not exceed the n descriptors present nor leave no degree of freedom with
// m compounds, and must be at least 1. A batch run ends (false, after the message), the
// dialogue asks again (unless too few compounds leave no size to ask for). true when `use`
// can be used.
bool check_model_size(Run& run, int& use, int m, int n);

// After the removal stage fewer descriptors may remain than the model wants: the same checks,
// with their own wording.
bool recheck_model_size(Run& run, int& use, int m, int n);

}  // namespace velkor
