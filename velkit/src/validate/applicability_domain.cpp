#include "validate/applicability_domain.h"

#include <cmath>
#include <cstddef>

namespace velkit {

namespace {

// The lower Cholesky factor of the p x p symmetric matrix a, in place; false when a is not
// positive definite (a singular X'X).
bool cholesky(std::vector<double>& a, int p) {
  for (int j = 0; j < p; ++j) {
    double diagonal = a[j * p + j];
    for (int k = 0; k < j; ++k) diagonal -= a[j * p + k] * a[j * p + k];
    // Relative to the column's own scale, so that a column that is a combination of the others
    // is refused however large its values are.
    if (!(diagonal > 1e-12 * std::fabs(a[j * p + j]))) return false;
    const double root = std::sqrt(diagonal);
    a[j * p + j] = root;
    for (int i = j + 1; i < p; ++i) {
      double value = a[i * p + j];
      for (int k = 0; k < j; ++k) value -= a[i * p + k] * a[j * p + k];
      a[i * p + j] = value / root;
    }
  }
  return true;
}

}  // namespace

double warning_leverage(int k, int m) { return 3.0 * (k + 1) / m; }

std::optional<std::vector<double>> leverages(const std::vector<double>& design, int m, int p,
                                             const std::vector<double>& rows) {
  // With the constant among the columns, h = 1/m + d' (D'D)^-1 d, where D holds the descriptor
  // columns centred on their training means and d a row centred the same way. Centring first
  // keeps the factorisation accurate for descriptors whose mean is large against their spread.
  const int k = p - 1;
  std::vector<double> means(static_cast<std::size_t>(k), 0.0);
  for (int i = 0; i < m; ++i)
    for (int a = 0; a < k; ++a) means[a] += design[i * p + a + 1];
  for (double& mean : means) mean /= m;
  std::vector<double> normal(static_cast<std::size_t>(k) * k, 0.0);
  for (int i = 0; i < m; ++i)
    for (int a = 0; a < k; ++a)
      for (int b = 0; b < k; ++b)
        normal[a * k + b] +=
            (design[i * p + a + 1] - means[a]) * (design[i * p + b + 1] - means[b]);
  if (!cholesky(normal, k)) return std::nullopt;
  // d' (L L')^-1 d = |L^-1 d|^2: one forward substitution per row.
  const std::size_t count = rows.size() / static_cast<std::size_t>(p);
  std::vector<double> result(count);
  std::vector<double> solved(static_cast<std::size_t>(k));
  for (std::size_t r = 0; r < count; ++r) {
    double h = 1.0 / m;
    for (int i = 0; i < k; ++i) {
      double value = rows[r * p + i + 1] - means[i];
      for (int j = 0; j < i; ++j) value -= normal[i * k + j] * solved[j];
      solved[i] = value / normal[i * k + i];
      h += solved[i] * solved[i];
    }
    result[r] = h;
  }
  return result;
}

std::vector<DomainPoint> domain_points(const std::vector<double>& leverage,
                                       const std::vector<double>& residuals, double s,
                                       double h_star) {
  std::vector<DomainPoint> points(leverage.size());
  for (std::size_t i = 0; i < leverage.size(); ++i) {
    DomainPoint& point = points[i];
    point.leverage = leverage[i];
    point.standardised_residual = residuals[i] / s;
    point.outside_domain = leverage[i] > h_star;
    point.response_outlier = std::fabs(point.standardised_residual) > kResponseOutlierLimit;
  }
  return points;
}

}  // namespace velkit
