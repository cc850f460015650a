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

// The leverage of each row of `rows` (p columns each, the constant first) against the m x p
// training design matrix `design`; nullopt when X'X is singular.
std::optional<std::vector<double>> leverages(const std::vector<double>& design, int m, int p,
                                             const std::vector<double>& rows);

// The domain points from the leverages and the residuals, with the standard error s and h*.
std::vector<DomainPoint> domain_points(const std::vector<double>& leverage,
                                       const std::vector<double>& residuals, double s,
                                       double h_star);

}  // namespace velkit
