#include "critical_values.h"

#include <cmath>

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

// Linear search on a grid of 0.001 upwards from 0. Zero denominator degrees of freedom make
// fisher NaN everywhere, so the search runs to its end and returns the ceiling.
double fcrit(int m, int n, double x) {
  for (int i = 0; i < 10000000; ++i) {
    const double v = i * 0.001;
    if (fisher(m, n, v) > x) return v;
  }
  return 10000000 * 0.001;
}

// The two-sided t point is the square root of the one-sided F(1, df) point.
double tcrit(int df, double t) {
  for (int i = 0; i < 10000000; ++i) {
    const double v = i * 0.001;
    if (fisher(1, df, v) > t) return std::sqrt(v);
  }
  return std::sqrt(10000000 * 0.001);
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
