// Dense row-major matrices of doubles: element (i, j) of a p x q matrix at i*q + j. The caller
// owns every array; sizes travel as ints and are not checked.
#pragma once

namespace velkor {

// multi (rows x columns) += matrixa (rows x midle) * matrixb (midle x columns). Always 0.
int multiply(const double* matrixa, const double* matrixb, double* multi, int columns, int rows,
             int midle);

// In place: n rows of m values become m rows of n values. 0, or -1 after a memory shortage.
int transpose(double* matrix, int m, int n);

// In-place Gauss-Jordan inverse of an n x n matrix, no pivoting. 0, or -1 for a zero pivot.
int inversion(double* matrix, int n);

// output (m x (n-1)) = input (m x n) without 0-based column `what`. Always 0.
int remcoll(double* output, const double* input, int m, int n, int what);

// Copies co (m x n) into columns 1..n of kam (m x (n+1)); column 0 is left as it is. Always 0.
int addone(double* kam, const double* co, int m, int n);

// cil (m x po) = the columns of x (m x n) whose 1-based numbers are listed in which. Always 0.
int copycol(const double* x, double* cil, const int* which, int m, int n, int po);

}  // namespace velkor
