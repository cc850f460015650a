// The eight descriptor-selection strategies. Each receives the name list, the X matrix
// (m x n, row-major), the activity vector, m, n and the model size `variables`; four also take
// `max`, the exclusive upper limit of a reported model's highest inter-descriptor correlation.
// Each returns 0 at its normal end and -1 after a memory shortage.
#pragma once

#include "names.h"

namespace velkor {

int certain(const NameList& name, const double* x, const double* y, int m, int n, int variables);
int forward(const NameList& name, const double* x, const double* y, int m, int n, int variables);
// Deletes the names of the eliminated descriptors from the list.
int backward(NameList& name, const double* x, const double* y, int m, int n, int variables);
int stepfor(const NameList& name, const double* x, const double* y, int m, int n, int variables,
            double max);
int heavy(const NameList& name, const double* x, const double* y, int m, int n, int variables,
          double max);
int chance(const NameList& name, const double* x, const double* y, int m, int n, int variables,
           double max);
// Overwrites every descriptor value of x with a random number.
int nahoda(const NameList& name, double* x, const double* y, int m, int n, int variables);
int genetic(const NameList& name, const double* x, const double* y, int m, int n, int variables,
            double max);

}  // namespace velkor
