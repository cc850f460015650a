#include "loo_shortcut.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "failure.h"
#include "matrix.h"

namespace velkor {

namespace {

// Unit roundoff of double, and the factor S on the first-order rounding bound below that covers
// the terms of higher order (see the note above loo_estimate).
constexpr double kUnit = DBL_EPSILON / 2;
constexpr double kSafety = 2.0;

using Real = long double;

// What one fit of the whole model gives the leave-one-out bound, in long double: A = X'X, its
// inverse, the coefficients, and the sums of absolute values that bound the refits' rounding.
// G = trace(C^-1) for C = D^-1/2 A D^-1/2, D = diag(A), bounds 1 / lambda_min(C).
struct WholeFit {
  std::vector<Real> inverse;      // n x n: A^-1
  std::vector<Real> coef;         // n: c = A^-1 X'y
  std::vector<Real> root_diag;    // n: sqrt(a_jj)
  std::vector<Real> abs_xy;       // n: |X|'|y|
  std::vector<Real> abs_xx_coef;  // n: M |c|, M = |X|'|X|
  std::vector<Real> abs_inv_xy;   // n: |A^-1| |X'y|
  std::vector<Real> xy;           // n: X'y
  Real trace = 0.0L;              // G
};

// Cholesky factor of the scaled matrix C, in place in `c` (lower triangle); false when C is
// not numerically positive definite.
bool cholesky(std::vector<Real>& c, int n) {
  for (int j = 0; j < n; ++j) {
    for (int l = 0; l <= j; ++l) {
      Real v = c[cells(j, n) + l];
      for (int t = 0; t < l; ++t) v -= c[cells(j, n) + t] * c[cells(l, n) + t];
      if (l < j) {
        c[cells(j, n) + l] = v / c[cells(l, n) + l];
      } else {
        if (!(v > 0.0L)) return false;
        c[cells(j, n) + j] = std::sqrt(v);
      }
    }
  }
  return true;
}

// C^-1 = L^-T L^-1 from the Cholesky factor L (lower triangle of `lower`).
std::vector<Real> inverse_from_cholesky(const std::vector<Real>& lower, int n) {
  std::vector<Real> li(cells(n, n), 0.0L);
  for (int j = 0; j < n; ++j) {
    li[cells(j, n) + j] = 1.0L / lower[cells(j, n) + j];
    for (int l = 0; l < j; ++l) {
      Real v = 0.0L;
      for (int t = l; t < j; ++t) v += lower[cells(j, n) + t] * li[cells(t, n) + l];
      li[cells(j, n) + l] = -v / lower[cells(j, n) + j];
    }
  }
  std::vector<Real> inverse(cells(n, n), 0.0L);
  for (int j = 0; j < n; ++j) {
    for (int l = 0; l < n; ++l) {
      Real v = 0.0L;
      for (int t = std::max(j, l); t < n; ++t) v += li[cells(t, n) + j] * li[cells(t, n) + l];
      inverse[cells(j, n) + l] = v;
    }
  }
  return inverse;
}

// The double nearest a non-negative v (or NaN) from above: never below v. v rounded to the
// nearest double, and when that lies below v the next double up, whose bit pattern is the next
// one (also from the largest double to infinity); without a branch, as the comparison goes
// either way from one value to the next.
double up(Real v) {
  const double d = static_cast<double>(v);
  const std::uint64_t below = static_cast<Real>(d) < v;
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(d) + below);
}

Real dot(const Real* a, const Real* b, int n) {
  Real v = 0.0L;
  for (int j = 0; j < n; ++j) v += a[j] * b[j];
  return v;
}

// out = |mat| |vec| for an n x n matrix, or mat vec when `absolute` is false.
void times(const std::vector<Real>& mat, const Real* vec, Real* out, int n, bool absolute) {
  for (int j = 0; j < n; ++j) {
    Real v = 0.0L;
    const Real* row = &mat[cells(j, n)];
    for (int l = 0; l < n; ++l)
      v += absolute ? std::fabs(row[l]) * std::fabs(vec[l]) : row[l] * vec[l];
    out[j] = v;
  }
}

// False when a column is all zero, a value is not finite or A is not numerically positive
// definite.
bool whole_fit(const double* x, const double* y, int m, int n, WholeFit& f) {
  std::vector<Real> a(cells(n, n), 0.0L);
  f.xy.assign(cells(n, 1), 0.0L);
  f.abs_xy.assign(cells(n, 1), 0.0L);
  for (int i = 0; i < m; ++i) {
    if (!std::isfinite(y[i])) return false;
    for (int j = 0; j < n; ++j) {
      if (!std::isfinite(x[cells(i, n) + static_cast<std::size_t>(j)])) return false;
    }
  }
  // A's lower triangle, each element summed in row order. Four elements go through the rows
  // together, their sums four independent chains held in registers; the last group repeats
  // its last element where the triangle runs out, which only sums that element twice alike.
  std::vector<int> first_col, second_col;
  for (int j = 0; j < n; ++j) {
    for (int l = 0; l <= j; ++l) {
      first_col.push_back(j);
      second_col.push_back(l);
    }
  }
  while (first_col.size() % 4 != 0) {
    first_col.push_back(first_col.back());
    second_col.push_back(second_col.back());
  }
  for (std::size_t t = 0; t < first_col.size(); t += 4) {
    const int j0 = first_col[t], l0 = second_col[t];
    const int j1 = first_col[t + 1], l1 = second_col[t + 1];
    const int j2 = first_col[t + 2], l2 = second_col[t + 2];
    const int j3 = first_col[t + 3], l3 = second_col[t + 3];
    Real s0 = 0.0L, s1 = 0.0L, s2 = 0.0L, s3 = 0.0L;
    const double* row = x;
    for (int i = 0; i < m; ++i, row += n) {
      s0 += static_cast<Real>(row[j0]) * row[l0];
      s1 += static_cast<Real>(row[j1]) * row[l1];
      s2 += static_cast<Real>(row[j2]) * row[l2];
      s3 += static_cast<Real>(row[j3]) * row[l3];
    }
    a[cells(j0, n) + l0] = s0;
    a[cells(j1, n) + l1] = s1;
    a[cells(j2, n) + l2] = s2;
    a[cells(j3, n) + l3] = s3;
  }
  // X'y and |X|'|y|, two columns at a time, each sum in row order.
  for (int j0 = 0; j0 < n; j0 += 2) {
    const int j1 = std::min(j0 + 1, n - 1);
    Real xy0 = 0.0L, xy1 = 0.0L, abs0 = 0.0L, abs1 = 0.0L;
    const double* row = x;
    for (int i = 0; i < m; ++i, row += n) {
      const Real p0 = static_cast<Real>(row[j0]) * y[i];
      const Real p1 = static_cast<Real>(row[j1]) * y[i];
      xy0 += p0;
      abs0 += std::fabs(p0);
      xy1 += p1;
      abs1 += std::fabs(p1);
    }
    f.xy[j0] = xy0;
    f.abs_xy[j0] = abs0;
    f.xy[j1] = xy1;
    f.abs_xy[j1] = abs1;
  }
  f.root_diag.assign(cells(n, 1), 0.0L);
  for (int j = 0; j < n; ++j) {
    const Real diagonal = a[cells(j, n) + j];
    if (!(diagonal > 0.0L) || !std::isfinite(diagonal)) return false;
    f.root_diag[j] = std::sqrt(diagonal);
  }
  std::vector<Real> scaled(cells(n, n), 0.0L);
  for (int j = 0; j < n; ++j) {
    for (int l = 0; l <= j; ++l) {
      scaled[cells(j, n) + l] = a[cells(j, n) + l] / (f.root_diag[j] * f.root_diag[l]);
    }
  }
  if (!cholesky(scaled, n)) return false;
  f.inverse = inverse_from_cholesky(scaled, n);
  f.trace = 0.0L;
  for (int j = 0; j < n; ++j) {
    f.trace += f.inverse[cells(j, n) + j];
    for (int l = 0; l < n; ++l) f.inverse[cells(j, n) + l] /= f.root_diag[j] * f.root_diag[l];
  }
  f.coef.assign(cells(n, 1), 0.0L);
  times(f.inverse, f.xy.data(), f.coef.data(), n, false);
  // M |c| = |X|' (|X| |c|): two products with each row instead of M itself. First t = |X| |c|,
  // four rows at a time sharing each |c_j|, then |X|' t, four columns at a time sharing each
  // t_i; every sum in its order (j within a row, the rows from the first).
  std::vector<Real> abs_coef(cells(n, 1)), t(cells(m, 1));
  for (int j = 0; j < n; ++j) abs_coef[j] = std::fabs(f.coef[j]);
  int i0 = 0;
  for (; i0 + 4 <= m; i0 += 4) {
    const double* w0 = x + cells(i0, n);
    const double* w1 = w0 + n;
    const double* w2 = w1 + n;
    const double* w3 = w2 + n;
    Real t0 = 0.0L, t1 = 0.0L, t2 = 0.0L, t3 = 0.0L;
    for (int j = 0; j < n; ++j) {
      const Real c = abs_coef[j];
      t0 += std::fabs(static_cast<Real>(w0[j])) * c;
      t1 += std::fabs(static_cast<Real>(w1[j])) * c;
      t2 += std::fabs(static_cast<Real>(w2[j])) * c;
      t3 += std::fabs(static_cast<Real>(w3[j])) * c;
    }
    t[i0] = t0;
    t[i0 + 1] = t1;
    t[i0 + 2] = t2;
    t[i0 + 3] = t3;
  }
  for (; i0 < m; ++i0) {
    const double* row = x + cells(i0, n);
    Real v = 0.0L;
    for (int j = 0; j < n; ++j) v += std::fabs(static_cast<Real>(row[j])) * abs_coef[j];
    t[i0] = v;
  }
  f.abs_xx_coef.assign(cells(n, 1), 0.0L);
  for (int j0 = 0; j0 < n; j0 += 4) {
    const int j1 = std::min(j0 + 1, n - 1);
    const int j2 = std::min(j0 + 2, n - 1);
    const int j3 = std::min(j0 + 3, n - 1);
    Real s0 = 0.0L, s1 = 0.0L, s2 = 0.0L, s3 = 0.0L;
    const double* row = x;
    for (int i = 0; i < m; ++i, row += n) {
      const Real ti = t[i];
      s0 += std::fabs(static_cast<Real>(row[j0])) * ti;
      s1 += std::fabs(static_cast<Real>(row[j1])) * ti;
      s2 += std::fabs(static_cast<Real>(row[j2])) * ti;
      s3 += std::fabs(static_cast<Real>(row[j3])) * ti;
    }
    f.abs_xx_coef[j0] = s0;
    f.abs_xx_coef[j1] = s1;
    f.abs_xx_coef[j2] = s2;
    f.abs_xx_coef[j3] = s3;
  }
  f.abs_inv_xy.assign(cells(n, 1), 0.0L);
  times(f.inverse, f.xy.data(), f.abs_inv_xy.data(), n, true);
  return std::isfinite(f.trace) && f.trace > 0.0L;
}

}  // namespace

