// The validation of one model of a velkor report: refit on the training set with velkor's
// engine (which must give the report's coefficients), the fit's statistics and cross-validation,
// the predictions and statistics of an external test set, the applicability domain of every
// compound and, when asked for, Y-randomisation. Nothing here prints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/compound_ids.h"
#include "common/velkor_data_set.h"
#include "report_reader.h"
#include "validate/applicability_domain.h"
#include "validate/cross_validation.h"
#include "validate/split_consistency.h"
#include "validate/validation_statistics.h"
#include "validate/velkor_engine_adapter.h"
#include "validate/y_randomisation.h"

namespace velkit {

struct ValidationSettings {
  int model_number = 0;  // 1-based block of the report; 0 for the last
  int folds = 5;
  int repeats = 20;
  int y_runs = 0;
  std::uint64_t seed = 1;
  int jobs = 1;     // threads for the leave-many-out repeats and the Y-randomisation reruns
  StrategyRun run;  // how the report's run is repeated for Y-randomisation
};

struct ModelTerm {
  std::string name;
  int train_column = 0;
  int test_column = -1;  // -1 without a test set
  double coefficient = 0.0;
  double error = 0.0;
  std::string printed;  // the report's coefficient
};

struct CompoundResult {
  std::string id;
  bool test = false;
  double observed = 0.0;
  double predicted = 0.0;
  double residual = 0.0;
  DomainPoint domain{};
};

struct ValidationResult {
  char strategy = 'f';
  int model_number = 0;  // 1-based
  int model_count = 0;   // blocks in the report
  int k = 0;
  int training_count = 0;
  int test_count = 0;
  ModelTerm constant;
  std::vector<ModelTerm> terms;
  FitStatistics training{};
  double q2_loo = 0.0;
  LeaveManyOut leave_many_out;
  std::optional<ExternalStatistics> external;
  double warning_leverage = 0.0;
  std::vector<CompoundResult> compounds;  // training rows first, then test rows
  int training_outside = 0;
  int training_outliers = 0;
  int test_outside = 0;
  int test_outliers = 0;
  std::optional<YRandomisation> randomisation;
  bool numbered_ids = false;               // no ids were given: training-1, ..., test-1, ...
  std::vector<RepeatedCompound> repeated;  // test compounds that repeat a training compound
};

// ids may be null (compounds are then called training-1 ..., test-1 ...); test may be null.
// nullopt, with `error` saying why, when the report and the data do not go together or the
// model cannot be validated.
std::optional<ValidationResult> validate_model(const velkor::ParsedReport& report,
                                               const DataSet& train, const DataSet* test,
                                               const CompoundIds* ids,
                                               const ValidationSettings& settings,
                                               const RerunProgress& progress, std::string& error);

// True when value, printed as the report printed `printed` ("%7lf" or "%7e"), could give that
// text: within half a unit of its last printed digit.
bool agrees_to_printed(double value, const std::string& printed);

}  // namespace velkit
