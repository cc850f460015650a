// Column conditioning of the X matrix: centring, min-max scaling and the deletion of
// descriptors whose values are all zero.
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "conditioning.h"
#include "matrix.h"
#include "names.h"

namespace velkor {

int centring(double* x, int m, int n) {
  for (int i = 0; i < n; ++i) {
    // Sum in row order: the mean's last bit decides whether a constant column becomes zero.
    double sum = 0.0;
    for (int j = 0; j < m; ++j) sum += x[j * n + i];
    double mean = sum / m;
    for (int j = 0; j < m; ++j) x[j * n + i] -= mean;
  }
  std::printf("\n\nData of the X - matrix centered ...\n");
  return 0;
}

int minimax(double* x, int m, int n) {
  // Without rows there is no first value to start the minimum and maximum from.
  if (m > 0) {
    for (int i = 0; i < n; ++i) {
      double minimum = x[i];
      double maximum = x[i];
      for (int j = 0; j < m; ++j) {
        double value = x[j * n + i];
        // A value that is not a number never becomes the minimum or the maximum, not even when
        // it stands in the first row: the first number met replaces it.
        if (std::isnan(value)) continue;
        if (value <= minimum || std::isnan(minimum)) minimum = value;
        if (value >= maximum || std::isnan(maximum)) maximum = value;
      }
      if (maximum - minimum == 0.0) {
        maximum = minimum + 1;
        std::printf("\nThe max value set to 1 + min ... \n");
      }
      for (int j = 0; j < m; ++j) x[j * n + i] = (x[j * n + i] - minimum) / (maximum - minimum);
    }
  }
  std::printf("\n\nData of the X - matrix minimaxed ...\n");
  return 0;
}

// -0.0 compares equal to 0.0 and counts as zero; a value that is not a number does not.
static bool column_is_zero(const double* x, int m, int n, int column) {
  for (int j = 0; j < m; ++j) {
    if (!(x[j * n + column] == 0.0)) return false;
  }
  return true;
}

int remove_zero_descriptors(NameList& names, double* x, std::vector<double>& vystup, int m,
                            int& n) {
  int i = 0;
  while (i < n) {
    if (!column_is_zero(x, m, n, i)) {
      ++i;
      continue;
    }
    // No model can be built on an X matrix without columns, so the last one is never deleted.
    if (n == 1) {
      std::printf(
          "\nEvery descriptor has only zero values: no descriptor would remain for the model.\n");
      return -1;
    }
    try {
      vystup.resize(static_cast<std::size_t>(m) * static_cast<std::size_t>(n - 1));
    } catch (const std::bad_alloc&) {
      std::printf("Shortage of memory [%i]!!!\n", 1);
      return -1;
    }
    std::printf("\nDeleted descriptor due to zero values: ");
    prdesc(names, i);
    deldesc(names, i, n);
    remcoll(vystup.data(), x, m, n, i);
    --n;
    for (int v = 0; v < m * n; ++v) x[v] = vystup[v];
    // Position i is examined again: the column that followed now stands there.
  }
  return 0;
}

}  // namespace velkor
