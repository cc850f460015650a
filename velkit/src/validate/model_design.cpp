/*
 * Lays out a model's design matrix and multiplies it by coefficients, both with the constant first
 * and the descriptors in the order of the given columns.
 */
#include "validate/model_design.h"

#include <cstddef>

namespace velkit {

std::vector<double> design_matrix(const DataSet& table, const std::vector<int>& columns) {
  const std::size_t p = columns.size() + 1;
  // Filling with 1.0 sets the constant column; the loops overwrite the rest.
  std::vector<double> design(static_cast<std::size_t>(table.m) * p, 1.0);
  for (std::size_t i = 0; i < static_cast<std::size_t>(table.m); ++i)
    for (std::size_t j = 0; j < columns.size(); ++j)
      design[i * p + j + 1] = table.value(i, columns[j]);
  return design;
}

std::vector<double> predictions(const std::vector<double>& design, int p,
                                const std::vector<double>& coefficients) {
  const std::size_t rows = design.size() / static_cast<std::size_t>(p);
  std::vector<double> predicted(rows, 0.0);
  // The row 1, 2, 3 with coefficients 0.5, 1, -1 gives -0.5.
  for (std::size_t i = 0; i < rows; ++i)
    for (int j = 0; j < p; ++j) predicted[i] += design[i * p + j] * coefficients[j];
  return predicted;
}

}  // namespace velkit
