// The pieces of a validation that stand on their own: the comparison with printed coefficients
// and the leave-many-out cross-validation.
#include "validate/model_validation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace velkit {
namespace {

// The unit comes from the printed text itself, exponent included: "1.832812e-03" ends in a digit
// worth 1e-9, so a value may lie up to 5e-10 away from it, while "1.234568e+04" ends in a digit
// worth 0.01.
TEST(AgreesToPrinted, HalfAUnitOfTheLastPrintedDigit) {
  struct Case {
    double value;
    const char* printed;
    bool agrees;
  };
  // The pairs straddle the limit closely. For "-0.008441" the unit is 1e-6: -0.0084406 is 4e-7
  // away and agrees, -0.0084416 is 6e-7 away and does not.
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
    // The design is stored row by row with the constant column first. x runs 0, 1, 4, 2, 2, 4, 1,
    // 0, 1, 4, so leaving out any two compounds still leaves at least three different x values and
    // the line stays determined.
    design.insert(design.end(), {1.0, static_cast<double>(i * i % 7)});
    y.push_back(2.0 + 3.0 * (i * i % 7));
  }
  const LeaveManyOut exact = leave_many_out(design, y, 10, 2, 5, 4, 9);
  EXPECT_EQ(exact.repeats_done, 4);
  EXPECT_NEAR(exact.mean_q2, 1.0, 1e-12);

  // With exact data every split gives a q2 of 1, so two seeds could not be told apart. Moving y[3]
  // from 8 to 9 makes the result depend on which compounds share a fold.
  y[3] += 1.0;
  const LeaveManyOut first = leave_many_out(design, y, 10, 2, 5, 4, 9);
  const LeaveManyOut again = leave_many_out(design, y, 10, 2, 5, 4, 9);
  const LeaveManyOut other = leave_many_out(design, y, 10, 2, 5, 4, 10);
  EXPECT_EQ(first.mean_q2, again.mean_q2);
  EXPECT_NE(first.mean_q2, other.mean_q2);
  // No repeat can reach 1 now: when compound 3 is left out, the other nine still give 2 + 3x,
  // which predicts 8 for it against the observed 9.
  EXPECT_LT(first.max_q2, 1.0);
}

// The repeats on several threads give the figures of one thread, to the bit.
TEST(LeaveManyOut, EveryNumberOfJobsGivesTheSameFigures) {
  std::vector<double> design;
  std::vector<double> y;
  for (int i = 0; i < 40; ++i) {
    // The cosine in y is not a column of the design, so residuals remain and q2 changes with the
    // folds; an exact model would give equal figures whatever the threads did.
    design.insert(design.end(), {1.0, static_cast<double>(i * i % 11), std::sin(i * 0.7)});
    y.push_back(1.0 + 0.5 * (i * i % 11) - std::cos(i * 1.3));
  }
  const LeaveManyOut one = leave_many_out(design, y, 40, 3, 5, 23, 4, 1);
  // 23 repeats divide evenly among neither 2 nor 4 jobs, and 30 jobs are more than there are
  // repeats. The comparisons are exact on purpose: a tolerance would hide sums that depend on the
  // order in which threads finish.
  for (int jobs : {2, 4, 30}) {
    const LeaveManyOut many = leave_many_out(design, y, 40, 3, 5, 23, 4, jobs);
    EXPECT_EQ(many.repeats_done, one.repeats_done) << jobs;
    EXPECT_EQ(many.mean_q2, one.mean_q2) << jobs;
    EXPECT_EQ(many.min_q2, one.min_q2) << jobs;
    EXPECT_EQ(many.max_q2, one.max_q2) << jobs;
  }
}

}  // namespace
}  // namespace velkit

