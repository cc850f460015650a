// velkor's data set built from arrays in memory (numpy's, a pandas table's), with the checks
// velkor's reader makes of a data set file, in its wording: every value and activity a finite
// number, as many names and activities as the table has columns and rows, names that a data
// set file can hold.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "dataset.h"

namespace velkor_python {

// Input that velkor refuses; the message is velkor's (Python: ValueError).
struct InputError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// A matrix of doubles in memory: element (i, j) at data[i * row_stride + j * column_stride],
// strides counted in doubles.
struct MatrixView {
  const double* data = nullptr;
  std::ptrdiff_t rows = 0;
  std::ptrdiff_t columns = 0;
  std::ptrdiff_t row_stride = 0;
  std::ptrdiff_t column_stride = 1;

  double at(std::ptrdiff_t i, std::ptrdiff_t j) const {
    return data[i * row_stride + j * column_stride];
  }
};

// The data set of descriptor table x (compounds in rows) and activities y (y_stride apart),
// the descriptors called `names` (empty: D1, D2, ...). Throws InputError.
velkor::DataSet data_set_from_arrays(const MatrixView& x, const double* y, std::ptrdiff_t y_count,
                                     std::ptrdiff_t y_stride,
                                     const std::vector<std::string>& names);

// The 0-based column of a descriptor named `name` in data; throws InputError when none is.
int column_named(const velkor::DataSet& data, const std::string& name);

}  // namespace velkor_python
