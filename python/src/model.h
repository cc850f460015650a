// One model as Python sees it: the exact numbers of a report block, its descriptors' names and
// columns in the table it was found in, and how it was found (for validation's reruns).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dataset.h"

namespace velkor_python {

struct Model {
  std::vector<std::string> names;  // its descriptors, in model order
  std::vector<int> columns;        // their 0-based columns in the table searched
  double intercept = 0.0;
  double intercept_error = 0.0;
  std::vector<double> coefficients;  // k, in model order
  std::vector<double> errors;        // their standard errors
  int m = 0;
  int k = 0;
  double r = 0.0;
  double r2 = 0.0;
  double se = 0.0;
  double f = 0.0;
  double t_crit = 0.0;
  double f_crit = 0.0;
  std::optional<double> q2;     // none when a leave-one-out refit failed
  std::optional<double> r_max;  // highest inter-pairwise r; none for one descriptor
  // How it was found: the strategy's letter ('c' for a model fitted on chosen descriptors) and
  // the settings a rerun repeats.
  char strategy = 'c';
  velkor::Parameters parameters;
  int genes_kept = -1;
  double mutation_period = 1000000.0;

  std::vector<double> t() const {
    std::vector<double> values;
    for (std::size_t z = 0; z < coefficients.size(); ++z) {
      values.push_back(coefficients[z] / errors[z]);
    }
    return values;
  }
  double intercept_t() const { return intercept / intercept_error; }
};

}  // namespace velkor_python
