// Y-randomisation: the training activities are shuffled and the same strategy, with the same
// parameters as the real run, searches again; a model whose r2 and Q2 its randomised reruns come
// near may owe its fit to chance. Each rerun's model is measured on the shuffled activities.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/velkor_data_set.h"
#include "validate/velkor_engine_adapter.h"

namespace velkit {

struct RandomisedModel {
  std::vector<int> columns;        // 0-based training columns of the model the rerun ended with
  std::vector<std::string> names;  // their descriptor names
  double r2;
  double q2;  // leave-one-out
};

struct YRandomisation {
  int runs = 0;                         // reruns asked for
  std::vector<RandomisedModel> models;  // reruns that ended with a model, in run order
  std::vector<std::string> failures;    // why the other reruns gave no model
  double mean_r2 = 0.0;
  double max_r2 = 0.0;
  double mean_q2 = 0.0;
  double max_q2 = 0.0;
  double c_r2p = 0.0;  // r sqrt(r2 - mean randomised r2) of the real model
};

// Called after each rerun with the number done and the number asked for (from one thread at a
// time, the numbers rising).
using RerunProgress = std::function<void(int done, int total)>;

// `model_columns` are the real model's columns (a certain regression keeps them in every rerun:
// its choice is the user's, not a search's); real_r2 is the real model's r2. The shuffles and
// the reruns' own random draws all follow from seed. The reruns run on up to `jobs` threads,
// each with its own velkor run and its own seed: the result is the same for every number of
// jobs.
YRandomisation y_randomise(const StrategyRun& run, const DataSet& train,
                           const std::vector<int>& model_columns, double real_r2, int runs,
                           std::uint64_t seed, const RerunProgress& progress, int jobs = 1);

}  // namespace velkit
