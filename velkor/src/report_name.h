// Name of the batch report file.
#pragma once

#include <string>

namespace velkor {

// The batch report name made from the data set file name: up to and including the first "."
// at or after the second character, then "vkr"; "<name>.vkr" when there is no such ".".
std::string derived_report_name(const std::string& data_file);

}  // namespace velkor
