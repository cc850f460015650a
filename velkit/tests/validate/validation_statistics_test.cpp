// The statistics of a fit and of external predictions, on data small enough to work by hand.
#include "validate/validation_statistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velkit {
namespace {

constexpr double kTolerance = 1e-6;

// y = 1 2 3 5 on x = 1 2 3 4: slope 6.5/5 = 1.3, intercept 2.75 - 3.25 = -0.5, fitted
// 0.8 2.1 3.4 4.7, residuals 0.2 -0.1 -0.4 0.3, RSS 0.30, TSS 8.75.
TEST(FitStatistics, SimpleRegressionByHand) {
  const FitStatistics fit = fit_statistics({1, 2, 3, 5}, {0.8, 2.1, 3.4, 4.7}, 1);
  EXPECT_NEAR(fit.r2, 1 - 0.30 / 8.75, kTolerance);                     // 0.965714
  EXPECT_NEAR(fit.r2_adjusted, 1 - (0.30 / 8.75) * 3 / 2, kTolerance);  // 0.948571
  EXPECT_NEAR(fit.s, std::sqrt(0.30 / 2), kTolerance);
  EXPECT_NEAR(fit.f, 2 * (1 - 0.30 / 8.75) / (0.30 / 8.75), kTolerance);  // 56.3333
  EXPECT_NEAR(fit.rmse, std::sqrt(0.30 / 4), kTolerance);
  EXPECT_NEAR(fit.mae, 1.0 / 4, kTolerance);
  // Fitted values of least squares have the mean of y, S_yf = S_ff = b Sxy = 8.45.
  EXPECT_NEAR(fit.ccc, 2 * 8.45 / (8.75 + 8.45), kTolerance);  // 0.982558
}

// Test set observed 1 2 3 4, predicted 1.5 1.5 3.5 3.5; training activities 0 2 4 (mean 2,
// TSS 8). PRESS = 1; sum (y - 2)^2 = 6; sum (y - 2.5)^2 = 5.
TEST(ExternalStatistics, SmallTestSetByHand) {
  const ExternalStatistics ext = external_statistics({1, 2, 3, 4}, {1.5, 1.5, 3.5, 3.5}, {0, 2, 4});
  EXPECT_NEAR(ext.rmsep, 0.5, kTolerance);
  EXPECT_NEAR(ext.mae, 0.5, kTolerance);
  EXPECT_NEAR(ext.q2_f1, 1 - 1.0 / 6, kTolerance);
  EXPECT_NEAR(ext.q2_f2, 1 - 1.0 / 5, kTolerance);
  EXPECT_NEAR(ext.q2_f3, 1 - (1.0 / 4) / (8.0 / 3), kTolerance);  // 0.90625
  // S_xy = 4, S_xx = 4, S_yy = 5, equal means.
  EXPECT_NEAR(ext.ccc, 8.0 / 9, kTolerance);
  EXPECT_NEAR(ext.r2, 16.0 / 20, kTolerance);
  // Through the origin: slope sum(y yhat)/sum(yhat^2) = 29/29 = 1, so r0^2 = 1 - 1/5; the
  // reverse slope is 29/30 and leaves 29/30 of the 4 about the predictions' mean.
  EXPECT_NEAR(ext.r0_2, 0.8, kTolerance);
  EXPECT_NEAR(ext.r0_2_reverse, 1 - (29.0 / 30) / 4, kTolerance);  // 0.758333
  const double r2m_reverse = 0.8 * (1 - std::sqrt(0.8 - (1 - (29.0 / 30) / 4)));
  EXPECT_NEAR(ext.r2m, 0.8, kTolerance);
  EXPECT_NEAR(ext.r2m_mean, (0.8 + r2m_reverse) / 2, kTolerance);  // 0.718350
  EXPECT_NEAR(ext.delta_r2m, 0.8 - r2m_reverse, kTolerance);       // 0.163299
}

TEST(ExternalStatistics, ConstantObservedActivityLeavesRatiosUndefined) {
  const ExternalStatistics ext = external_statistics({2, 2, 2}, {1, 2, 3}, {0, 2, 4});
  EXPECT_TRUE(std::isnan(ext.q2_f2));
  EXPECT_TRUE(std::isnan(ext.r2));
  EXPECT_TRUE(std::isnan(ext.q2_f1));  // the training mean 2 is the test set's value too
}

TEST(CorrectedRandomisedR2, TodeschiniFormulaAndNoValueAtChance) {
  // r2 = 0.81 (r = 0.9), mean randomised r2 0.16: 0.9 * sqrt(0.65).
  EXPECT_NEAR(corrected_randomised_r2(0.81, 0.16), 0.9 * std::sqrt(0.65), kTolerance);
  EXPECT_TRUE(std::isnan(corrected_randomised_r2(0.3, 0.3)));
  EXPECT_TRUE(std::isnan(corrected_randomised_r2(0.2, 0.3)));
}

}  // namespace
}  // namespace velkit
