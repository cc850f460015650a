// velkor's data sets in velkit: the one DataSet type (velkor's own) and the one reader of the
// format (velkor's own library reader), with the few helpers velkit needs around them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "dataset.h"

namespace velkit {

using velkor::DataSet;

// Reads the data set file as velkor -f reads it, with or without a parameter block in front
// (block, when not null, receives the block; nullopt when the file has none), without printing
// anything. nullopt when velkor's reader refuses the file, with the first line of velkor's
// message in `error`.
std::optional<DataSet> read_data_set_file(const std::string& path,
                                          std::optional<velkor::Parameters>* block,
                                          std::string& error);

// The data set's descriptor names in column order.
std::vector<std::string> descriptor_names(const DataSet& data);

// 0-based column of the descriptor called `name`; nullopt when there is none.
std::optional<int> column_of(const DataSet& data, const std::string& name);

// A data set built in memory from names, row-major values and activities.
DataSet make_data_set(const std::vector<std::string>& names, std::vector<double> values,
                      std::vector<double> activities);

}  // namespace velkit
