// The run of velkor from its command line to the closing line.
#pragma once

namespace velkor {

// Runs the program; returns the process exit status (0 for a normal end, help and the usage
// line; 1 after every error message).
int run_velkor(int argc, char** argv);

}  // namespace velkor
