#include "critical_values.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace velkor {

// Exact finite series of the F distribution for integer degrees of freedom: the odd and even
// expansions in terms of the incomplete beta function, with an arctan term when both are odd.
// The operand order of every product and quotient is kept as written; it fixes where the
// 0.001 grid of fcrit and tcrit crosses the probability.
double fisher(int m, int n, double x) {
  if (x == 0.0) return 0.0;
  const int a = (m % 2 != 0) ? 1 : 2;
  int b = (n % 2 != 0) ? 1 : 2;
  double w = x * m / n;
  double z = 1.0 / (1.0 + w);
  double d;
  double p;
  double y = 0.0;
  if (a == 1) {
    if (b == 1) {
      p = std::sqrt(w);
      y = 0.3183098862;  // 1/pi to ten digits, used as written
      d = y * z / p;
      p = 2.0 * y * std::atan(std::sqrt(w));
    } else {
      p = std::sqrt(w * z);
      d = p * 0.5 * z / w;
    }
  } else if (b == 1) {
    p = std::sqrt(z);
    d = z * 0.5 * p;
    p = 1.0 - p;
  } else {
    d = z * z;
    p = w * z;
  }
  y = 2.0 * w / z;
  if (a == 1) {
    for (int j = b + 2; j <= n; j += 2) {
      d = (1.0 + 1.0 / (j - 2)) * z * d;
      p = p + d * y / (j - 1);
    }
  } else {
    const double zk = std::pow(z, (n - 1) / 2);
    d = d * zk * n / b;
    p = p * zk + w * z * (zk - 1.0) / (z - 1.0);
  }
  y = w * z;
  z = 2.0 / z;
  b = n - 2;
  for (int i = a + 2; i <= m; i += 2) {
    const int j = i + b;
    d = y * j / (i - 2) * d;
    p = p - z * d / j;
  }
  if (p < 0.0) return 0.0;
  if (p > 1.0) return 1.0;
  return p;
}

namespace {

constexpr int kGridPoints = 10000000;  // grid points i * 0.001 for i = 0 ... 9 999 999
constexpr int kLanes = 8;
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));

// fisher(m, n, .) at the kLanes grid points first ... first + kLanes - 1 (first >= 1, so no
// point is 0), one lane each. Every lane makes fisher's own operations in fisher's order, on
// doubles, so each lane's value is fisher's to the last bit; only the steps that do not depend
// on the point (1 + 1 / (j - 2), the integer conversions) are made once for all lanes.
__attribute__((always_inline)) inline void fisher_lanes_body(int m, int n, int first, double* out) {
  Lanes x;
  for (int l = 0; l < kLanes; ++l) x[l] = (first + l) * 0.001;
  const int a = (m % 2 != 0) ? 1 : 2;
  int b = (n % 2 != 0) ? 1 : 2;
  const Lanes w = x * static_cast<double>(m) / static_cast<double>(n);
  Lanes z = 1.0 / (1.0 + w);
  Lanes d;
  Lanes p;
  Lanes y;
  if (a == 1) {
    if (b == 1) {
      const double inverse_pi = 0.3183098862;
      for (int l = 0; l < kLanes; ++l) p[l] = std::sqrt(w[l]);
      d = inverse_pi * z / p;
      for (int l = 0; l < kLanes; ++l) p[l] = 2.0 * inverse_pi * std::atan(std::sqrt(w[l]));
    } else {
      const Lanes wz = w * z;
      for (int l = 0; l < kLanes; ++l) p[l] = std::sqrt(wz[l]);
      d = p * 0.5 * z / w;
    }
  } else if (b == 1) {
    for (int l = 0; l < kLanes; ++l) p[l] = std::sqrt(z[l]);
    d = z * 0.5 * p;
    p = 1.0 - p;
  } else {
    d = z * z;
    p = w * z;
  }
  y = 2.0 * w / z;
  if (a == 1) {
    for (int j = b + 2; j <= n; j += 2) {
      const double step = 1.0 + 1.0 / (j - 2);
      const double below = j - 1;
      d = step * z * d;
      p = p + d * y / below;
    }
  } else {
    Lanes zk;
    for (int l = 0; l < kLanes; ++l) zk[l] = std::pow(z[l], (n - 1) / 2);
    d = d * zk * static_cast<double>(n) / static_cast<double>(b);
    p = p * zk + w * z * (zk - 1.0) / (z - 1.0);
  }
  y = w * z;
  z = 2.0 / z;
  b = n - 2;
  for (int i = a + 2; i <= m; i += 2) {
    const int j = i + b;
    d = y * static_cast<double>(j) / static_cast<double>(i - 2) * d;
    p = p - z * d / static_cast<double>(j);
  }
  for (int l = 0; l < kLanes; ++l) out[l] = p[l] < 0.0 ? 0.0 : (p[l] > 1.0 ? 1.0 : p[l]);
}

