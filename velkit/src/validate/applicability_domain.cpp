/*
 * Measures how far compounds lie from the training data of a linear model and flags the distant
 * and the badly predicted ones. The training design is centred and factorised once, and that
 * factor then serves both the leverage of single compounds and the inverse cross-product matrix.
 * Matrices are row-major with the constant in column 0, whereas the descriptor values given for
 * one compound start after it. The flags come last, from leverages and residuals already computed.
 */
#include "validate/applicability_domain.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace velkit {

namespace {

// The lower Cholesky factor of the p x p symmetric matrix a, in place; false when a is not
// positive definite (a singular X'X).
bool cholesky(std::vector<double>& a, int p) {
  for (int j = 0; j < p; ++j) {
    // The original diagonal stays in place until the root overwrites it, so the test below can
    // compare against it. For the matrix 1, 1, 1, 1 the second column leaves 1 - 1 = 0 and is
    // refused. The negated comparison refuses NaN too.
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

// With 3 descriptors and 40 compounds this is 3 * 4 / 40 = 0.3.
double warning_leverage(int k, int m) { return 3.0 * (k + 1) / m; }

std::optional<LeverageFactor> leverage_factor(const std::vector<double>& design, int m, int p) {
  LeverageFactor factor;
  factor.m = m;
  factor.k = p - 1;
  const int k = factor.k;
  // Descriptor a sits in design column a + 1, behind the constant, hence the offset in the loops
  // below.
  factor.means.assign(static_cast<std::size_t>(k), 0.0);
  for (int i = 0; i < m; ++i)
    for (int a = 0; a < k; ++a) factor.means[a] += design[i * p + a + 1];
  for (double& mean : factor.means) mean /= m;
  std::vector<double>& normal = factor.cholesky;
  normal.assign(static_cast<std::size_t>(k) * k, 0.0);
  for (int i = 0; i < m; ++i)
    for (int a = 0; a < k; ++a)
      for (int b = 0; b < k; ++b)
        normal[a * k + b] +=
            (design[i * p + a + 1] - factor.means[a]) * (design[i * p + b + 1] - factor.means[b]);
  // A descriptor that is constant over the training set centres to zeros and is refused here, as
  // is a combination of others.
  if (!cholesky(normal, k)) return std::nullopt;
  // The factorisation touches only the lower triangle, so the upper one still holds cross
  // products.
  for (int a = 0; a < k; ++a)
    for (int b = a + 1; b < k; ++b) normal[a * k + b] = 0.0;
  return factor;
}

double leverage(const LeverageFactor& factor, const double* descriptors) {
  // d' (L L')^-1 d = |L^-1 d|^2: one forward substitution. k is small (a model's descriptors).
  const int k = factor.k;
  const std::vector<double>& l = factor.cholesky;
  // Up to 64 descriptors the work array lives on the stack, which spares an allocation per
  // compound.
  double solved[64];
  std::vector<double> more;
  double* z = solved;
  if (k > 64) {
    more.resize(static_cast<std::size_t>(k));
    z = more.data();
  }
  // A compound exactly at the training means keeps only this term, 0.05 for 20 training compounds.
  double h = 1.0 / factor.m;
  for (int i = 0; i < k; ++i) {
    double value = descriptors[i] - factor.means[i];
    for (int j = 0; j < i; ++j) value -= l[i * k + j] * z[j];
    z[i] = value / l[i * k + i];
    h += z[i] * z[i];
  }
  return h;
}

std::vector<double> cross_product_inverse(const LeverageFactor& factor) {
  const int k = factor.k;
  const int p = k + 1;
  const std::vector<double>& l = factor.cholesky;
  // L^-1 by forward substitution, column by column; then S^-1 = L^-T L^-1.
  std::vector<double> l_inverse(static_cast<std::size_t>(k) * k, 0.0);
  // Column c solves L x = e_c, whose entries above row c are zero, so the substitution starts
  // there.
  for (int c = 0; c < k; ++c)
    for (int i = c; i < k; ++i) {
      double value = i == c ? 1.0 : 0.0;
      for (int j = c; j < i; ++j) value -= l[i * k + j] * l_inverse[j * k + c];
      l_inverse[i * k + c] = value / l[i * k + i];
    }
  std::vector<double> s_inverse(static_cast<std::size_t>(k) * k, 0.0);
  for (int a = 0; a < k; ++a)
    for (int b = 0; b < k; ++b)
      for (int i = std::max(a, b); i < k; ++i)
        s_inverse[a * k + b] += l_inverse[i * k + a] * l_inverse[i * k + b];
  std::vector<double> inverse(static_cast<std::size_t>(p) * p, 0.0);
  // With m = 4, one descriptor of mean 2 and S = 5, the corner is 1/4 + 4/5 = 1.05, the border
  // -0.4 and the last entry 0.2.
  double corner = 1.0 / factor.m;
  for (int a = 0; a < k; ++a) {
    double row = 0.0;  // (S^-1 u)_a
    for (int b = 0; b < k; ++b) row += s_inverse[a * k + b] * factor.means[b];
    corner += factor.means[a] * row;
    inverse[(a + 1) * p] = -row;
    inverse[a + 1] = -row;
    for (int b = 0; b < k; ++b) inverse[(a + 1) * p + b + 1] = s_inverse[a * k + b];
  }
  inverse[0] = corner;
  return inverse;
}

std::optional<std::vector<double>> leverages(const std::vector<double>& design, int m, int p,
                                             const std::vector<double>& rows) {
  const std::optional<LeverageFactor> factor = leverage_factor(design, m, p);
  if (!factor) return std::nullopt;
  const std::size_t count = rows.size() / static_cast<std::size_t>(p);
  std::vector<double> result(count);
  for (std::size_t r = 0; r < count; ++r) result[r] = leverage(*factor, rows.data() + r * p + 1);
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
    // A leverage equal to the limit still counts as inside.
    point.outside_domain = leverage[i] > h_star;
    point.response_outlier = std::fabs(point.standardised_residual) > kResponseOutlierLimit;
  }
  return points;
}

}  // namespace velkit
