// The pieces of a validation that stand on their own: the comparison with printed coefficients
// and the leave-many-out cross-validation.
#include "validate/model_validation.h"

#include <gtest/gtest.h>

namespace velkit {
namespace {

TEST(AgreesToPrinted, HalfAUnitOfTheLastPrintedDigit) {
  struct Case {
    double value;
    const char* printed;
    bool agrees;
  };
  const Case cases[] = {
      {0.9610773374, "0.961077", true},     {0.9610785, "0.961077", false},
      {-0.0084406, "-0.008441", true},      {-0.0084416, "-0.008441", false},
      {1.8328116e-3, "1.832812e-03", true}, {1.8328126e-3, "1.832812e-03", false},
      {12345.6789, "1.234568e+04", true},   {12345.2, "1.234568e+04", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    EXPECT_EQ(agrees_to_printed(c.value, c.printed), c.agrees);
  }
}

TEST(LeaveManyOut, ExactModelPredictsEveryFoldAndTheSeedFixesTheFolds) {
  // y = 2 + 3x exactly: every refit is the same line, so every fold is predicted exactly.
  std::vector<double> design;
  std::vector<double> y;
  for (int i = 0; i < 10; ++i) {
    design.insert(design.end(), {1.0, static_cast<double>(i * i % 7)});
    y.push_back(2.0 + 3.0 * (i * i % 7));
  }
  const LeaveManyOut exact = leave_many_out(design, y, 10, 2, 5, 4, 9);
  EXPECT_EQ(exact.repeats_done, 4);
  EXPECT_NEAR(exact.mean_q2, 1.0, 1e-12);

  y[3] += 1.0;
  const LeaveManyOut first = leave_many_out(design, y, 10, 2, 5, 4, 9);
  const LeaveManyOut again = leave_many_out(design, y, 10, 2, 5, 4, 9);
  const LeaveManyOut other = leave_many_out(design, y, 10, 2, 5, 4, 10);
  EXPECT_EQ(first.mean_q2, again.mean_q2);
  EXPECT_NE(first.mean_q2, other.mean_q2);
  EXPECT_LT(first.max_q2, 1.0);
}

}  // namespace
}  // namespace velkit