// The same operations in the widest vector registers the processor has (IEEE arithmetic lane by
// lane, no fused multiply-add: the same bits), chosen when the program runs.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx512f"))) void fisher_lanes_avx512(int m, int n, int first, double* out) {
  fisher_lanes_body(m, n, first, out);
}
#endif
void fisher_lanes_plain(int m, int n, int first, double* out) {
  fisher_lanes_body(m, n, first, out);
}

void fisher_lanes(int m, int n, int first, double* out) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool wide = __builtin_cpu_supports("avx512f");
  if (wide) {
    fisher_lanes_avx512(m, n, first, out);
    return;
  }
#endif
  fisher_lanes_plain(m, n, first, out);
}

// The first grid point from `from` on at which fisher(m, n, .) exceeds x, in increasing order,
// as the plain search finds it; kGridPoints when there is none.
int scan_grid(int m, int n, double x, int from) {
  if (from == 0) {
    if (fisher(m, n, 0.0) > x) return 0;
    from = 1;
  }
  double values[kLanes];
  for (int first = from; first < kGridPoints; first += kLanes) {
    const int count = std::min(kLanes, kGridPoints - first);
    fisher_lanes(m, n, first, values);
    for (int l = 0; l < count; ++l) {
      if (values[l] > x) return first + l;
    }
  }
  return kGridPoints;
}