// Why the interval holds the refits' Q2. Refit i (compound i left out) solves A_i c_i = b_i with
// A_i = A - x_i x_i', b_i = X'y - x_i y_i. With q = A^-1 x_i, the leverage h = x_i' q and
// e = y_i - x_i' c, the identities of one rank-one update give its residual exactly,
// e / (1 - h), and A_i^-1 x_i = q / (1 - h), A_i^-1 = A^-1 + q q' / (1 - h),
// c_i = c - q e / (1 - h). In floating point the refit (u the unit roundoff)
//   forms A_i and b_i by sums of up to m products: errors at most m u |X|'|X| and m u |X|'|y|;
//   inverts A_i by Gauss-Jordan without pivoting, whose computed inverse is off by at most
//   8 n u |A_i^-1| |L| |U| |A_i^-1|, and for a positive definite matrix |L| |U| <= r r' with
//   r_j = sqrt(a_jj) (Cauchy-Schwarz on the rows of its triangular factors);
//   multiplies the inverse into b_i (n u |A_i^-1| |b_i|) and predicts y_i by a sum of n
//   products (n u |x_i|' |c_i|).
// Carried to the prediction through x_i' A_i^-1 = v' with v = q / (1 - h), to first order its
// prediction is off by at most
//   d_i = m u |v|' (|X|'|y| + M |c_i|) + 8 n u (r'|v|) (r' w) + n u |x_i|' w + n u |x_i|' |c_i|
// with M = |X|'|X|, |c_i| <= |c| + |q| |e| / (1 - h) and w >= |A_i^-1| |b_i| taken from the
// update formulas. So PRESS of the refits lies within 2 sqrt(PRESS sum d_i^2) + sum d_i^2 of the
// exact PRESS, plus (m + 3) u PRESS for its own sum, and their Q2 within that over SS (the same
// SS bit for bit, summed in the same order) plus a few u. The first-order terms hold while the
// rounding of A_i stays small against its smallest eigenvalue: in the scaling of C the
// perturbation is below n (m + n) u, and lambda_min(C_i) >= (1 - h) / G. While
// S n (m + n) u G / (1 - h) <= 1/2 for every i the perturbed A_i is positive definite, so no
// refit meets a zero pivot and fails, and the neglected higher-order terms add at most a third
// (a geometric series in at most 1/4): S = 2 covers them and this routine's own long double
// rounding, 2048 times finer. Twice the refits' bound then holds both values.
//
// Beyond that limit, for a leverage of 1, non-finite data or sums, no estimate is given and the
// refits decide, failures included.
//
// The report prints Q2 to six decimals, but the models file keeps it to the last bit, and
// velkit's summaries too: whichever of the two values is returned is seen whole. So a faster
// form of this routine must give the same q2 (every sum in its order, in long double) and the
// same uncertainty, since a different one could move a model between the estimate and the
// refits.
std::optional<LooEstimate> loo_estimate(const double* x, const double* y, int m, int n) {
  if (n < 1 || m < n + 1) return std::nullopt;
  WholeFit f;
  constexpr int kWeights = 8;
  constexpr int kBlock = 4;
  std::vector<Real> inv_r, inv_root;
  std::vector<double> abs_q_up, weights;
  try {
    if (!whole_fit(x, y, m, n, f)) return std::nullopt;
    for (std::vector<Real>* v : {&inv_r, &inv_root}) v->assign(cells(n, 1), 0.0L);
    abs_q_up.assign(cells(kBlock, n), 0.0);
    weights.assign(cells(n, kWeights), 0.0);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  const Real u = kUnit;
  const Real dn = n;
  const Real dm = m;
  const Real g_limit = 0.5L / (kSafety * dn * (dm + dn) * u);
  const Real r_abs_inv_xy = dot(f.root_diag.data(), f.abs_inv_xy.data(), n);
  // The terms below that hold |A^-1| |x_i| or |q|' M |q| are bounded through vectors formed once:
  // |A^-1| r, and s with s_j = sqrt((A^-1)_jj). As A^-1 is positive definite,
  // |(A^-1)_jl| <= s_j s_l, and M_jl <= r_j r_l by Cauchy-Schwarz on the columns of |X|; and
  // |x_ij| <= r_j, since a_jj sums x_rj^2 over every r. So
  //   r' |A^-1| |x_i| = (|A^-1| r)' |x_i|,
  //   |x_i|' |A^-1| |x_i| <= min((|A^-1| r)' |x_i|, (s' |x_i|)^2),
  //   |q|' M |q| <= (r' |q|)^2,
  // each at O(n) a compound instead of O(n^2): the bound can only grow.
  times(f.inverse, f.root_diag.data(), inv_r.data(), n, true);
  for (int j = 0; j < n; ++j) inv_root[j] = std::sqrt(f.inverse[cells(j, n) + j]);
  // Per column, the weights of the bound's sums, rounded up to doubles: |X|'|y|, M |c|, |X'y|,
  // r (with |q|); |c|, |A^-1| r, s, |A^-1| |X'y| (with |x_i|).
  for (int j = 0; j < n; ++j) {
    double* w = &weights[cells(j, kWeights)];
    w[0] = up(f.abs_xy[j]);
    w[1] = up(f.abs_xx_coef[j]);
    w[2] = up(std::fabs(f.xy[j]));
    w[3] = up(f.root_diag[j]);
    w[4] = up(std::fabs(f.coef[j]));
    w[5] = up(inv_r[j]);
    w[6] = up(inv_root[j]);
    w[7] = up(f.abs_inv_xy[j]);
    for (int t = 0; t < kWeights; ++t) {
      if (!std::isfinite(w[t])) return std::nullopt;
    }
  }
  // The exact sum of n products of non-negative doubles is at most 1 / (1 - u)^(n + 1) times
  // its computed value, below 1 + 2 (n + 1) u while (n + 1) u < 1/2; the factor has room to
  // spare.
  const Real raise = 1.0L + 4.0L * (dn + 1.0L) * u;
  Real press = 0.0L;
  Real sum_d2 = 0.0L;
  // The compounds go four at a time through the fitted values, q = A^-1 x_i and h = x_i' q:
  // each element of c and of A^-1 is loaded once for the four, and every sum runs in its own
  // order (over j for the fitted value and h, over l for q_j), so each compound's numbers are
  // those of one compound at a time. A part block at the end repeats its last compound, whose
  // repeats are not used.
  for (int i0 = 0; i0 < m; i0 += kBlock) {
    const int count = std::min(kBlock, m - i0);
    const double* w0 = x + cells(i0, n);
    const double* w1 = x + cells(i0 + std::min(1, count - 1), n);
    const double* w2 = x + cells(i0 + std::min(2, count - 1), n);
    const double* w3 = x + cells(i0 + std::min(3, count - 1), n);
    Real f0 = 0.0L, f1 = 0.0L, f2 = 0.0L, f3 = 0.0L;
    for (int j = 0; j < n; ++j) {
      const Real c = f.coef[j];
      f0 += static_cast<Real>(w0[j]) * c;
      f1 += static_cast<Real>(w1[j]) * c;
      f2 += static_cast<Real>(w2[j]) * c;
      f3 += static_cast<Real>(w3[j]) * c;
    }
    Real h0 = 0.0L, h1 = 0.0L, h2 = 0.0L, h3 = 0.0L;
    for (int j = 0; j < n; ++j) {
      const Real* inv_row = &f.inverse[cells(j, n)];
      Real v0 = 0.0L, v1 = 0.0L, v2 = 0.0L, v3 = 0.0L;
      for (int l = 0; l < n; ++l) {
        const Real a = inv_row[l];
        v0 += a * w0[l];
        v1 += a * w1[l];
        v2 += a * w2[l];
        v3 += a * w3[l];
      }
      h0 += v0 * w0[j];
      h1 += v1 * w1[j];
      h2 += v2 * w2[j];
      h3 += v3 * w3[j];
      abs_q_up[j] = up(std::fabs(v0));
      abs_q_up[cells(1, n) + j] = up(std::fabs(v1));
      abs_q_up[cells(2, n) + j] = up(std::fabs(v2));
      abs_q_up[cells(3, n) + j] = up(std::fabs(v3));
    }
    const Real fitted_of[kBlock] = {f0, f1, f2, f3};
    const Real h_of[kBlock] = {h0, h1, h2, h3};
    for (int b = 0; b < count; ++b) {
      const int i = i0 + b;
      const double* row = x + cells(i, n);
      const Real fitted = fitted_of[b];
      const Real h = h_of[b];
      const double* abs_q = &abs_q_up[cells(b, n)];
      const Real rest = 1.0L - h;
      if (!(rest > 0.0L) || !(f.trace / rest < g_limit)) return std::nullopt;
      const Real e = y[i] - fitted;
      const Real abs_e = std::fabs(e);
      const Real abs_y = std::fabs(static_cast<Real>(y[i]));
      const Real left_out = e / rest;
      press += left_out * left_out;
      // |v|' (|X|'|y| + M |c_i|), |x_i|' |c_i| and, through w, the terms of the inverse. These
      // sums of non-negative products need no long double: one pass in double over the vectors
      // rounded up, each sum raised by `raise` past its own rounding, can only bound from above.
      double sum_q_abs_xy = 0.0, sum_q_m_c = 0.0, sum_x_c = 0.0, sum_x_q = 0.0, sum_q_b = 0.0;
      double sum_r_q = 0.0, sum_r_inv_x = 0.0, sum_s_x = 0.0, sum_x_w = 0.0;
      for (int j = 0; j < n; ++j) {
        const double aq = abs_q[j];
        const double ax = std::fabs(row[j]);
        const double* w = &weights[cells(j, kWeights)];
        sum_q_abs_xy += aq * w[0];
        sum_q_m_c += aq * w[1];
        sum_q_b += aq * w[2];
        sum_r_q += aq * w[3];
        sum_x_c += ax * w[4];
        sum_r_inv_x += ax * w[5];
        sum_s_x += ax * w[6];
        sum_x_w += ax * w[7];
        sum_x_q += ax * aq;
      }
      const Real q_abs_xy = raise * sum_q_abs_xy;
      const Real q_m_c = raise * sum_q_m_c;
      const Real r_q = raise * sum_r_q;
      const Real q_m_q = r_q * r_q;
      const Real sums = (q_abs_xy + q_m_c + q_m_q * abs_e / rest) / rest;
      const Real x_q = raise * sum_x_q;
      const Real x_c = raise * sum_x_c + x_q * abs_e / rest;
      const Real q_b = raise * sum_q_b;
      const Real q_b_i = (q_b + x_q * abs_y) / rest;  // |q|' |b_i| / (1 - h)
      const Real r_v = r_q / rest;
      const Real r_inv_x = raise * sum_r_inv_x;  // r' |A^-1| |x_i|
      const Real s_x = raise * sum_s_x;
      const Real x_inv_x = std::min(r_inv_x, s_x * s_x);  // >= |x_i|' |A^-1| |x_i|
      const Real r_w = r_abs_inv_xy + r_inv_x * abs_y + r_v * (1.0L - h) * q_b_i;
      const Real x_w = raise * sum_x_w + x_inv_x * abs_y + x_q * q_b_i;
      const Real d_i = dm * u * sums + 8.0L * dn * u * r_v * r_w + dn * u * (x_w + x_c);
      sum_d2 += d_i * d_i;
    }
  }
  // SS exactly as the refits sum it.
  double sum = 0.0;
  for (int i = 0; i < m; ++i) sum += y[i];
  const double mean = sum / m;
  double ss = 0.0;
  for (int i = 0; i < m; ++i) ss += std::pow(y[i] - mean, 2);
  const Real ratio = press / ss;
  const Real refits_bound =
      (kSafety * (2.0L * std::sqrt(press * sum_d2) + sum_d2) + (dm + 3.0L) * u * press) / ss +
      4.0L * u * (1.0L + ratio);
  LooEstimate estimate;
  estimate.q2 = static_cast<double>(1.0L - ratio);
  estimate.uncertainty = static_cast<double>(2.0L * refits_bound);
  if (!std::isfinite(estimate.q2) || !std::isfinite(estimate.uncertainty)) return std::nullopt;
  return estimate;
}

bool prints_alike(double low, double high) {
  char low_text[64];
  char high_text[64];
  std::snprintf(low_text, sizeof low_text, "%7lf", low);
  std::snprintf(high_text, sizeof high_text, "%7lf", high);
  return std::strcmp(low_text, high_text) == 0;
}

// printf rounds correctly, so its rounding is monotone: when both ends of the interval print
// alike, every value inside it prints so too, the refits' Q2 among them.
std::optional<double> loo_q2_shortcut(const double* x, const double* y, int m, int n) {
  const std::optional<LooEstimate> estimate = loo_estimate(x, y, m, n);
  if (!estimate) return std::nullopt;
  const double q2 = estimate->q2;
  // The ends are rounded outwards, so the interval tested covers the one bounded.
  const double low = std::nextafter(q2 - estimate->uncertainty, -HUGE_VAL);
  const double high = std::nextafter(q2 + estimate->uncertainty, HUGE_VAL);
  if (!prints_alike(low, high)) return std::nullopt;
  return q2;
}

}  // namespace velkor

