// Fits of models with a constant from sums of products formed once per search. Every element
// of X'X and X'y of a candidate's design matrix is a sum over the compounds in row order from
// zero, which depends only on the two columns involved: taken from the table, the fit and its
// statistics are the same numbers, bit for bit, as regresion and corrcoef give on the design
// matrix, at O(m k) instead of O(m k^2) per candidate.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "validation.h"

namespace velkor {

struct CrossProducts {
  int m = 0;
  int n = 0;
  std::vector<double> xx;       // n x n: sum over compounds of x_a x_b, in row order
  std::vector<double> sum_x;    // n: sum of 1.0 * x_a, as the constant column meets column a
  std::vector<double> xy;       // n: sum of x_a y
  double ones = 0.0;            // sum of 1.0 * 1.0
  double sum_y = 0.0;           // sum of 1.0 * y
  std::vector<double> columns;  // n x m: X by columns, so a prediction pass reads one column
  double mean_y = 0.0;          // corrcoef's mean of y and sum of squares about it, the same
  double tss = 0.0;             // numbers for every candidate
  double yy = 0.0;              // sum of y^2, for the bound of regresion_from_products
  // Work arrays of one fit, (k + 1) x (k + 1) and k + 1 values, and m predictions.
  std::vector<double> product, xty, predicted;
  std::vector<double> product_copy;  // X'X of a fit with a floor, kept from its inversion
  // Per column: corrcoef's sum of squares about the mean when the column is the dependent
  // (vnitrni_r2), formed on first use; NaN until then.
  std::vector<double> column_tss;
  // n x n: paircorcoef of columns a and b in that order, formed on first use (pair_known).
  std::vector<double> pair_r;
  std::vector<char> pair_known;
};

// Forms the table for the m x n X matrix x and activities y. False after a memory shortage
// (nothing printed): the caller keeps fitting by regresion.
bool prepare_cross_products(CrossProducts& table, const double* x, const double* y, int m, int n);

// The fit of the model with a constant on the k 0-based X columns `cols`, in that order: adds
// the coefficients to c (zero it first), writes the errors, returns 0 or -1 and notes in failure
// what regresion notes on the design matrix, and on success sets r2 to corrcoef's value.
// With a floor: returns 1 instead, r2 and the errors not formed, when the fit succeeds and its
// r2 is proven to be at most *floor (the caller then only needs to know that it is no higher).
// A fit that returns 0 sets *se, when given, to stanerror's value for the design matrix and c:
// the same sum of squared residuals, formed once here.
int regresion_from_products(CrossProducts& table, const double* y, const int* cols, int k,
                            double* c, double* errors, double& r2, std::string& failure,
                            const double* floor = nullptr, double* se = nullptr);

// The report block's two further fits, the same numbers bit for bit as the engine's routines on
// the design matrix [1 | x_cols] (cols: k 0-based X columns), at O(m k) each instead of
// O(m k^2). No value when the inversion fails or memory is short: the caller then runs the
// engine's routine, which prints the same messages as always.
//
// nokonst: the model on the k columns without the constant.
std::optional<NoConstantFit> nokonst_from_products(CrossProducts& table, const double* y,
                                                   const int* cols, int k);
// vnitrni_r2 of the design column dep (2 ... k + 1, the constant being column 1): the r2 of X
// column cols[dep - 2] on the constant and the other k - 1 columns.
std::optional<double> vnitrni_r2_from_products(CrossProducts& table, const int* cols, int k,
                                               int dep);

// incorrel of the design matrix [1 | x_cols]: the highest |r| of the k columns' pairs in model
// order, each pair's paircorcoef formed once per table and kept, so the same bits.
double incorrel_from_products(CrossProducts& table, const int* cols, int k);

}  // namespace velkor
