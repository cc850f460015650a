// Quantiles of Student's t distribution, to the precision of a double, for prediction intervals.
#pragma once

namespace velkit {

// The regularised incomplete beta function I_x(a, b), 0 <= x <= 1, a, b > 0.
double incomplete_beta(double x, double a, double b);

// The quantile t(q, df) of Student's t with df > 0 degrees of freedom, 0.5 <= q < 1: the t with
// P(T <= t) = q.
double student_t_quantile(double q, int df);

}  // namespace velkit
