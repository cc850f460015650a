// velkor's data sets in velkit: the one DataSet type (velkor's own) and the one reader of the
// format (velkor's own library reader), with the few helpers velkit needs around them.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dataset.h"

namespace velkit {

using velkor::DataSet;

// A data set file that velkor's reader refuses; the message is velkor's.
struct DataSetError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the data set file as velkor -f reads it, with or without a parameter block in front
// (block, when given, receives the block; nullopt when the file has none), without printing
// anything. Throws DataSetError with the first line of velkor's message.
DataSet read_data_set_file(const std::string& path,
                           std::optional<velkor::Parameters>* block = nullptr);

// The data set's descriptor names in column order.
std::vector<std::string> descriptor_names(const DataSet& data);

// 0-based column of the descriptor called `name`; nullopt when there is none.
std::optional<int> column_of(const DataSet& data, const std::string& name);

// A data set built in memory from names, row-major values and activities.
DataSet make_data_set(const std::vector<std::string>& names, std::vector<double> values,
                      std::vector<double> activities);

}  // namespace velkit
