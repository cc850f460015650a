#include "validate/y_randomisation.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <random>

#include "common/parallel_runs.h"
#include "names.h"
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
  const std::optional<EngineFit> fit = engine_fit(design, y, train.m, p);
  if (!fit) return false;
  model.columns = columns;
  model.names.clear();
  for (int column : columns) model.names.emplace_back(velkor::name_at(train.names, column));
  model.r2 = fit_statistics(y, predictions(design, p, fit->coefficients), p - 1).r2;
  model.q2 = engine_loo_q2(design, y, train.m, p);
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

namespace {

// One rerun: its model, or why it has none.
struct Rerun {
  bool found = false;
  RandomisedModel model;
  std::string error;
};

Rerun rerun_once(const StrategyRun& run, const DataSet& train,
                 const std::vector<int>& model_columns, const std::vector<double>& shuffled,
                 std::uint64_t rerun_seed) {
  Rerun out;
  if (run.parameters.algorithm == 'c' || run.parameters.algorithm == 'r') {
    // A certain regression keeps the user's descriptors; the random algorithm's model is
    // one of noise: both are measured on the shuffled activities.
    std::vector<int> columns = model_columns;
    if (run.parameters.algorithm == 'r') {
      const std::optional<velkor::ModelSummary> rerun =
          rerun_strategy(run, train, shuffled, rerun_seed, out.error);
      columns = rerun ? rerun->first_columns : std::vector<int>{};
    }
    out.found = !columns.empty() && measure(train, columns, shuffled, out.model);
  } else if (std::optional<velkor::ModelSummary> rerun =
                 rerun_strategy(run, train, shuffled, rerun_seed, out.error)) {
    out.model.columns = rerun->first_columns;
    out.model.names = rerun->names;
    out.model.r2 = rerun->r2;
    out.model.q2 = rerun->q2_defined ? rerun->q2 : std::numeric_limits<double>::quiet_NaN();
    out.found = true;
  }
  return out;
}

}  // namespace

YRandomisation y_randomise(const StrategyRun& run, const DataSet& train,
                           const std::vector<int>& model_columns, double real_r2, int runs,
                           std::uint64_t seed, const RerunProgress& progress, int jobs) {
  YRandomisation result;
  result.runs = runs;
  // The shuffles and the reruns' seeds are drawn in rerun order from the one generator, each
  // shuffle from the one before it; then the reruns run on the threads, each into its own slot.
  std::mt19937_64 generator(seed);
  const std::size_t count = static_cast<std::size_t>(std::max(runs, 0));
  std::vector<std::vector<double>> shuffles(count);
  std::vector<std::uint64_t> seeds(count);
  std::vector<double> shuffled = train.y;
  for (std::size_t i = 0; i < count; ++i) {
    seeded_shuffle(shuffled, generator);
    shuffles[i] = shuffled;
    seeds[i] = generator() >> 1;
  }
  std::vector<Rerun> reruns(count);
  std::mutex progress_lock;
  int done = 0;
  parallel_runs(runs, jobs, [&](int i) {
    reruns[i] = rerun_once(run, train, model_columns, shuffles[i], seeds[i]);
    const std::lock_guard<std::mutex> hold(progress_lock);
    ++done;
    if (progress) progress(done, runs);
  });
  for (std::size_t i = 0; i < count; ++i) {
    if (reruns[i].found)
      result.models.push_back(reruns[i].model);
    else
      result.failures.push_back(
          "rerun " + std::to_string(i + 1) + ": " +
          (reruns[i].error.empty() ? "the fit is singular" : reruns[i].error));
  }
  summarise(result, real_r2);
  return result;
}

}  // namespace velkit
