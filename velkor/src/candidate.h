// Work arrays and the engine's report test shared by the searches over models of a fixed
// number k of descriptors (heavy, chance, random and genetic algorithms). Descriptor numbers
// count from 1 (number d is X column d - 1). The arrays are allocated once per search.
#pragma once

#include <vector>

#include "names.h"
#include "report.h"

namespace velkor {

struct CandidateWork {
  std::vector<double> block;    // m x k: the candidate's X columns
  std::vector<double> design;   // m x (k + 1): column 0 all 1.0, then the block
  std::vector<double> c;        // k + 1 coefficients, constant first
  std::vector<double> errors;   // k + 1 standard errors
  std::vector<int> model_cols;  // k 0-based X columns, for the report
  std::vector<int> selected;    // k descriptor numbers of the current candidate
};

// Allocates the arrays, the design matrix filled with 1.0 and the coefficients with zeros.
// After a memory shortage prints "Shortage of memory in the heavy algorithm.\n" and returns
// false.
bool allocate_work(CandidateWork& work, int m, int k);

// True when models of `variables` descriptors can be built from n descriptors; otherwise
// prints why not and returns false.
bool model_size_usable(int n, int variables);

// Copies the X columns of the k descriptor numbers `selected`, in their order, into the
// design matrix.
void load_candidate(CandidateWork& work, const double* x, int m, int n, const int* selected, int k);

// Fits the loaded candidate with zeroed coefficients and applies the report test: the fit
// succeeds, its r2 is strictly above kor and, when limit_correlation, its highest
// inter-descriptor correlation is strictly below max. r2 receives the fit's r2 and fit_ok
// whether the fit succeeded. The coefficients are left as the fit made them.
bool passes_report_test(CandidateWork& work, const double* y, int m, int k, double kor,
                        bool limit_correlation, double max, double& r2, bool& fit_ok);

// Prints the model report block of the loaded candidate (descriptor numbers `selected`).
void report_candidate(const BlockStyle& style, const NameList& name, CandidateWork& work,
                      const int* selected, int k, const double* y, int m, double r2, double ttest,
                      double ftest);

}  // namespace velkor
