// velkit's validation of a model held in memory: the refit on the training table, its
// statistics and cross-validation, the external test table's statistics, every compound's
// applicability domain and, when asked for, Y-randomisation; as the JSON of velkit validate's
// summary.json with the compounds added, and, when asked for, its page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dataset.h"
#include "model.h"

namespace velkor_python {

struct ValidationRequest {
  const velkor::DataSet* train = nullptr;
  const velkor::DataSet* test = nullptr;  // null without a test set
  std::vector<std::string> train_ids;     // empty: training-1, ...
  std::vector<std::string> test_ids;      // empty: test-1, ...
  int folds = 5;
  int repeats = 20;
  int y_runs = 0;
  std::uint64_t seed = 1;
  std::string activity = "activity";
  bool page = false;
};

struct ValidationOutcome {
  std::string summary_json;  // summary.json's object, with "compounds"
  std::string page;          // the HTML page; empty unless asked for
};

// Throws InputError (the model and the tables do not go together, or the model cannot be
// validated) with velkit's message.
ValidationOutcome validate_in_memory(const Model& model, const ValidationRequest& request);

}  // namespace velkor_python
