// The applicability domain of a linear model: the leverage of every compound against the
// training design matrix, the warning leverage h* = 3p/m (p = k + 1 columns with the constant),
// and the standardised residuals (residual over the standard error of estimate s). Nothing here
// prints.
#pragma once

#include <optional>
#include <vector>

namespace velkit {

struct DomainPoint {
  double leverage;               // h = x' (X'X)^-1 x
  double standardised_residual;  // (y - y_hat) / s
  bool outside_domain;           // h > h*
  bool response_outlier;         // |standardised residual| > 3
};

constexpr double kResponseOutlierLimit = 3.0;

// h* = 3 (k + 1) / m for a model of k descriptors fitted on m compounds.
double warning_leverage(int k, int m);

// What the leverage of any compound needs from the training design: with the constant among the
// columns, h = 1/m + d' (D'D)^-1 d, where D holds the descriptor columns centred on their
// training means and d the compound's descriptors centred the same way. Centring first keeps the
// factorisation accurate for descriptors whose mean is large against their spread.
struct LeverageFactor {
  int m = 0;                     // training compounds
  int k = 0;                     // descriptors
  std::vector<double> means;     // the k training means
  std::vector<double> cholesky;  // lower Cholesky factor L of D'D, k x k row-major
};

// The factor of the m x p training design matrix (column 0 the constant); nullopt when X'X is
// singular.
std::optional<LeverageFactor> leverage_factor(const std::vector<double>& design, int m, int p);

// The leverage of one compound from its k descriptor values (without the constant).
double leverage(const LeverageFactor& factor, const double* descriptors);

// (X'X)^-1 of the training design with the constant, p x p row-major (p = k + 1), from the
// factor: [[1/m + u'S^-1 u, -u'S^-1], [-S^-1 u, S^-1]] with S = D'D and u the means.
std::vector<double> cross_product_inverse(const LeverageFactor& factor);

// The leverage of each row of `rows` (p columns each, the constant first) against the m x p
// training design matrix `design`; nullopt when X'X is singular.
std::optional<std::vector<double>> leverages(const std::vector<double>& design, int m, int p,
                                             const std::vector<double>& rows);

// The domain points from the leverages and the residuals, with the standard error s and h*.
std::vector<DomainPoint> domain_points(const std::vector<double>& leverage,
                                       const std::vector<double>& residuals, double s,
                                       double h_star);

}  // namespace velkit
