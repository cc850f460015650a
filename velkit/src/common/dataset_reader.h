// A velkor data set file read by velkit: the optional batch parameter block, the names, the X
// matrix and the activities. Unlike velkor, which is told the counts, this reader counts them,
// so a file without parameter block (a test set) is read as it stands.
#pragma once

#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/data_set.h"
#include "dataset.h"

namespace velkit {

struct DataSetError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads a data set; `source` names the file in messages. Throws DataSetError naming the line and
// the token of the first thing that cannot be read, or the counts that disagree. `block`, when
// given, receives the file's parameter block (nullopt when it has none).
DataSet read_data_set(std::istream& in, const std::string& source,
                      std::optional<velkor::Parameters>* block = nullptr);
DataSet read_data_set_file(const std::string& path);

}  // namespace velkit
