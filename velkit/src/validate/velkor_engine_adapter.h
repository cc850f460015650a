// velkit's one door into velkor's engine and strategies. Everything velkit asks of velkor goes
// through these functions, so that a change of velkor's library interface touches this file
// alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/dataset_reader.h"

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
  BatchParameters parameters;  // algorithm, max, use, remove, min, start_no
  int genes_kept = -1;         // genetic algorithm: genes kept (-1: the strategy's default)
  double mutation_period = 1000000.0;
};

// Runs the strategy as a batch run of velkor would, after the same conditioning (deletion of
// all-zero descriptors, the removal stage when the parameters ask for it), on the training
// table with the activities y, and returns the 0-based columns of the table that the model it
// ends with uses, in model order; nullopt with `error` set when the run fails or ends without a
// model. seed fixes the draws of the strategies that draw at random. The run's report goes to
// memory and is read back.
std::optional<std::vector<int>> rerun_strategy(const StrategyRun& run, const DataSet& train,
                                               const std::vector<double>& y, std::uint64_t seed,
                                               std::string& error);

}  // namespace velkit
