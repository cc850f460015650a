#include "predict/student_t.h"

#include <cmath>
#include <limits>

namespace velkit {

namespace {

// The continued fraction of I_x(a, b) by the modified Lentz method; it converges fast for
// x < (a + 1) / (a + b + 2).
double beta_fraction(double x, double a, double b) {
  constexpr double tiny = 1e-300;
  constexpr double epsilon = 1e-16;
  double c = 1.0;
  double d = 1.0 - (a + b) * x / (a + 1.0);
  if (std::fabs(d) < tiny) d = tiny;
  d = 1.0 / d;
  double fraction = d;
  for (int m = 1; m <= 10000; ++m) {
    const double m2 = 2.0 * m;
    double term = m * (b - m) * x / ((a + m2 - 1.0) * (a + m2));
    d = 1.0 + term * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1.0 + term / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    fraction *= d * c;
    term = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0));
    d = 1.0 + term * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1.0 + term / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    const double step = d * c;
    fraction *= step;
    if (std::fabs(step - 1.0) < epsilon) break;
  }
  return fraction;
}

}  // namespace

double incomplete_beta(double x, double a, double b) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                a * std::log(x) + b * std::log1p(-x));
  if (x < (a + 1.0) / (a + b + 2.0)) return front * beta_fraction(x, a, b) / a;
  return 1.0 - front * beta_fraction(1.0 - x, b, a) / b;
}

double student_t_quantile(double q, int df) {
  if (!(q >= 0.5 && q < 1.0) || df <= 0) return std::numeric_limits<double>::quiet_NaN();
  const double nu = df;
  // P(T > t) = I_{nu / (nu + t^2)}(nu / 2, 1 / 2) / 2 falls as t grows: bisect on t.
  const auto upper_tail = [nu](double t) {
    return 0.5 * incomplete_beta(nu / (nu + t * t), nu / 2.0, 0.5);
  };
  double low = 0.0;
  double high = 1.0;
  while (upper_tail(high) > 1.0 - q) high *= 2.0;
  for (int i = 0; i < 200 && high - low > 0.0; ++i) {
    const double middle = 0.5 * (low + high);
    if (middle == low || middle == high) break;
    (upper_tail(middle) > 1.0 - q ? low : high) = middle;
  }
  return 0.5 * (low + high);
}

}  // namespace velkit
