// The design matrix of a model on a data table: column 0 all 1.0, then the model's descriptor
// columns in model order, one row per compound (row-major).
#pragma once

#include <vector>

#include "common/velkor_data_set.h"

namespace velkit {

std::vector<double> design_matrix(const DataSet& table, const std::vector<int>& columns);

// y_hat = design * coefficients, one value per row of the design matrix with p columns.
std::vector<double> predictions(const std::vector<double>& design, int p,
                                const std::vector<double>& coefficients);

}  // namespace velkit
