// The run of velkor from its command line to the closing line.
#pragma once

#include <string>

namespace velkor {

// Runs the program; returns the process exit status (0 for a normal end, help and the usage
// line; 1 after every error message).
int run_velkor(int argc, char** argv);

// The batch report name made from the data set file name: up to and including the first "."
// at or after the second character, then "vkr"; "<name>.vkr" when there is no such ".".
std::string derived_report_name(const std::string& data_file);

}  // namespace velkor
