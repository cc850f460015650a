// Conditioning stages that run on the driver's data before the model search.
#pragma once

#include <vector>

#include "names.h"

namespace velkor {

// Centres every column of the m x n X matrix on its mean. Always 0.
int centring(double* x, int m, int n);

// Scales every column of the m x n X matrix to [0, 1] by its minimum and maximum.
int minimax(double* x, int m, int n);

// Deletes every descriptor whose values are all exactly zero from x and the name list, one line
// per deletion, using vystup (the driver's work block of m x n doubles) and lowering n.
// 0 to go on; -1 when the run must end (its message already printed).
int remove_zero_descriptors(NameList& names, double* x, std::vector<double>& vystup, int m,
                            int& n);

// Removal of inter-correlated descriptors above `min`; lowers n in place.
int delebad(NameList& names, double* x, const double* y, int m, int& n, double min);

// Highest |r| between any two columns of the m x n matrix x (0 when no pair has a defined r
// above 0); with w, also prints the table of all pairs. -1.0 after a memory shortage.
double selfcorrel(const double* x, int m, int n, bool w, const NameList& names);

// Inter-descriptor r-squared report.
int inter_r(const NameList& names, const double* x, int m, int n);

// The report's lines alone: every descriptor (n >= 2) regressed on the others, with or without
// the constant. 0, or -1 after a memory shortage.
int inter_r_table(const NameList& names, const double* x, int m, int n, bool intercept);

}  // namespace velkor
