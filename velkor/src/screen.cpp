#include "screen.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <new>

#include "fit_stats.h"

namespace velkor {

namespace {

bool screening_switch = true;

// Unit roundoff of double, and the safety factor on every rounding-error bound below: the
// bounds are first-order estimates whose constants (gamma_n = n u / (1 - n u), the factor two
// between Gauss-Jordan and Gaussian-elimination updates, the screen's own rounding) all fit
// well inside it.
constexpr double kUnit = DBL_EPSILON / 2;
constexpr double kSafety = 64.0;

std::size_t cells(int rows, int cols) {
  return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
}

}  // namespace

void set_screening(bool on) { screening_switch = on; }
bool screening() { return screening_switch; }

// Everything is measured on the centred data in long double, once per search. The pairwise
// |r| are the engine's own paircorcoef values, taken in both argument orders, so the highest
// inter-correlation of a candidate is the very number the engine's incorrel would find.
void CandidateScreen::prepare(const double* x, const double* y, int m, int n, int k) {
  active_ = false;
  engine_fits_ = 0;
  m_ = m;
  n_ = n;
  k_ = k;
  if (!screening_switch || k < 1 || n < k || m < k + 3) return;
  try {
    std::vector<double> columns(cells(n, m));
    std::vector<long double> centred(cells(n, m));
    corr_.assign(cells(n, n), 0.0);
    pair_abs_.assign(cells(n, n), 0.0);
    corr_y_.assign(cells(n, 1), 0.0);
    mean_z_.assign(cells(n, 1), 0.0);
    raw_over_centred_.assign(cells(n, 1), 0.0);
    unusable_.assign(cells(n, 1), 0);
    level_col_.assign(cells(k, 1), -1);
    chol_.assign(cells(k, k), 0.0);
    inv_diag_.assign(cells(k, 1), 0.0);
    chol_inv_.assign(cells(k, k), 0.0);
    z_y_.assign(cells(k, 1), 0.0);
    z_mean_.assign(cells(k, 1), 0.0);
    r2_.assign(cells(k, 1), 0.0);
    trace_.assign(cells(k, 1), 0.0);
    r_max_.assign(cells(k, 1), 0.0);
    broken_.assign(cells(k, 1), 1);
    last_engine_.assign(cells(k, 1), 0);
    last_engine_ok_ = false;

    long double y_mean = 0, y_raw = 0, y_centred = 0;
    for (int i = 0; i < m; ++i) {
      if (!std::isfinite(y[i])) return;
      y_mean += y[i];
      y_raw += static_cast<long double>(y[i]) * y[i];
    }
    y_mean /= m;
    std::vector<long double> y_dev(cells(m, 1));
    for (int i = 0; i < m; ++i) {
      y_dev[i] = y[i] - y_mean;
      y_centred += y_dev[i] * y_dev[i];
    }
    std::vector<long double> centred_ss(cells(n, 1));
    for (int a = 0; a < n; ++a) {
      long double mean = 0, raw = 0, ss = 0, sy = 0;
      bool finite = true;
      for (int i = 0; i < m; ++i) {
        const double v = x[cells(i, n) + a];
        columns[cells(a, m) + i] = v;
        finite = finite && std::isfinite(v);
        mean += v;
        raw += static_cast<long double>(v) * v;
      }
      mean /= m;
      for (int i = 0; i < m; ++i) {
        const long double d = columns[cells(a, m) + i] - mean;
        centred[cells(a, m) + i] = d;
        ss += d * d;
        sy += d * y_dev[i];
      }
      centred_ss[a] = ss;
      unusable_[a] = !finite || !(ss > 0);
      if (unusable_[a]) continue;
      corr_y_[a] = y_centred > 0 ? static_cast<double>(sy / std::sqrt(ss * y_centred)) : 0.0;
      mean_z_[a] = static_cast<double>(std::sqrt(static_cast<long double>(m)) * mean /
                                       std::sqrt(ss));
      raw_over_centred_[a] = static_cast<double>(raw / ss);
    }
    for (int a = 0; a < n; ++a) {
      corr_[cells(a, n) + a] = 1.0;
      for (int b = a + 1; b < n; ++b) {
        if (unusable_[a] || unusable_[b]) continue;
        long double sab = 0;
        const long double* ca = &centred[cells(a, m)];
        const long double* cb = &centred[cells(b, m)];
        for (int i = 0; i < m; ++i) sab += ca[i] * cb[i];
        const double r = static_cast<double>(sab / std::sqrt(centred_ss[a] * centred_ss[b]));
        corr_[cells(a, n) + b] = r;
        corr_[cells(b, n) + a] = r;
      }
    }
    for (int a = 0; a < n; ++a) {
      for (int b = 0; b < n; ++b) {
        if (a == b) continue;
        pair_abs_[cells(a, n) + b] =
            std::fabs(paircorcoef(&columns[cells(a, m)], &columns[cells(b, m)], m));
      }
    }
    // r2 can be screened only when the sum of squares about the mean is clearly above the
    // rounding left in it: for a (nearly) constant activity the engine's r2 is rounding noise.
    y_ratio_ = static_cast<double>(y_raw / y_centred);
    r2_screen_ = y_centred > 0 && y_ratio_ < 1e12;
    // Fits whose scaled normal-equation matrix has an inverse of trace below g_limit_ cannot
    // meet an exact zero pivot (see rules_out).
    g_limit_ = std::min(1e10, 1.0 / (kSafety * (k + 1) * (m + k + 1) * kUnit));
  } catch (const std::bad_alloc&) {
    return;  // without the screen every candidate goes to the engine: the same reports
  }
  active_ = true;
}

// Level p holds the first p + 1 descriptors of the candidate, built on level p - 1: one more
// row of the Cholesky factor L of their correlation matrix, of its inverse, of the forward
// substitutions, and the running sums that give r2 and the trace.
void CandidateScreen::set_level(int p, int column) {
  level_col_[p] = column;
  const int k = k_;
  double* row = &chol_[cells(p, k)];
  double* inv_row = &chol_inv_[cells(p, k)];
  if (unusable_[column] || (p > 0 && broken_[p - 1])) {
    broken_[p] = 1;
    return;
  }
  double diag = 1.0;
  double zy = corr_y_[column];
  double zm = mean_z_[column];
  double r_max = 0.0;
  for (int i = 0; i < p; ++i) {
    const double* other = &chol_[cells(i, k)];
    double v = corr_[cells(level_col_[i], n_) + column];
    for (int j = 0; j < i; ++j) v -= row[j] * other[j];
    v *= inv_diag_[i];
    row[i] = v;
    diag -= v * v;
    zy -= v * z_y_[i];
    zm -= v * z_mean_[i];
    const double pair = pair_abs_[cells(level_col_[i], n_) + column];
    if (pair > r_max) r_max = pair;  // a NaN pair is passed over, as in incorrel
  }
  // A pivot this small means a (nearly) dependent column: the screen cannot prove the fit.
  if (!(diag > 1e-14)) {
    broken_[p] = 1;
    return;
  }
  broken_[p] = 0;
  const double root = std::sqrt(diag);
  row[p] = root;
  inv_diag_[p] = 1.0 / root;
  zy *= inv_diag_[p];
  zm *= inv_diag_[p];
  z_y_[p] = zy;
  z_mean_[p] = zm;
  // Row p of L^-1; (L^-1)[p][j]^2 adds to the diagonal element j of the inverse correlation
  // matrix, weighted by the column's sum of x^2 over its centred sum of squares.
  double weighted = 0.0;
  for (int j = 0; j < p; ++j) {
    double s = 0.0;
    for (int i = j; i < p; ++i) s += row[i] * chol_inv_[cells(i, k) + j];
    inv_row[j] = -s * inv_diag_[p];
    weighted += raw_over_centred_[level_col_[j]] * inv_row[j] * inv_row[j];
  }
  inv_row[p] = inv_diag_[p];
  weighted += raw_over_centred_[column] * inv_row[p] * inv_row[p];
  const double before_r2 = p > 0 ? r2_[p - 1] : 0.0;
  // Level 0 starts the trace with the constant's own 1.
  const double before_trace = p > 0 ? trace_[p - 1] : 1.0;
  r2_[p] = before_r2 + zy * zy;
  trace_[p] = before_trace + zm * zm + weighted;
  r_max_[p] = std::max(p > 0 ? r_max_[p - 1] : 0.0, r_max);
}

// The proof, for a candidate of k descriptors on m compounds, with A = X'X of its design
// matrix (constant first), D = diag(A) and C = D^-1/2 A D^-1/2, u the unit roundoff:
//
// 1. The fit cannot fail. The engine forms A in floating point and inverts it by Gauss-Jordan
//    without pivoting, failing only on an exact zero pivot. Forming A perturbs element (i, j) by
//    at most gamma_m sqrt(a_ii a_jj) (Cauchy-Schwarz), and the elimination is backward stable
//    for a positive definite matrix with a perturbation of the same shape, gamma_(k+1)
//    sqrt(a_ii a_jj). In the scaled form both are below (k + 1)(m + k + 1) u in norm, so while
//    lambda_min(C) >= 1 / trace(C^-1) stays above that (with the safety factor) the perturbed
//    matrix is positive definite and no pivot can be zero. trace(C^-1) is G = 1 + v' R^-1 v +
//    sum_j w_j (R^-1)_jj, with R the correlation matrix of the descriptors, v_j the column's
//    mean over its centred spread times sqrt(m), w_j its sum of x^2 over its centred sum of
//    squares: G grows with collinearity and with means that are large against the spread.
//
// 2. The engine's r2 cannot exceed kor. Any coefficients give a residual sum of squares at
//    least the least-squares one, so the engine's r2 can only lie above the exact r2 through
//    the rounding of its own evaluation: the fitted values carry at most gamma_(k+1) |X||c|,
//    bounded by (k + 1) u sqrt((k + 1) G) |y|, and the two sums of squares gamma_m each. This
//    screen's r2 (y' R^-1 y from the Cholesky factor, data in long double) is off from the
//    exact one by at most (k + 1)(m + k + 5) u (1 + |R^-1 r_y|^2), and |R^-1 r_y|^2 <= G. The
//    margin adds the two, with Y = sum y^2 / sum (y - mean)^2; a candidate is ruled out only
//    when its screened r2 plus the margin stays below kor. Near ties and ill-conditioned
//    subsets get no skip: their margin is large or their G is over the limit.
//
// 3. The highest inter-correlation is compared exactly: it is the engine's own number.
bool CandidateScreen::rules_out(const int* selected, double kor, bool limit_correlation,
                                double max) {
  if (!active_) {
    ++engine_fits_;
    return false;
  }
  const int k = k_;
  if (last_engine_ok_ && std::equal(selected, selected + k, last_engine_.begin())) return true;
  int p = 0;
  while (p < k && level_col_[p] == selected[p] - 1) ++p;
  for (; p < k; ++p) set_level(p, selected[p] - 1);
  const int top = k - 1;
  bool out = false;
  if (!broken_[top] && trace_[top] < g_limit_) {
    if (limit_correlation && !(r_max_[top] < max)) {
      out = true;
    } else if (r2_screen_) {
      const double g = trace_[top];
      const double big_n = m_ + k + 5;
      const double margin =
          kSafety * kUnit *
          (big_n * (k + 1) * (1.0 + g) + 2.0 * big_n * (1.0 + big_n * kUnit * y_ratio_) +
           2.0 * (k + 1) * std::sqrt((k + 1) * g * y_ratio_));
      out = r2_[top] + margin < kor;
    }
  }
  if (!out) ++engine_fits_;
  return out;
}

void CandidateScreen::engine_result(const int* selected, bool fit_ok) {
  if (!active_) return;
  std::copy(selected, selected + k_, last_engine_.begin());
  last_engine_ok_ = fit_ok;
}

}  // namespace velkor