namespace velkit {
namespace {

// r2 of y on the given columns with a constant, by modified Gram-Schmidt in long double.
long double independent_r2(const DataSet& data, const std::vector<int>& columns) {
  const std::size_t m = static_cast<std::size_t>(data.m);
  // Holds orthonormal, centred columns. The given columns must be independent of each other and of
  // the constant, since each is divided by its remaining length.
  std::vector<std::vector<long double>> basis;
  for (int column : columns) {
    std::vector<long double> v(m);
    long double mean = 0;
    for (std::size_t i = 0; i < m; ++i) mean += data.value(i, column);
    // Centring stands in for the constant term: what is left of the column is orthogonal to a
    // column of ones.
    for (std::size_t i = 0; i < m; ++i) v[i] = data.value(i, column) - mean / m;
    for (const auto& b : basis) {
      long double dot = 0;
      // The projection is taken from v as already reduced by the earlier basis vectors, not from
      // the original column, which keeps the rounding error small.
      for (std::size_t i = 0; i < m; ++i) dot += b[i] * v[i];
      for (std::size_t i = 0; i < m; ++i) v[i] -= dot * b[i];
    }
    long double norm = 0;
    for (long double value : v) norm += value * value;
    for (long double& value : v) value /= std::sqrt(norm);
    basis.push_back(v);
  }
  long double mean = 0;
  for (double value : data.y) mean += value;
  mean /= m;
  long double total = 0;
  long double explained = 0;
  for (double value : data.y) total += (value - mean) * (value - mean);
  for (const auto& b : basis) {
    long double dot = 0;
    // On an orthonormal basis the explained sum of squares is the sum of the squared projections
    // of the centred y, so no equations need solving.
    for (std::size_t i = 0; i < m; ++i) dot += b[i] * (data.y[i] - mean);
    explained += dot * dot;
  }
  return explained / total;
}

// The rerun hands over velkor's model as data: the exhaustive search's best pair, with the r2
// of an independent fit; a run that cannot be made says velkor's own reason.
// A one-descriptor model as a report prints it, fitted on `compounds` compounds.
velkor::ParsedReport report_of(char strategy, int compounds, const std::string& name,
                               const char* constant, const char* slope) {
  // Fills both the text and the number, because the check against the refit needs the printed
  // digits as well as the value.
  auto coefficient = [](const std::string& label, const char* printed) {
    velkor::ParsedCoefficient row;
    row.name = label;
    row.value_text = printed;
    row.value = std::strtod(printed, nullptr);
    return row;
  };
  velkor::ParsedModel model;
  model.strategy = strategy;
  model.compounds = compounds;
  model.k = 1;
  model.constant = coefficient("Constante", constant);
  model.descriptors.push_back(coefficient(name, slope));
  velkor::ParsedReport report;
  report.models.push_back(model);
  return report;
}

// Every refusal comes back as the message of a failed call, and a model that belongs to its
// training set is validated: y = 2 + 3x exactly, so the refit gives 2 and 3 (by hand).
TEST(ValidateModel, RefusalsComeBackAsMessagesAndAGoodModelIsValidated) {
  // Values go row by row as x, w: x is 0, 1, 2, 4, 5, 7 and y is 2 + 3x, while w plays no part in
  // y.
  const DataSet train = make_data_set({"x", "w"}, {0, 5, 1, 3, 2, 8, 4, 1, 5, 9, 7, 2},
                                      {2.0, 5.0, 8.0, 14.0, 17.0, 23.0});
  // Holds w alone, so a model on x cannot be applied to it.
  const DataSet test = make_data_set({"w"}, {1.0, 2.0}, {1.0, 2.0});
  ValidationSettings settings;
  settings.folds = 2;
  settings.repeats = 1;
  struct Case {
    const char* what;
    velkor::ParsedReport report;
    int model_number;
    const DataSet* test;
    const char* message;  // empty: validated
  };
  // Each refused case departs from the last, accepted one in a single respect, so its message can
  // only come from the check it names. A slope printed as 3.100000 is far outside half a unit of
  // 1e-6 around the refitted 3.
  const Case cases[] = {
      {"no block", velkor::ParsedReport(), 0, nullptr, "the report holds no model block"},
      {"block 2 of 1", report_of('f', 6, "x", "2.000000", "3.000000"), 2, nullptr,
       "the report holds 1 model blocks, not 2"},
      {"other compounds", report_of('f', 7, "x", "2.000000", "3.000000"), 0, nullptr,
       "the report's model is fitted on 7 compounds, the training set holds 6"},
      {"random numbers", report_of('r', 6, "x", "2.000000", "3.000000"), 0, nullptr,
       "the random algorithm's models are fitted on random numbers"},
      {"unknown name", report_of('f', 6, "z", "2.000000", "3.000000"), 0, nullptr,
       "the model's descriptor 'z' is not in the training set"},
      {"not in the test set", report_of('f', 6, "x", "2.000000", "3.000000"), 0, &test,
       "the model's descriptor 'x' is not in the test set"},
      {"other coefficients", report_of('f', 6, "x", "2.000000", "3.100000"), 0, nullptr,
       "the refit on the training set gives 3 for x, the report 3.100000"},
      {"belongs", report_of('f', 6, "x", "2.000000", "3.000000"), 0, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.model_number = c.model_number;
    std::string error;
    const std::optional<ValidationResult> result =
        validate_model(c.report, train, c.test, nullptr, settings, nullptr, error);
    if (*c.message == '\0') {
      ASSERT_TRUE(result) << error;
      EXPECT_NEAR(result->constant.coefficient, 2.0, 1e-12);
      EXPECT_NEAR(result->terms.at(0).coefficient, 3.0, 1e-12);
      // No compound ids were supplied, so the compounds are numbered within their set, starting at
      // 1.
      EXPECT_EQ(result->compounds.front().id, "training-1");
    } else {
      EXPECT_FALSE(result);
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
  }
}

TEST(RerunStrategy, HandsOverTheModelTheRunEndsWith) {
  std::string read_error;
  const std::optional<DataSet> read =
      read_data_set_file(std::string(VELKIT_FIXTURES) + "/validate/train.txt", nullptr, read_error);
  ASSERT_TRUE(read) << read_error;
  const DataSet& train = *read;
  StrategyRun run;
  run.parameters.algorithm = 'h';
  // Two descriptors per model, to match the pairs the loop below enumerates.
  run.parameters.use = 2;
  run.parameters.max = 0.99;
  run.parameters.remove = 0;
  std::string error;
  // The response is passed apart from the data set. Here it is the set's own y, which
  // independent_r2 also reads, so the two fits are comparable.
  const std::optional<velkor::ModelSummary> model = rerun_strategy(run, train, train.y, 1, error);
  ASSERT_TRUE(model) << error;
  long double best = 0;
  std::vector<int> best_pair;
  // Tries the pairs (0,1), (0,2) and (1,2). The bound of 3 is the fixture's number of descriptors
  // and has to follow it if the fixture changes.
  for (int a = 0; a < 3; ++a) {
    for (int b = a + 1; b < 3; ++b) {
      const long double r2 = independent_r2(train, {a, b});
      if (r2 > best) {
        best = r2;
        best_pair = {a, b};
      }
    }
  }
  // Columns count from 0 and are compared in ascending order, as a < b builds them.
  EXPECT_EQ(model->first_columns, best_pair);
  EXPECT_EQ(model->names, (std::vector<std::string>{descriptor_names(train)[best_pair[0]],
                                                    descriptor_names(train)[best_pair[1]]}));
  EXPECT_NEAR(model->r2, static_cast<double>(best), 1e-12);
  EXPECT_TRUE(model->q2_defined);

  // Five descriptors are more than the fixture's three, so the run cannot be made. The message is
  // compared whole, so its wording must stay exactly as velkor gives it.
  run.parameters.use = 5;
  EXPECT_FALSE(rerun_strategy(run, train, train.y, 1, error));
  EXPECT_EQ(error, "Can not built a model using more descriptors than present in the input file");
}

}  // namespace
}  // namespace velkit
