// Least-squares fit by the normal equations and the statistics every report prints.
// x is an m x n design matrix (column 0 the constant where there is one), y has m values,
// c and errors have n values in the column order of x. A routine that fails appends its
// message to `failure` (see failure.h) and returns its failure value; nothing is printed.
#pragma once

#include <string>

namespace velkor {

// Adds the least-squares coefficients to c (zero it first) and writes their standard errors.
// 0 after a fit, -1 on failure.
int regresion(const double* x, const double* y, double* c, double* errors, int m, int n,
              std::string& failure);

// Standard error of estimate, sqrt(RSS / (m - n)); -1.0 after a memory shortage.
double stanerror(const double* x, const double* y, const double* c, int m, int n,
                 std::string& failure);

// r-squared 1 - RSS/TSS, TSS about the mean of y; -1.0 after a memory shortage.
double corrcoef(const double* x, const double* y, const double* c, int m, int n,
                std::string& failure);

// Signed Pearson r of two vectors of n values; NaN when one is constant.
double paircorcoef(const double* xa, const double* xb, int n);

// |paircorcoef(column a, column b)| for every ordered pair a != b of the columns from `from` on
// of the m x n matrix x (row by row) into the n x n out, whose diagonal and pairs with a column
// before `from` are left as they are. Each column's mean and spread and each pair's cross sum
// are formed once, by paircorcoef's own operations in its order: the same numbers, bit for bit,
// in both argument orders. Allocates.
void paircorcoef_table(const double* x, int m, int n, int from, double* out);

// Highest |r| between columns 1 .. n-1 of the m x n design matrix x; -1.0 after a shortage.
double incorrel(const double* x, int m, int n, std::string& failure);

}  // namespace velkor
