// The data set file: the batch parameter block, the data section, and the written form in
// which the program saves a data set.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "names.h"

namespace velkor {

// Appends the written form of a data set ("X", tab-separated names, m rows of n "%lf" values,
// "Y", m activities) to the file at path. 0, or -1 when the file cannot be opened or written.
int write_dataset(const char* path, const NameList& names, const double* x, const double* y, int m,
                  int n);

}  // namespace velkor