// Where the search may start without passing a qualifying point, for an odd numerator degree
// of freedom (every t value, F(1, n), F(3, n), ...); 0 otherwise.
//
// Why no grid point below the start qualifies. Let G(v) be fisher's series evaluated in exact
// arithmetic at the double v. For odd m it is kappa P(F(m, n) <= v) with kappa = 1 for even n
// and kappa = pi * 0.3183098862 < 1 for odd n (the constant multiplies every term), so G is
// non-decreasing in v and lies in [0, 1].
//
// m = 1: the series has no subtracting loop: fisher forms w, z, the start terms and every
// later term from positive numbers by products, quotients, square roots, sums of positive
// numbers and one arctan (of condition at most 1, which the C library computes within an ulp):
// each step adds at most u (the unit roundoff; 2u for the arctan) to the relative error of what
// it forms. A pass of the j loop adds at most 7u to that of d and a term takes 7u more, and the
// n / 2 terms are summed with positive partial sums; so the computed sum p_J is within K u
// (1 + K u) relative of its exact value, K = 5 n + 50, and d is within K u too.
//
// Odd m >= 3: the same j loop (at w = x m / n) gives p_J and d, and then the i loop subtracts
// M = (m - 1) / 2 terms. Each exact term is positive (products and quotients of positive
// numbers), and the exact results after the passes fall from p_J to G(v) >= 0; so p_J <= 1,
// every partial result lies in [0, 1] and the terms sum to at most 1. The y and the 2 / z of
// that loop are within 7u and 5u of their exact values (w, z within 2u and 4u), a pass adds at
// most 10u to the relative error of d and a term takes 7u more: each term is within
// (K + 10 M + 7) u relative, and each subtraction adds u times a partial result. To first
// order |fisher - G| <= K u p_J + (K + 10 M + 7) u (sum of the terms) + M u <= T u with
// T = 2 K + 11 M + 7.
//
// So |fisher(m, n, v) - G(v)| <= bound = 2 T u, with T = K for m = 1 (there the error is relative:
// 2 K u G(v) <= 2 K u), the clamping to [0, 1] included (the factor 2 covers the second-order terms
// with room to spare). Now let s be a grid point with fisher(m, n, s) < x - 2 bound. For every grid
// point v <= s, G(v) <= G(s) <= fisher(m, n, s) + bound < x - bound, so fisher(m, n, v) <= G(v) +
// bound < x: none of them qualifies, and the search from s + 1 upwards finds the point the search
// from 0 finds. A bisection on the grid for such an s lands next to the crossing, so the search
// that follows makes a handful of evaluations instead of thousands. The predicate need not be
// monotone for this: the bisection keeps an s at which it was seen to hold. (Even m have no j loop:
// their evaluations are cheap, and their search starts at 0.)
int safe_start(int m, int n, double x) {
  if (m < 1 || m % 2 == 0 || n < 1) return 0;
  const double unit = DBL_EPSILON / 2;
  const double k = 5.0 * n + 50.0;
  const double passes = (m - 1) / 2;
  const double total = m == 1 ? k : 2.0 * k + 11.0 * passes + 7.0;
  const double bound = 2.0 * total * unit * (1.0 + total * unit);
  const double below = x - 2.0 * bound;
  if (!(below > 0.0) || !(below < 1.0)) return 0;
  int low = 0;  // fisher is 0 at the point 0: the predicate holds there
  // The quantiles the programs meet lie below 8.192 for all but the smallest tables: the
  // bracket starts there and doubles while the predicate still holds at its top.
  int high = 8192;
  while (high < kGridPoints && fisher(m, n, high * 0.001) < below) {
    low = high;
    high = std::min(2 * high, kGridPoints);
  }
  while (high - low > 1) {
    const int middle = low + (high - low) / 2;
    if (fisher(m, n, middle * 0.001) < below) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low + 1;
}

// The grid index the plain search returns, for every (m, n, x) asked once in this process. The
// search is a pure function of its arguments, so its memo shows in no result; the lock lets the
// threads of one process share it.
int grid_point(int m, int n, double x) {
  static std::mutex lock;
  static std::map<std::tuple<int, int, double>, int> known;
  const std::tuple<int, int, double> key{m, n, x};
  {
    const std::lock_guard<std::mutex> hold(lock);
    const auto found = known.find(key);
    if (found != known.end()) return found->second;
  }
  const int point = scan_grid(m, n, x, safe_start(m, n, x));
  const std::lock_guard<std::mutex> hold(lock);
  known.emplace(key, point);
  return point;
}

}  // namespace

// Linear search on a grid of 0.001 upwards from 0. Zero denominator degrees of freedom make
// fisher NaN everywhere, so the search runs to its end and returns the ceiling.
double fcrit(int m, int n, double x) {
  const int i = grid_point(m, n, x);
  if (i < kGridPoints) return i * 0.001;
  return 10000000 * 0.001;
}

// The two-sided t point is the square root of the one-sided F(1, df) point.
double tcrit(int df, double t) {
  const int i = grid_point(1, df, t);
  if (i < kGridPoints) return std::sqrt(i * 0.001);
  return std::sqrt(10000000 * 0.001);
}

double fcrit_plain(int m, int n, double x) {
  for (int i = 0; i < 10000000; ++i) {
    const double v = i * 0.001;
    if (fisher(m, n, v) > x) return v;
  }
  return 10000000 * 0.001;
}

// Sums of logarithms instead of factorials, so large coefficients do not overflow.
double comb(int n, int k) {
  double log_k = 0.0;
  for (int i = 1; i <= k; ++i) log_k += std::log(static_cast<double>(i));
  double log_n = 0.0;
  for (int i = n; i >= n - k + 1; --i) log_n += std::log(static_cast<double>(i));
  return (log_n - log_k) / std::log(10.0);
}

}  // namespace velkor