namespace velkor {

// The refit without compound i sums the products of the rows before i and then of those after
// it, each element of X'X and X'y in row order from zero, as multiply forms them. A row's
// products are the same numbers in every refit (and x_rj x_rl the same in either order, so only
// the upper triangle is summed): they are formed once, one row of the table per compound. The
// sums over the rows before i grow by one row from refit to refit. The refits are made in
// blocks of consecutive compounds: each block's refits add the rows inside the block they do not
// leave out, then share every row after the block, which is read once for all of them, a chunk
// of elements at a time held in registers; each refit's sum still meets its rows in row order.
// The inversion, the coefficients and the prediction are the engine's own calls in its order,
// refit by refit.
namespace {

constexpr int kChunk = 8;      // the table's rows are padded to a multiple of 8 values
constexpr int kMaxBlock = 24;  // refits that share the rows after their block, at most
constexpr std::size_t kTableLimit = std::size_t{1} << 24;  // values: 128 MB

// For the refits without compounds first ... first + count - 1 (count <= Block): starting from
// their sums over the rows before them (`before`, one row of `width` per refit), adds every row
// from first + 1 to `to` except the left-out one, in row order, into `sums` (one row per refit).
// Lanes values of each are summed together in one vector register, every lane its own element:
// the sums are the same numbers whatever the width. The widths that the processor offers are
// compiled beside the plain one and chosen when the program runs.
using Lanes2 = double __attribute__((vector_size(2 * sizeof(double))));
using Lanes4 = double __attribute__((vector_size(4 * sizeof(double))));
using Lanes8 = double __attribute__((vector_size(8 * sizeof(double))));

template <class Chunk, int Block>
__attribute__((always_inline)) inline void add_rows_lanes(const double* table, int width, int first,
                                                          int count, int to, const double* before,
                                                          double* sums) {
  constexpr int lanes = sizeof(Chunk) / sizeof(double);
  for (int t0 = 0; t0 < width; t0 += lanes) {
    Chunk acc[Block];
    for (int b = 0; b < count; ++b) {
      std::memcpy(&acc[b], before + cells(b, width) + t0, sizeof(Chunk));
      for (int r = first + b + 1; r < first + count && r < to; ++r) {
        Chunk row;
        std::memcpy(&row, table + cells(r, width) + t0, sizeof(Chunk));
        acc[b] += row;
      }
    }
    if (count == Block) {  // a whole block: the sums stay in registers
      for (int r = first + count; r < to; ++r) {
        Chunk row;
        std::memcpy(&row, table + cells(r, width) + t0, sizeof(Chunk));
#pragma GCC unroll 32
        for (int b = 0; b < Block; ++b) acc[b] += row;
      }
    } else {
      for (int r = first + count; r < to; ++r) {
        Chunk row;
        std::memcpy(&row, table + cells(r, width) + t0, sizeof(Chunk));
        for (int b = 0; b < count; ++b) acc[b] += row;
      }
    }
    for (int b = 0; b < count; ++b)
      std::memcpy(sums + cells(b, width) + t0, &acc[b], sizeof(Chunk));
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx512f"))) void add_rows_avx512(const double* table, int width, int first,
                                                        int count, int to, const double* before,
                                                        double* sums) {
  add_rows_lanes<Lanes8, 24>(table, width, first, count, to, before, sums);
}
__attribute__((target("avx2"))) void add_rows_avx2(const double* table, int width, int first,
                                                   int count, int to, const double* before,
                                                   double* sums) {
  add_rows_lanes<Lanes4, 12>(table, width, first, count, to, before, sums);
}
#endif

// The widest form this processor runs, and the refits it takes at once.
struct RowAdder {
  void (*add)(const double*, int, int, int, int, const double*, double*);
  int block;
};

RowAdder row_adder() {
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx512f")) return {add_rows_avx512, 24};
  if (__builtin_cpu_supports("avx2")) return {add_rows_avx2, 12};
#endif
  return {add_rows_lanes<Lanes2, 8>, 8};
}

}  // namespace

namespace {

// The power of two 2^e (e = 0 ... 10) that makes every value of a column (m values, `stride`
// apart) an integer of at most 2^26 in magnitude; -1 when there is none.
int integer_scale(const double* v, int m, int stride) {
  for (int e = 0; e <= 10; ++e) {
    const double scale = std::ldexp(1.0, e);
    bool integral = true;
    for (int r = 0; r < m && integral; ++r) {
      const double scaled = v[cells(r, stride)] * scale;  // a power of two: exact
      integral = std::fabs(scaled) <= 67108864.0 && scaled == std::floor(scaled);
    }
    if (integral) return e;
  }
  return -1;
}

}  // namespace

// Some sums need no rows at all. When the columns j and l are integers a 2^-e_j and b 2^-e_l with
// |a|, |b| <= 2^26 (counts, the constant, activities in halves), every product is a double
// exactly (|a b| <= 2^52) and every sum of any of them is an integer multiple of 2^-(e_j + e_l)
// of at most 2^53 such units while the sum of |a b| over all rows is: every sum the refits form
// is then exact, whatever its order, and the sum without row i is the whole sum less row i's
// product, one exact subtraction. Only the other elements go through the table.
std::optional<double> loo_refits(const double* x, const double* y, int m, int n,
                                 std::string& failure, bool* failed) {
  const int terms = n * (n + 1) / 2 + n;  // the upper triangle of X'X, then X'y
  if (m < 1) return std::nullopt;
  std::vector<int> scale(cells(n + 1, 1), -1);  // per column, then y
  for (int j = 0; j < n; ++j) scale[static_cast<std::size_t>(j)] = integer_scale(x + j, m, n);
  scale[static_cast<std::size_t>(n)] = integer_scale(y, m, 1);
  // Per element: its columns, and where its sums are kept (-1 - index among the exact ones).
  std::vector<int> first_of(cells(terms, 1)), second_of(cells(terms, 1)), slot(cells(terms, 1));
  {
    int t = 0;
    for (int j = 0; j < n; ++j) {
      for (int l = j; l < n; ++l, ++t) {
        first_of[static_cast<std::size_t>(t)] = j;
        second_of[static_cast<std::size_t>(t)] = l;
      }
    }
    for (int j = 0; j < n; ++j, ++t) {
      first_of[static_cast<std::size_t>(t)] = j;
      second_of[static_cast<std::size_t>(t)] = n;  // y
    }
  }
  const auto value = [&](int r, int column) {
    return column == n ? y[r] : x[cells(r, n) + static_cast<std::size_t>(column)];
  };
  std::vector<double> whole;  // the exact elements' sums over every row
  int inexact = 0;
  for (int t = 0; t < terms; ++t) {
    const int j = first_of[static_cast<std::size_t>(t)];
    const int l = second_of[static_cast<std::size_t>(t)];
    bool exact = scale[static_cast<std::size_t>(j)] >= 0 && scale[static_cast<std::size_t>(l)] >= 0;
    if (exact) {
      const long double unit =
          std::ldexp(1.0L, scale[static_cast<std::size_t>(j)] + scale[static_cast<std::size_t>(l)]);
      long double units = 0.0L;  // integers below 2^64: exact in long double
      for (int r = 0; r < m; ++r) units += std::fabs(value(r, j) * value(r, l)) * unit;
      exact = units <= 9007199254740992.0L;  // 2^53
    }
    if (exact) {
      double total = 0.0;
      for (int r = 0; r < m; ++r) total += value(r, j) * value(r, l);
      slot[static_cast<std::size_t>(t)] = -1 - static_cast<int>(whole.size());
      whole.push_back(total);
    } else {
      slot[static_cast<std::size_t>(t)] = inexact++;
    }
  }
  const int width = (inexact + kChunk - 1) / kChunk * kChunk;
  if (cells(m, width) > kTableLimit) return std::nullopt;
  std::vector<double> table, before, sums, product, xty, c;
  try {
    table.assign(cells(m, width), 0.0);
    before.assign(cells(kMaxBlock, width), 0.0);
    sums.assign(cells(kMaxBlock, width), 0.0);
    product.assign(cells(n, n), 0.0);
    xty.assign(cells(n, 1), 0.0);
    c.assign(cells(n, 1), 0.0);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  for (int r = 0; r < m; ++r) {
    double* out = table.data() + cells(r, width);  // no element when width is 0
    for (int t = 0; t < terms; ++t) {
      const int at = slot[static_cast<std::size_t>(t)];
      if (at >= 0) {
        out[at] = value(r, first_of[static_cast<std::size_t>(t)]) *
                  value(r, second_of[static_cast<std::size_t>(t)]);
      }
    }
  }
  double sum = 0.0;
  for (int i = 0; i < m; ++i) sum += y[i];
  const double mean = sum / m;
  double press = 0.0;
  double ss = 0.0;
  std::vector<double> prefix(cells(width, 1), 0.0);  // the sums over the rows before `first`
  const RowAdder adder = row_adder();
  for (int first = 0; first < m; first += adder.block) {
    const int count = std::min(adder.block, m - first);
    for (int b = 0; b < count; ++b) {
      const int i = first + b;
      if (i > 0) {
        const double* row = table.data() + cells(i - 1, width);
        for (int t = 0; t < width; ++t) prefix[static_cast<std::size_t>(t)] += row[t];
      }
      std::copy(prefix.begin(), prefix.end(),
                before.begin() + static_cast<std::ptrdiff_t>(cells(b, width)));
    }
    adder.add(table.data(), width, first, count, m, before.data(), sums.data());
    for (int b = 0; b < count; ++b) {
      const int i = first + b;
      const double* s = sums.data() + cells(b, width);
      for (int t = 0; t < terms; ++t) {
        const int at = slot[static_cast<std::size_t>(t)];
        const int j = first_of[static_cast<std::size_t>(t)];
        const int l = second_of[static_cast<std::size_t>(t)];
        const double element =
            at >= 0 ? s[at] : whole[static_cast<std::size_t>(-1 - at)] - value(i, j) * value(i, l);
        if (l == n) {
          xty[static_cast<std::size_t>(j)] = element;
        } else {
          product[cells(j, n) + static_cast<std::size_t>(l)] = element;
          product[cells(l, n) + static_cast<std::size_t>(j)] = element;
        }
      }
      if (inversion(product.data(), n, failure) != 0) {
        note_failure(failure, "Can not inverse the matrix\n");
        if (failed) *failed = true;
        return -2.0;
      }
      std::fill(c.begin(), c.end(), 0.0);
      multiply(product.data(), xty.data(), c.data(), 1, n, n);
      const double* row = x + cells(i, n);
      double predicted = 0.0;
      for (int j = 0; j < n; ++j) predicted += c[j] * row[j];
      press += std::pow(y[i] - predicted, 2);
      ss += std::pow(y[i] - mean, 2);
    }
  }
  return 1.0 - press / ss;
}

}  // namespace velkor
