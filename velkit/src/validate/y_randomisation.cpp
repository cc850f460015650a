#include "validate/y_randomisation.h"

#include <algorithm>
#include <limits>
#include <random>

#include "validate/cross_validation.h"
#include "validate/model_design.h"
#include "validate/validation_statistics.h"

namespace velkit {

namespace {

// r2 and leave-one-out Q2 of the model on the columns with the activities y; false when the
// engine refuses the fit.
bool measure(const DataSet& train, const std::vector<int>& columns, const std::vector<double>& y,
             RandomisedModel& model) {
  const int p = static_cast<int>(columns.size()) + 1;
  const std::vector<double> design = design_matrix(train, columns);
  const std::optional<EngineFit> fit =
      engine_fit(design, y, static_cast<int>(train.compound_count()), p);
  if (!fit) return false;
  model.columns = columns;
  model.names.clear();
  for (int column : columns) model.names.push_back(train.names[column]);
  model.r2 = fit_statistics(y, predictions(design, p, fit->coefficients), p - 1).r2;
  model.q2 = engine_loo_q2(design, y, static_cast<int>(train.compound_count()), p);
  return true;
}

void summarise(YRandomisation& result, double real_r2) {
  const double undefined = std::numeric_limits<double>::quiet_NaN();
  if (result.models.empty()) {
    result.mean_r2 = result.max_r2 = result.mean_q2 = result.max_q2 = result.c_r2p = undefined;
    return;
  }
  std::vector<double> r2s;
  std::vector<double> q2s;
  for (const RandomisedModel& model : result.models) {
    r2s.push_back(model.r2);
    q2s.push_back(model.q2);
  }
  result.mean_r2 = mean_of(r2s);
  result.max_r2 = *std::max_element(r2s.begin(), r2s.end());
  // A NaN Q2 (a failed leave-one-out refit) takes part in neither figure.
  std::vector<double> defined_q2s;
  for (double q2 : q2s)
    if (q2 == q2) defined_q2s.push_back(q2);
  result.mean_q2 = mean_of(defined_q2s);
  result.max_q2 =
      defined_q2s.empty() ? undefined : *std::max_element(defined_q2s.begin(), defined_q2s.end());
  result.c_r2p = corrected_randomised_r2(real_r2, result.mean_r2);
}

}  // namespace

YRandomisation y_randomise(const StrategyRun& run, const DataSet& train,
                           const std::vector<int>& model_columns, double real_r2, int runs,
                           std::uint64_t seed, const RerunProgress& progress) {
  YRandomisation result;
  result.runs = runs;
  std::mt19937_64 generator(seed);
  std::vector<double> shuffled = train.activities;
  for (int i = 0; i < runs; ++i) {
    seeded_shuffle(shuffled, generator);
    const std::uint64_t rerun_seed = generator() >> 1;
    std::string error;
    RandomisedModel model;
    bool found = false;
    if (run.parameters.algorithm == 'c' || run.parameters.algorithm == 'r') {
      // A certain regression keeps the user's descriptors; the random algorithm's model is
      // one of noise: both are measured on the shuffled activities.
      std::vector<int> columns = model_columns;
      if (run.parameters.algorithm == 'r') {
        const std::optional<velkor::ModelSummary> rerun =
            rerun_strategy(run, train, shuffled, rerun_seed, error);
        columns = rerun ? rerun->first_columns : std::vector<int>{};
      }
      found = !columns.empty() && measure(train, columns, shuffled, model);
    } else if (std::optional<velkor::ModelSummary> rerun =
                   rerun_strategy(run, train, shuffled, rerun_seed, error)) {
      model.columns = rerun->first_columns;
      model.names = rerun->names;
      model.r2 = rerun->r2;
      model.q2 = rerun->q2_defined ? rerun->q2 : std::numeric_limits<double>::quiet_NaN();
      found = true;
    }
    if (found)
      result.models.push_back(model);
    else
      result.failures.push_back("rerun " + std::to_string(i + 1) + ": " +
                                (error.empty() ? "the fit is singular" : error));
    if (progress) progress(i + 1, runs);
  }
  summarise(result, real_r2);
  return result;
}

}  // namespace velkit
