// Run-wide switches that the driver sets once and the later stages read.
#pragma once

namespace velkor {

// Batch mode ("-f"): no questions except those a strategy must ask, no console clearing,
// no dotted waiting lines.
extern bool dofile;

// First descriptor (1-based) of the heavy algorithm's combinations; set by the parameter block.
extern int start_no;

}  // namespace velkor
