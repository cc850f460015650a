#include "validate/validation_statistics.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace velkit {

namespace {

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

double sum_squared_differences(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return sum;
}

double sum_squares_about(const std::vector<double>& values, double centre) {
  double sum = 0.0;
  for (double value : values) sum += (value - centre) * (value - centre);
  return sum;
}

// The sum of (x - mean_x)(y - mean_y) over the pairs.
double cross_products_about(const std::vector<double>& x, double mean_x,
                            const std::vector<double>& y, double mean_y) {
  double cross = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) cross += (x[i] - mean_x) * (y[i] - mean_y);
  return cross;
}

double mean_absolute_difference(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.empty()) return kUndefined;
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::fabs(a[i] - b[i]);
  return sum / static_cast<double>(a.size());
}

// 1 - sum (y - k x)^2 / sum (y - mean y)^2 with k the slope of y on x through the origin.
double through_origin_r2(const std::vector<double>& y, const std::vector<double>& x) {
  double xy = 0.0;
  double xx = 0.0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    xy += x[i] * y[i];
    xx += x[i] * x[i];
  }
  const double slope = xy / xx;
  double residual = 0.0;
  for (std::size_t i = 0; i < y.size(); ++i)
    residual += (y[i] - slope * x[i]) * (y[i] - slope * x[i]);
  const double total = sum_squares_about(y, mean_of(y));
  return 1.0 - residual / total;
}

double roy_r2m(double r2, double r0_2) { return r2 * (1.0 - std::sqrt(std::fabs(r2 - r0_2))); }

double ratio(double numerator, double denominator) {
  return denominator == 0.0 ? kUndefined : numerator / denominator;
}

}  // namespace

double mean_of(const std::vector<double>& values) {
  if (values.empty()) return kUndefined;
  double sum = 0.0;
  for (double value : values) sum += value;
  return sum / static_cast<double>(values.size());
}

double concordance(const std::vector<double>& x, const std::vector<double>& y) {
  const double mean_x = mean_of(x);
  const double mean_y = mean_of(y);
  const double cross = cross_products_about(x, mean_x, y, mean_y);
  const double n = static_cast<double>(x.size());
  return ratio(2.0 * cross, sum_squares_about(x, mean_x) + sum_squares_about(y, mean_y) +
                                n * (mean_x - mean_y) * (mean_x - mean_y));
}

double squared_correlation(const std::vector<double>& x, const std::vector<double>& y) {
  const double mean_x = mean_of(x);
  const double mean_y = mean_of(y);
  const double cross = cross_products_about(x, mean_x, y, mean_y);
  return ratio(cross * cross, sum_squares_about(x, mean_x) * sum_squares_about(y, mean_y));
}

FitStatistics fit_statistics(const std::vector<double>& observed, const std::vector<double>& fitted,
                             int k) {
  const double m = static_cast<double>(observed.size());
  const double rss = sum_squared_differences(observed, fitted);
  const double tss = sum_squares_about(observed, mean_of(observed));
  const double degrees = m - k - 1;
  FitStatistics fit{};
  fit.r2 = 1.0 - ratio(rss, tss);
  fit.r2_adjusted = degrees > 0 ? 1.0 - (1.0 - fit.r2) * (m - 1) / degrees : kUndefined;
  fit.s = degrees > 0 ? std::sqrt(rss / degrees) : kUndefined;
  fit.f = degrees > 0 ? ratio(degrees * fit.r2, k * (1.0 - fit.r2)) : kUndefined;
  fit.rmse = m > 0 ? std::sqrt(rss / m) : kUndefined;
  fit.mae = mean_absolute_difference(observed, fitted);
  fit.ccc = concordance(observed, fitted);
  return fit;
}

ExternalStatistics external_statistics(const std::vector<double>& observed,
                                       const std::vector<double>& predicted,
                                       const std::vector<double>& training_observed) {
  ExternalStatistics ext{};
  const double n_ext = static_cast<double>(observed.size());
  const double n_train = static_cast<double>(training_observed.size());
  const double press = sum_squared_differences(observed, predicted);
  const double training_mean = mean_of(training_observed);
  ext.rmsep = n_ext > 0 ? std::sqrt(press / n_ext) : kUndefined;
  ext.mae = mean_absolute_difference(observed, predicted);
  ext.q2_f1 = 1.0 - ratio(press, sum_squares_about(observed, training_mean));
  ext.q2_f2 = 1.0 - ratio(press, sum_squares_about(observed, mean_of(observed)));
  ext.q2_f3 =
      1.0 - ratio(press / n_ext, sum_squares_about(training_observed, training_mean) / n_train);
  ext.ccc = concordance(observed, predicted);
  ext.r2 = squared_correlation(observed, predicted);
  ext.r0_2 = through_origin_r2(observed, predicted);
  ext.r0_2_reverse = through_origin_r2(predicted, observed);
  ext.r2m = roy_r2m(ext.r2, ext.r0_2);
  ext.r2m_reverse = roy_r2m(ext.r2, ext.r0_2_reverse);
  ext.r2m_mean = (ext.r2m + ext.r2m_reverse) / 2.0;
  ext.delta_r2m = std::fabs(ext.r2m - ext.r2m_reverse);
  return ext;
}

double corrected_randomised_r2(double r2, double mean_random_r2) {
  if (!(r2 > mean_random_r2)) return kUndefined;
  return std::sqrt(r2) * std::sqrt(r2 - mean_random_r2);
}

}  // namespace velkit
