// The statistics of a model's fit and of its predictions for an external test set. Pure
// functions of observed and predicted activities; nothing here prints. A statistic that is not
// defined for the data (a constant activity, too few compounds) is NaN.
#pragma once

#include <vector>

namespace velkit {

struct FitStatistics {
  double r2;           // 1 - RSS / TSS
  double r2_adjusted;  // 1 - (1 - r2)(m - 1)/(m - k - 1)
  double s;            // sqrt(RSS / (m - k - 1)), the standard error of estimate
  double f;            // (m - k - 1) r2 / (k (1 - r2))
  double rmse;         // sqrt(RSS / m)
  double mae;          // mean |y - y_fit|
  double ccc;          // concordance of observed and fitted
};

// The fit of a model of k descriptors (and a constant) on m = observed.size() compounds.
FitStatistics fit_statistics(const std::vector<double>& observed, const std::vector<double>& fitted,
                             int k);

struct ExternalStatistics {
  double rmsep;  // sqrt(PRESS / n_ext)
  double mae;
  double q2_f1;  // 1 - PRESS / sum (y - mean of training)^2 over the test set
  double q2_f2;  // 1 - PRESS / sum (y - mean of test)^2
  double q2_f3;  // 1 - (PRESS / n_ext) / (TSS of training / n_train)
  double ccc;
  double r2;            // squared Pearson r of observed and predicted
  double r0_2;          // r2 through the origin, observed on predicted
  double r0_2_reverse;  // r2 through the origin, predicted on observed
  double r2m;           // r2 (1 - sqrt(|r2 - r0_2|))
  double r2m_reverse;   // r2 (1 - sqrt(|r2 - r0_2_reverse|))
  double r2m_mean;      // (r2m + r2m_reverse) / 2
  double delta_r2m;     // |r2m - r2m_reverse|
};

ExternalStatistics external_statistics(const std::vector<double>& observed,
                                       const std::vector<double>& predicted,
                                       const std::vector<double>& training_observed);

// Lin's concordance correlation coefficient:
// 2 sum (x - mean x)(y - mean y) / (sum (x - mean x)^2 + sum (y - mean y)^2 + n (mean x - mean
// y)^2).
double concordance(const std::vector<double>& x, const std::vector<double>& y);

// Squared Pearson correlation of x and y.
double squared_correlation(const std::vector<double>& x, const std::vector<double>& y);

// Todeschini's cR2p = r sqrt(r2 - r2_random) of a model of r2 against the mean r2 of its
// Y-randomised reruns; NaN when r2 does not exceed r2_random.
double corrected_randomised_r2(double r2, double mean_random_r2);

double mean_of(const std::vector<double>& values);

}  // namespace velkit
