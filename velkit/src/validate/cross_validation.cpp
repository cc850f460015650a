#include "validate/cross_validation.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "common/parallel_runs.h"
#include "validate/validation_statistics.h"
#include "validate/velkor_engine_adapter.h"

namespace velkit {

std::uint64_t uniform_below(std::mt19937_64& generator, std::uint64_t bound) {
  // The largest multiple of bound that the generator's range holds, to keep the draw unbiased.
  const std::uint64_t limit =
      std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % bound;
  std::uint64_t value = generator();
  while (value >= limit) value = generator();
  return value % bound;
}

namespace {

// PRESS of one shuffled split into folds; NaN when a refit fails.
double fold_press(const std::vector<double>& design, const std::vector<double>& y, int m, int p,
                  const std::vector<int>& order, int folds) {
  double press = 0.0;
  std::vector<char> held_out(static_cast<std::size_t>(m));
  for (int fold = 0; fold < folds; ++fold) {
    // Compound order[i] belongs to fold i mod folds.
    for (int i = 0; i < m; ++i) held_out[order[i]] = (i % folds) == fold;
    std::vector<double> kept_design;
    std::vector<double> kept_y;
    for (int i = 0; i < m; ++i) {
      if (held_out[i]) continue;
      kept_design.insert(kept_design.end(), design.begin() + i * p, design.begin() + (i + 1) * p);
      kept_y.push_back(y[i]);
    }
    const int kept = static_cast<int>(kept_y.size());
    if (kept <= p) return std::numeric_limits<double>::quiet_NaN();
    const std::optional<EngineFit> fit = engine_fit(kept_design, kept_y, kept, p);
    if (!fit) return std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < m; ++i) {
      if (!held_out[i]) continue;
      double predicted = 0.0;
      for (int j = 0; j < p; ++j) predicted += fit->coefficients[j] * design[i * p + j];
      press += (y[i] - predicted) * (y[i] - predicted);
    }
  }
  return press;
}

}  // namespace

std::string leave_many_out_name(const LeaveManyOut& lmo) {
  if (lmo.folds == lmo.compounds) return "leave-one-out";
  return std::to_string(lmo.folds) + "-fold";
}

std::string leave_many_out_label(const LeaveManyOut& lmo) {
  if (lmo.folds == lmo.compounds) return "leave-one-out, " + std::to_string(lmo.folds) + " folds";
  return leave_many_out_name(lmo);
}

LeaveManyOut leave_many_out(const std::vector<double>& design, const std::vector<double>& y, int m,
                            int p, int folds, int repeats, std::uint64_t seed, int jobs) {
  LeaveManyOut result;
  result.folds = folds;
  result.compounds = m;
  // With as many folds as compounds every shuffle gives the same partition, one compound to a
  // fold: the repeats would all give the same figure, so it is computed once.
  if (folds == m) repeats = std::min(repeats, 1);
  result.repeats = repeats;
  const double mean = mean_of(y);
  double tss = 0.0;
  for (double value : y) tss += (value - mean) * (value - mean);
  // The shuffles are drawn in repeat order from the one generator, then the repeats' refits
  // run on the threads, each into its own slot, and are taken in repeat order.
  std::mt19937_64 generator(seed);
  std::vector<std::vector<int>> orders(static_cast<std::size_t>(std::max(repeats, 0)));
  for (std::vector<int>& order : orders) {
    order.resize(static_cast<std::size_t>(m));
    std::iota(order.begin(), order.end(), 0);
    seeded_shuffle(order, generator);
  }
  std::vector<double> presses(orders.size());
  parallel_runs(repeats, jobs, [&](int repeat) {
    presses[repeat] = fold_press(design, y, m, p, orders[repeat], folds);
  });
  std::vector<double> q2s;
  for (double press : presses) {
    if (press == press) q2s.push_back(1.0 - press / tss);
  }
  result.repeats_done = static_cast<int>(q2s.size());
  if (q2s.empty()) {
    result.mean_q2 = result.min_q2 = result.max_q2 = std::numeric_limits<double>::quiet_NaN();
  } else {
    result.mean_q2 = mean_of(q2s);
    result.min_q2 = *std::min_element(q2s.begin(), q2s.end());
    result.max_q2 = *std::max_element(q2s.begin(), q2s.end());
  }
  return result;
}

}  // namespace velkit
