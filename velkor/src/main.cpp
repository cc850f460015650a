// velkor: multiple-linear-regression model search over a QSAR data set.
#include <cstdlib>  // defines __GLIBC__ with the GNU C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "driver.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // A run allocates and frees work arrays of up to a few megabytes (the data set and its copies,
  // the screen's tables). Kept in the heap once freed, they serve the next ones without fresh
  // pages, whose faults cost a short run (a part of a sharded search) more than its arithmetic.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
  return velkor::run_velkor(argc, argv);
}
