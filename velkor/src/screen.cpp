#include "screen.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <new>

#include "centred_columns.h"
#include "fit_stats.h"
#include "matrix.h"

namespace velkor {

namespace {

// Unit roundoff of double, and the safety factor on every rounding-error bound below: the
// bounds are first-order estimates whose constants (gamma_n = n u / (1 - n u), the factor two
// between Gauss-Jordan and Gaussian-elimination updates, the screen's own rounding) all fit
// well inside it.
constexpr double kUnit = DBL_EPSILON / 2;
constexpr double kSafety = 64.0;

// The rounding bounds assume that the engine's sums of products neither overflow nor lose
// their precision to underflow: sums of squares far inside the range of double.
bool within_double_range(long double sum_of_squares) {
  return sum_of_squares > 1e-290L && sum_of_squares < 1e290L;
}

// Compared from the last descriptor, the one that changes most often.
bool same_candidate(const int* a, const int* b, int k) {
  for (int i = k - 1; i >= 0; --i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

// Everything is measured on the centred data in long double, once per search. The pairwise
// |r| are the engine's own paircorcoef values, taken in both argument orders, so the highest
// inter-correlation of a candidate is the very number the engine's incorrel would find.
void CandidateScreen::prepare(bool enabled, const double* x, const double* y, int m, int n, int k,
                              double candidates, int lowest) {
  active_ = false;
  m_ = m;
  n_ = n;
  k_ = k;
  lowest_ = std::clamp(lowest, 0, n);
  if (!enabled || k < 1 || n < k || m < k + 3) return;
  // The precomputation costs about 16 n^2 m operations, an engine fit about 4 (k + 1)^2 m: a
  // short search on a large table (a model of one descriptor out of hundreds) runs faster on
  // the engine alone. Small tables always get the screen.
  const double table = static_cast<double>(n) * n * m;
  if (table > 1e6 && candidates * (k + 1) * (k + 1) < 4.0 * n * n) return;
  try {
    allocate_work();
    long double y_raw = 0, y_centred = 0;
    if (!measure_columns(x, y, y_raw, y_centred)) return;
    set_bounds(y_raw, y_centred);
    prepare_tree();
  } catch (const std::bad_alloc&) {
    return;  // without the screen every candidate goes to the engine: the same reports
  }
  active_ = true;
}

// The tables of a search of k descriptors out of n, cleared.
void CandidateScreen::allocate_work() {
  const int n = n_, k = k_;
  corr_.assign(cells(n, n) + kSweepPad, 0.0);  // the first level of the pair sweep too
  // Padded by kSweepPad: the sweeps read whole groups of columns past the last one.
  pair_abs_.assign(cells(n, n) + kSweepPad, 0.0);
  corr_y_.assign(cells(n, 1), 0.0);
  mean_z_.assign(cells(n, 1), 0.0);
  raw_over_centred_.assign(cells(n, 1) + kSweepPad, 0.0);
  unusable_.assign(cells(n, 1), 0);
  level_col_.assign(cells(k, 1), -1);
  lower_.assign(cells(k, k), 0.0);
  scaled_.assign(cells(k, k), 0.0);
  inv_d_.assign(cells(k, 1), 0.0);
  w_y_.assign(cells(k, 1), 0.0);
  w_mean_.assign(cells(k, 1), 0.0);
  r2_.assign(cells(k, 1), 0.0);
  trace_.assign(cells(k, 1), 0.0);
  plain_trace_.assign(cells(k, 1), 0.0);
  weight_max_.assign(cells(k, 1), 0.0);
  r_max_.assign(cells(k, 1), 0.0);
  broken_.assign(cells(k, 1), 1);
  last_engine_.assign(cells(k, 1), 0);
  last_engine_ok_ = false;
  sweep_h_.assign(cells(k - 1, n), 0.0);
  sweep_l_.assign(cells(k - 1, n), 0.0);
  sweep_bound_.assign(cells(n, 1), 0.0);
  sweep_r_max_.assign(cells(n, 1), 0.0);
  sweep_cut_.assign(cells(n, 1) + kSweepPad, 0.0);
  base_d_.assign(cells(n, 1), 0.0);
  base_wy_.assign(cells(n, 1), 0.0);
  base_wm_.assign(cells(n, 1), 0.0);
  base_r_max_.assign(cells(n, 1), 0.0);
  base_ready_ = false;
  sweep_ready_ = false;
  prefix_uses_ = 0;
  prefix_candidates_ = 0;
  single_prefixes_ = 0;
  sweeping_ = false;
}

namespace {

struct ColumnSums {
  long double values;
  long double squares;
};

// The sums over the rows in order of a column's values (value i at column[i * stride]) and of
// their squares, in long double. Out of line, so that the sums stay in registers: the x87
// registers hold nothing across a call, and inlined into a loop that calls out they would run
// through memory.
[[gnu::noinline]] ColumnSums column_sums(const double* column, std::size_t stride,
                                         std::size_t rows) {
  long double sum = 0, squares = 0;
  for (std::size_t i = 0, at = 0; i < rows; ++i, at += stride) {
    const double v = column[at];
    sum += v;
    squares += static_cast<long double>(v) * v;
  }
  return {sum, squares};
}

// The same for the column less its mean: the sum of squares, and the sum of products with the
// activity's deviations y_dev (as `values`).
[[gnu::noinline]] ColumnSums centred_sums(const double* column, std::size_t stride,
                                          std::size_t rows, long double mean,
                                          const long double* y_dev) {
  long double ss = 0, sy = 0;
  for (std::size_t i = 0, at = 0; i < rows; ++i, at += stride) {
    const long double d = column[at] - mean;
    ss += d * d;
    sy += d * y_dev[i];
  }
  return {sy, ss};
}

}  // namespace

// The correlations, means and sums of squares of every column from lowest_ on and of the
// activity, in the order that fixes their digits. False when an activity is not finite.
bool CandidateScreen::measure_columns(const double* x, const double* y, long double& y_raw,
                                      long double& y_centred) {
  const int m = m_, n = n_;
  long double y_mean = 0;
  for (int i = 0; i < m; ++i) {
    if (!std::isfinite(y[i])) return false;
    y_mean += y[i];
    y_raw += static_cast<long double>(y[i]) * y[i];
  }
  y_mean /= m;
  std::vector<long double> y_dev(cells(m, 1));
  for (int i = 0; i < m; ++i) {
    y_dev[i] = y[i] - y_mean;
    y_centred += y_dev[i] * y_dev[i];
  }
  // Columns before lowest_ stay unusable: no candidate asked about holds one.
  for (int a = 0; a < lowest_; ++a) unusable_[a] = 1;
  std::vector<long double> centred_ss(cells(n, 1));
  CentredColumns centred;
  centred.assign(m, lowest_, n);
  std::vector<int> usable;  // in column order
  usable.reserve(cells(n, 1));
  const std::size_t rows = cells(m, 1);
  const std::size_t stride = cells(n, 1);
  for (int a = lowest_; a < n; ++a) {
    const double* column = x + a;  // value i at column[i * stride]
    bool finite = true;
    for (std::size_t i = 0, at = 0; i < rows; ++i, at += stride) {
      finite &= static_cast<bool>(std::isfinite(column[at]));
    }
    const ColumnSums sums = column_sums(column, stride, rows);
    long double mean = sums.values;
    const long double raw = sums.squares;
    mean /= m;
    const ColumnSums about_mean = centred_sums(column, stride, rows, mean, y_dev.data());
    const long double ss = about_mean.squares;
    const long double sy = about_mean.values;
    centred_ss[a] = ss;
    unusable_[a] = !finite || !(ss > 0) || !within_double_range(raw);
    if (unusable_[a]) continue;
    centred.store(a, x + a, n, mean);  // the same differences, kept for the cross sums
    usable.push_back(a);
    corr_y_[a] = y_centred > 0 ? static_cast<double>(sy / std::sqrt(ss * y_centred)) : 0.0;
    mean_z_[a] = static_cast<double>(std::sqrt(static_cast<long double>(m)) * mean / std::sqrt(ss));
    raw_over_centred_[a] = static_cast<double>(raw / ss);
  }
  std::vector<long double> sums(cells(n, 1));
  const int count = static_cast<int>(usable.size());
  for (int a = 0; a < n; ++a) corr_[cells(a, n) + a] = unusable_[a] ? NAN : 1.0;
  for (int p = 0; p < count; ++p) {
    const int a = usable[p];
    centred.cross_sums(a, &usable[p] + 1, count - p - 1, sums.data());
    for (int q = p + 1; q < count; ++q) {
      const int b = usable[q];
      const long double sab = sums[q - p - 1];
      const double r = static_cast<double>(sab / std::sqrt(centred_ss[a] * centred_ss[b]));
      corr_[cells(a, n) + b] = r;
      corr_[cells(b, n) + a] = r;
    }
  }
  paircorcoef_table(x, m, n, lowest_, pair_abs_.data());
  return true;
}

// The limits and margins of rules_out, from the activity's sums of squares.
void CandidateScreen::set_bounds(long double y_raw, long double y_centred) {
  const int m = m_, k = k_;
  // r2 can be screened only when the sum of squares about the mean is clearly above the
  // rounding left in it: for a (nearly) constant activity the engine's r2 is rounding noise.
  y_ratio_ = static_cast<double>(y_raw / y_centred);
  r2_screen_ = y_centred > 0 && y_ratio_ < 1e12 && within_double_range(y_raw);
  // Fits whose scaled normal-equation matrix has an inverse of trace below g_limit_ cannot
  // meet an exact zero pivot (see rules_out).
  g_limit_ = std::min(1e10, 1.0 / (kSafety * (k + 1) * (m + k + 1) * kUnit));
  // The r2 margin of rules_out, linear in the trace G: 2 sqrt(a b) <= a + b takes the square
  // root out of the evaluation term.
  const double big_n = m + k + 5;
  margin_slope_ = kSafety * kUnit * (big_n * (k + 1) + (k + 1) * (k + 1));
  margin_base_ =
      kSafety * kUnit *
      (big_n * (k + 1) + 2.0 * big_n * (1.0 + big_n * kUnit * y_ratio_) + (k + 1) * y_ratio_);
}

// Level p holds the first p + 1 descriptors of the candidate, built on level p - 1: one more
// row of L and of the forward substitutions, the running sum that gives r2 and the bounds on
// the traces. One division per level and no square root.
void CandidateScreen::set_level(int p, int column) {
  level_col_[p] = column;
  const int k = k_;
  if (unusable_[column] || (p > 0 && broken_[p - 1])) {
    broken_[p] = 1;
    return;
  }
  double* row = &lower_[cells(p, k)];
  double* h = &scaled_[cells(p, k)];
  const double* corr_row = &corr_[cells(column, n_)];
  double d = 1.0;
  double wy = corr_y_[column];
  double wm = mean_z_[column];
  double r_max = p > 0 ? r_max_[p - 1] : 0.0;
  for (int i = 0; i < p; ++i) {
    const int other = level_col_[i];
    const double* other_row = &lower_[cells(i, k)];
    double v = corr_row[other];
    for (int j = 0; j < i; ++j) v -= other_row[j] * h[j];
    h[i] = v;
    const double l = v * inv_d_[i];
    row[i] = l;
    d -= l * v;
    wy -= l * w_y_[i];
    wm -= l * w_mean_[i];
    // paircorcoef(other, column): the pair in the order incorrel takes it. A NaN is passed
    // over, as there.
    const double pair = pair_abs_[cells(other, n_) + column];
    if (pair > r_max) r_max = pair;
  }
  // A pivot this small means a (nearly) dependent column: the screen cannot prove the fit.
  if (!(d > 1e-14)) {
    broken_[p] = 1;
    return;
  }
  broken_[p] = 0;
  row[p] = 1.0;
  const double inv_d = 1.0 / d;
  inv_d_[p] = inv_d;
  w_y_[p] = wy;
  w_mean_[p] = wm;
  // The traces grow by bounds, not by row p of L^-1 (see build_sweep): the squares of
  // u = R^-1 r, weighted or not, are at most max w (or 1) * trace(R^-1) * (1 - d).
  const double before_plain = p > 0 ? plain_trace_[p - 1] : 0.0;
  const double before_weight = p > 0 ? weight_max_[p - 1] : 0.0;
  const double spread = 1.0 - d;
  plain_trace_[p] = before_plain + (1.0 + before_plain * spread) * inv_d;
  weight_max_[p] = std::max(before_weight, raw_over_centred_[column]);
  const double weighted = raw_over_centred_[column] + before_weight * before_plain * spread;
  const double before_r2 = p > 0 ? r2_[p - 1] : 0.0;
  // Level 0 starts the trace with the constant's own 1.
  const double before_trace = p > 0 ? trace_[p - 1] : 1.0;
  r2_[p] = before_r2 + wy * wy * inv_d;
  trace_[p] = before_trace + (wm * wm + weighted) * inv_d;
  r_max_[p] = r_max;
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
//    screen's r2 (r_y' R^-1 r_y from the L D L' factors, data in long double) is off from the
//    exact one by at most (k + 1)(m + k + 5) u (1 + |R^-1 r_y|^2), and |R^-1 r_y|^2 <= G. The
//    margin adds the two, with Y = sum y^2 / sum (y - mean)^2 and 2 sqrt(a b) <= a + b taking
//    out the square root, times the safety factor; a candidate is ruled out only when its
//    screened r2 plus the margin stays below kor. Near ties and ill-conditioned subsets get
//    no skip: their margin is large or their G is over the limit. The G used is an upper
//    bound of the trace (see build_sweep), which only widens the margin and tightens the
//    limit.
//
// 3. The highest inter-correlation is compared exactly: it is the engine's own number.
bool CandidateScreen::rules_out(const int* selected, double kor, bool limit_correlation,
                                double max) {
  if (!active_) return false;
  const int k = k_;
  int p = 0;
  while (p < k - 1 && level_col_[p] == selected[p] - 1) ++p;
  const int column = selected[k - 1] - 1;
  if (p < k - 2) base_ready_ = false;
  if (p < k - 1) {
    // New first k - 1 descriptors. When earlier ones served several candidates each, this
    // search runs the last descriptor through many columns: sweep them all at once. A run of
    // first k - 1 descriptors that came up for one candidate each (the genetic algorithm's
    // draws after a mutation, like the chance algorithm's) ends that: a sweep of every column
    // would serve a single candidate.
    sweeping_ = sweeping_ || prefix_uses_ >= 3;
    single_prefixes_ = prefix_candidates_ <= 1 ? single_prefixes_ + 1 : 0;
    if (single_prefixes_ >= 4) sweeping_ = false;
    sweep_ready_ = false;
    prefix_uses_ = 0;
    prefix_candidates_ = 0;
  }
  ++prefix_candidates_;
  if (last_engine_ok_ && same_candidate(selected, last_engine_.data(), k)) return true;
  if (p < k - 1 && sweeping_ && k >= 2) {
    for (; p < k - 1; ++p) set_level(p, selected[p] - 1);
  }
  if (k >= 2 && p == k - 1 && !broken_[k - 2]) {
    ++prefix_uses_;
    if ((!sweep_ready_ || column < sweep_from_) && (sweeping_ || prefix_uses_ >= 2)) {
      build_sweep(column > level_col_[k - 2] ? level_col_[k - 2] + 1 : 0);
    }
    if (sweep_ready_ && column >= sweep_from_) {
      level_col_[k - 1] = -1;  // the last level itself is not set
      const double bound = sweep_bound_[column];
      return decide(!std::isnan(bound), bound, sweep_r_max_[column], kor, limit_correlation, max);
    }
  }
  for (; p < k; ++p) set_level(p, selected[p] - 1);
  const int top = k - 1;
  const bool safe = !broken_[top] && trace_[top] < g_limit_;
  const double bound = r2_[top] + (margin_base_ + margin_slope_ * trace_[top]);
  return decide(safe, bound, r_max_[top], kor, limit_correlation, max);
}

bool CandidateScreen::decide(bool safe, double r2_bound, double r_max, double kor,
                             bool limit_correlation, double max) {
  if (!safe) return false;
  if (limit_correlation && !(r_max < max)) return true;
  return r2_screen_ && r2_bound < kor;
}

double* CandidateScreen::sweep_row(int i, int from) {
  const int n = n_;
  const int count = n - from;
  const double* corr_row = corr_.data() + cells(level_col_[i], n) + from;
  const double* lower_row = &lower_[cells(i, k_)];
  double* h = sweep_h_.data() + cells(i, n) + from;
  for (int a = 0; a < count; ++a) h[a] = corr_row[a];
  for (int j = 0; j < i; ++j) {
    const double lij = lower_row[j];
    const double* hj = sweep_h_.data() + cells(j, n) + from;
    for (int a = 0; a < count; ++a) h[a] -= lij * hj[a];
  }
  return h;
}

// The rows of the first k - 2 descriptors against every column from `from` on, and their
// partial sums: they serve every descriptor k - 1 that follows them.
void CandidateScreen::build_base(int from) {
  const int k = k_;
  const int n = n_;
  const int q = k - 2;  // levels in the base
  const int count = n - from;
  base_from_ = from;
  base_ready_ = true;
  for (int i = 0; i < q; ++i) {
    const double* h = sweep_row(i, from);
    double* l = sweep_l_.data() + cells(i, n) + from;
    const double inv_d = inv_d_[i];
    for (int a = 0; a < count; ++a) l[a] = h[a] * inv_d;
  }
  double* d = base_d_.data() + from;
  double* wy = base_wy_.data() + from;
  double* wm = base_wm_.data() + from;
  double* r_max = base_r_max_.data() + from;
  for (int a = 0; a < count; ++a) {
    d[a] = 1.0;
    wy[a] = corr_y_[from + a];
    wm[a] = mean_z_[from + a];
    r_max[a] = 0.0;
  }
  for (int i = 0; i < q; ++i) {
    const double* l = sweep_l_.data() + cells(i, n) + from;
    const double* h = sweep_h_.data() + cells(i, n) + from;
    const double* pair = pair_abs_.data() + cells(level_col_[i], n) + from;
    const double wyi = w_y_[i];
    const double wmi = w_mean_[i];
    for (int a = 0; a < count; ++a) {
      d[a] -= l[a] * h[a];
      wy[a] -= l[a] * wyi;
      wm[a] -= l[a] * wmi;
      r_max[a] = pair[a] > r_max[a] ? pair[a] : r_max[a];  // a NaN pair is passed over
    }
  }
}

// The last level of set_level for all columns from `from` at once, in loops over contiguous
// rows: the base of the first k - 2 descriptors plus the row of descriptor k - 1.
void CandidateScreen::build_sweep(int from) {
  const int k = k_;
  const int n = n_;
  const int p = k - 1;
  if (!base_ready_ || from < base_from_) build_base(from);
  const int count = n - from;
  sweep_from_ = from;
  sweep_ready_ = true;
  const int i = p - 1;  // the level of descriptor k - 1
  const double* h = sweep_row(i, from);
  const double inv_di = inv_d_[i];
  const double wyi = w_y_[i];
  const double wmi = w_mean_[i];
  const double* pair = pair_abs_.data() + cells(level_col_[i], n) + from;
  const double* base_d = base_d_.data() + from;
  const double* base_wy = base_wy_.data() + from;
  const double* base_wm = base_wm_.data() + from;
  const double* base_r_max = base_r_max_.data() + from;
  const double prefix_r_max = r_max_[p - 1];
  const double before_r2 = r2_[p - 1];
  const double before_trace = trace_[p - 1];
  // Adding a descriptor adds (w + sum_j w_j u_j^2 + v^2) / d to G, with u = R^-1 r (R the
  // correlation matrix of the earlier descriptors, r their correlations with the new one).
  // Instead of u itself a bound is added: sum w_j u_j^2 <= max w * lambda_max(R^-1) * r' R^-1 r
  // <= max w * trace(R^-1) * (1 - d), with trace(R^-1) itself bounded the same way. G only
  // grows by it, so the proof holds with the bound in its place.
  const double spread = weight_max_[p - 1] * plain_trace_[p - 1];
  double* bound = sweep_bound_.data() + from;
  double* r_max = sweep_r_max_.data() + from;
  double* cut = sweep_cut_.data() + from;
  const bool limit = limit_correlation_;
  const double max = max_;
  // A safe candidate that the limit refuses is ruled out whatever the best r2; without an r2
  // screen the others are never ruled out by r2.
  for (int a = 0; a < count; ++a) {
    const double l = h[a] * inv_di;
    const double d = base_d[a] - l * h[a];
    const double wy = base_wy[a] - l * wyi;
    const double wm = base_wm[a] - l * wmi;
    double top = base_r_max[a] > prefix_r_max ? base_r_max[a] : prefix_r_max;
    top = pair[a] > top ? pair[a] : top;  // a NaN pair is passed over
    r_max[a] = top;
    const double inv_d = 1.0 / d;
    const double weighted = raw_over_centred_[from + a] + spread * (1.0 - d);
    const double trace = before_trace + (wm * wm + weighted) * inv_d;
    const double r2 = before_r2 + wy * wy * inv_d;
    // A pivot this small means a (nearly) dependent column: the screen proves nothing.
    const bool safe = d > 1e-14 && trace < g_limit_ && !unusable_[from + a];
    bound[a] = safe ? r2 + (margin_base_ + margin_slope_ * trace) : NAN;
    const double screened = r2_screen_ ? bound[a] : INFINITY;
    cut[a] = !safe ? NAN : (limit && !(top < max)) ? -INFINITY : screened;
  }
}

bool CandidateScreen::rules_out_next_last(const int* selected, double kor, bool limit_correlation,
                                          double max) {
  const int column = selected[k_ - 1] - 1;
  if (!active_ || !sweep_ready_ || column < sweep_from_) {
    return rules_out(selected, kor, limit_correlation, max);
  }
  ++prefix_uses_;  // a candidate served by the sweep counts as a use of its first k - 1
  ++prefix_candidates_;
  const double bound = sweep_bound_[column];
  return decide(!std::isnan(bound), bound, sweep_r_max_[column], kor, limit_correlation, max);
}

const double* CandidateScreen::sweep_last(const int* selected, int from) {
  if (!active_ || k_ < 2) return nullptr;
  const int k = k_;
  int p = 0;
  while (p < k - 1 && level_col_[p] == selected[p] - 1) ++p;
  if (p < k - 2) base_ready_ = false;
  if (p < k - 1) sweep_ready_ = false;
  for (; p < k - 1; ++p) set_level(p, selected[p] - 1);
  level_col_[k - 1] = -1;  // the last level itself is not set
  if (broken_[k - 2]) return nullptr;
  if (!sweep_ready_ || from < sweep_from_) build_sweep(from);
  return sweep_cut_.data();
}

double CandidateScreen::highest_pair(const int* selected, int count) const {
  double best = 0.0;
  for (int i = 0; i < count; ++i) {
    const double* row = &pair_abs_[cells(selected[i] - 1, n_)];
    for (int j = i + 1; j < count; ++j) {
      const double pair = row[selected[j] - 1];
      if (pair > best) best = pair;
    }
  }
  return best;
}

void CandidateScreen::engine_result(const int* selected, bool fit_ok) {
  if (!active_) return;
  std::copy(selected, selected + k_, last_engine_.begin());
  last_engine_ok_ = fit_ok;
}

}  // namespace velkor
