// Writing a velkor data set: the optional batch parameter block, the "X" line with the names, the
// rows of values, the "Y" line and the activities, every value written so that it reads back as
// the same double.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/velkor_data_set.h"
#include "dataset.h"

namespace velkit {

// A parameter block (velkor's own type) with the defaults of README's example (phenols.txt):
// forward selection of 3 descriptors, max and min 0.8, no removal of inter-correlated
// descriptors, the heavy search starting at descriptor 1. The counts are written from the data.
inline velkor::Parameters example_parameters() {
  velkor::Parameters block;
  block.algorithm = 'f';
  block.max = 0.8;
  block.use = 3;
  block.remove = 0;
  block.min = 0.8;
  block.start_no = 1;
  return block;
}

// The longest descriptor name velkor reads.
inline constexpr std::size_t kMaxNameLength = 99;

// The shortest text that reads back (strtod, velkor's "%lf") as the same double, so a value typed
// as 1.68 is written as 1.68 and no value loses a bit.
std::string format_value(double value);

// Why `data` cannot be written as a velkor data set (no compound or descriptor, sizes that do not
// agree, a name that is empty, holds white space or is longer than kMaxNameLength, a value that is
// not finite): false, with the reason in `error`. `block`, when given, is checked too (strategy
// letter a printable non-blank character, model size at least 1).
bool check_dataset(const DataSet& data, const std::optional<velkor::Parameters>& block,
                   std::string& error);

// Writes the data set in velkor's layout, with the parameter block in front when `block` is given.
// Names are separated by one tab, values by one tab, every line ends with '\n'. The data must have
// passed check_dataset.
void write_dataset(std::ostream& out, const DataSet& data,
                   const std::optional<velkor::Parameters>& block);

// Checks the data, then writes it into the file `path` (created or replaced). False on a failure,
// with `error` naming the file or the fault; no file is then left behind in place of the old one.
bool write_dataset_file(const std::string& path, const DataSet& data,
                        const std::optional<velkor::Parameters>& block, std::string& error);

}  // namespace velkit
