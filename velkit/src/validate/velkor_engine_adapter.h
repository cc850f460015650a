// velkit's one door into velkor's engine and strategies. Everything velkit asks of velkor goes
// through these functions, so that a change of velkor's library interface touches this file
// alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/velkor_data_set.h"
#include "dataset.h"
#include "report.h"

namespace velkit {

// A least-squares fit by velkor's engine on an m x p design matrix (column 0 the constant).
struct EngineFit {
  std::vector<double> coefficients;  // p values, constant first
  std::vector<double> errors;        // their standard errors
};

// nullopt when the engine refuses the fit (a singular normal-equation matrix).
std::optional<EngineFit> engine_fit(const std::vector<double>& design, const std::vector<double>& y,
                                    int m, int p);

// velkor's leave-one-out Q2 of the model; NaN when a leave-one-out refit fails.
double engine_loo_q2(const std::vector<double>& design, const std::vector<double>& y, int m, int p);

// How velkor's run that wrote a report is repeated: its parameter block and the answers to the
// questions some strategies ask.
struct StrategyRun {
  velkor::Parameters parameters;  // algorithm, max, use, remove, min, start_no
  int genes_kept = -1;            // genetic algorithm: genes kept (-1: the strategy's default)
  double mutation_period = 1000000.0;
};

// Runs the report's run again with velkor's run_batch, on the training table with the
// activities y, and returns the model it ends with (its first_columns are columns of the
// table); nullopt with `error` set when the run fails or ends without a model. seed fixes the
// draws of the strategies that draw at random. No report is kept: velkor's model comes back as
// data, and only the last lines it printed are kept, for the message of a failed run.
std::optional<velkor::ModelSummary> rerun_strategy(const StrategyRun& run, const DataSet& train,
                                                   const std::vector<double>& y, std::uint64_t seed,
                                                   std::string& error);

}  // namespace velkit
