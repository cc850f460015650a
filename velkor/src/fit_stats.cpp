#include "fit_stats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "failure.h"
#include "matrix.h"

namespace velkor {

// Normal equations: c += (X'X)^-1 X'y, errors = SE * sqrt(diag((X'X)^-1)). The products go
// through multiply in its fixed order, so every caller gets the same last digits.
int regresion(const double* x, const double* y, double* c, double* errors, int m, int n,
              std::string& failure) {
  std::vector<double> product;
  std::vector<double> turned;
  std::vector<double> xty;
  try {
    product.assign(cells(n, n), 0.0);
    turned.assign(cells(n, m), 0.0);
    xty.assign(cells(n, 1), 0.0);
  } catch (const std::bad_alloc&) {
    note_failure(failure, "Shortage of memory. Can not compute regression.\n");
    return -1;
  }
  for (int a = 0; a < m; ++a) {
    for (int b = 0; b < n; ++b) turned[b * m + a] = x[a * n + b];
  }
  if (multiply(turned.data(), x, product.data(), n, n, m) != 0) {
    note_failure(failure, "Can not multiply matrices\n");
    return -1;
  }
  if (inversion(product.data(), n, failure) != 0) {
    note_failure(failure, "Can not inverse the matrix\n");
    return -1;
  }
  for (int b = 0; b < n; ++b) errors[b] = std::sqrt(product[b * n + b]);
  // Both results are tested as the failure convention asks, although multiply always succeeds.
  if (multiply(turned.data(), y, xty.data(), 1, n, m) != 0 ||
      multiply(product.data(), xty.data(), c, 1, n, n) != 0) {
    note_failure(failure, "Can not multiply matrices\n");
    return -1;
  }
  const double s = stanerror(x, y, c, m, n, failure);
  if (s == -1.0) {
    note_failure(failure, "Standart Error undefined\n");
    return -1;
  }
  for (int b = 0; b < n; ++b) errors[b] = s * errors[b];
  return 0;
}

double stanerror(const double* x, const double* y, const double* c, int m, int n,
                 std::string& failure) {
  std::vector<double> predicted;
  try {
    predicted.assign(cells(m, 1), 0.0);
  } catch (const std::bad_alloc&) {
    note_failure(failure, "Shortage of memory. Can not compute standard error.\n");
    return -1.0;
  }
  if (multiply(x, c, predicted.data(), 1, m, n) != 0) {
    note_failure(failure, "Can not multiply matrices in standart error.\n");
    return -1.0;
  }
  double rss = 0.0;
  for (int i = 0; i < m; ++i) rss += std::pow(y[i] - predicted[i], 2);
  // m == n gives RSS / 0: +inf, or NaN for an exact fit; both are printed as they come.
  return std::sqrt(rss / static_cast<double>(m - n));
}

double corrcoef(const double* x, const double* y, const double* c, int m, int n,
                std::string& failure) {
  std::vector<double> predicted;
  try {
    predicted.assign(cells(m, n), 0.0);
  } catch (const std::bad_alloc&) {
    note_failure(failure, "Shortage of memory. Can not compute the correlation coefficient.\n");
    return -1.0;
  }
  double sum = 0.0;
  for (int i = 0; i < m; ++i) sum += y[i];
  const double mean = sum / m;
  multiply(x, c, predicted.data(), 1, m, n);
  double rss = 0.0;
  double tss = 0.0;
  for (int i = 0; i < m; ++i) {
    rss += std::pow(y[i] - predicted[i], 2);
    tss += std::pow(y[i] - mean, 2);
  }
  return 1.0 - rss / tss;
}

double paircorcoef(const double* xa, const double* xb, int n) {
  double sum_a = 0.0;
  double sum_b = 0.0;
  for (int i = 0; i < n; ++i) {
    sum_a += xa[i];
    sum_b += xb[i];
  }
  const double mean_a = sum_a / n;
  const double mean_b = sum_b / n;
  double s_ab = 0.0;
  double s_aa = 0.0;
  double s_bb = 0.0;
  for (int i = 0; i < n; ++i) {
    s_ab += (xa[i] - mean_a) * (xb[i] - mean_b);
    s_aa += std::pow(xa[i] - mean_a, 2);
    s_bb += std::pow(xb[i] - mean_b, 2);
  }
  const double sa = std::sqrt(s_aa / (n - 1));
  const double sb = std::sqrt(s_bb / (n - 1));
  // A constant vector gives 0 / 0 = NaN, which loses every strict comparison of the callers.
  return s_ab / ((n - 1) * sa * sb);
}

namespace {

// The cross sums of column a with every later one, given the columns' deviations from their
// means (m rows of `width` values): the sums of all b run side by side, each over the rows in
// order, so every one is the sum paircorcoef forms, and the loop over b fills vector lanes.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
void cross_sums(const double* deviations, int m, int width, int a, double* sums) {
  for (int b = a + 1; b < width; ++b) sums[b] = 0.0;
  for (int i = 0; i < m; ++i) {
    const double* __restrict row = deviations + cells(i, width);
    double* __restrict out = sums;
    const double da = row[a];
    for (int b = a + 1; b < width; ++b) out[b] += da * row[b];
  }
}

// The same for columns a ... a + 3 at once (sums: four rows of width), each row of deviations
// read once for the four: every sum is still its own, over the rows in order. Each of the four
// rows of sums holds column a + j's sums from b = a + j + 1 on (the entries before are not
// read).
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
void four_cross_sums(const double* deviations, int m, int width, int a, double* sums) {
  double* __restrict s0 = sums;
  double* __restrict s1 = sums + width;
  double* __restrict s2 = sums + cells(2, width);
  double* __restrict s3 = sums + cells(3, width);
  for (int b = a + 1; b < width; ++b) s0[b] = s1[b] = s2[b] = s3[b] = 0.0;
  for (int i = 0; i < m; ++i) {
    const double* __restrict row = deviations + cells(i, width);
    const double d0 = row[a], d1 = row[a + 1], d2 = row[a + 2], d3 = row[a + 3];
    for (int b = a + 1; b < width; ++b) {
      const double r = row[b];
      s0[b] += d0 * r;
      s1[b] += d1 * r;
      s2[b] += d2 * r;
      s3[b] += d3 * r;
    }
  }
}

}  // namespace

void paircorcoef_table(const double* x, int m, int n, int from, double* out) {
  const int width = n - from;
  if (width < 2) return;
  std::vector<double> mean(cells(width, 1));
  std::vector<double> spread(cells(width, 1));
  std::vector<double> deviations(cells(m, width));
  std::vector<double> sums(cells(4, width));
  for (int a = 0; a < width; ++a) {
    const double* xa = x + from + a;
    double sum = 0.0;
    for (int i = 0; i < m; ++i) sum += xa[cells(i, n)];
    mean[a] = sum / m;
    double s_aa = 0.0;
    for (int i = 0; i < m; ++i) s_aa += std::pow(xa[cells(i, n)] - mean[a], 2);
    spread[a] = std::sqrt(s_aa / (m - 1));
  }
  // xb[i] - mean_b, the very difference paircorcoef forms for each product.
  for (int i = 0; i < m; ++i) {
    const double* row = x + cells(i, n) + from;
    double* deviation = &deviations[cells(i, width)];
    for (int b = 0; b < width; ++b) deviation[b] = row[b] - mean[b];
  }
  for (int first = 0; first < width; first += 4) {
    const int group = std::min(4, width - first);
    if (group == 4) {
      four_cross_sums(deviations.data(), m, width, first, sums.data());
    } else {
      for (int j = 0; j < group; ++j) {
        cross_sums(deviations.data(), m, width, first + j, sums.data() + cells(j, width));
      }
    }
    for (int a = first; a < first + group; ++a) {
      const double* sums_a = sums.data() + cells(a - first, width);
      for (int b = a + 1; b < width; ++b) {
        const double s_ab = sums_a[b];  // the products commute, so both orders give this sum
        out[cells(from + a, n) + from + b] = std::fabs(s_ab / ((m - 1) * spread[a] * spread[b]));
        out[cells(from + b, n) + from + a] = std::fabs(s_ab / ((m - 1) * spread[b] * spread[a]));
      }
    }
  }
}

double incorrel(const double* x, int m, int n, std::string& failure) {
  std::vector<double> first;
  std::vector<double> second;
  try {
    first.assign(cells(m, 1), 0.0);
    second.assign(cells(m, 1), 0.0);
  } catch (const std::bad_alloc&) {
    note_failure(failure, "Shortage of memory in incorrel.\n");
    return -1.0;
  }
  double best = 0.0;
  for (int i = 0; i <= n - 3; ++i) {
    for (int r = 0; r < m; ++r) first[r] = x[r * n + i + 1];
    for (int j = i + 1; j <= n - 2; ++j) {
      for (int r = 0; r < m; ++r) second[r] = x[r * n + j + 1];
      const double r_pair = std::fabs(paircorcoef(first.data(), second.data(), m));
      if (r_pair > best) best = r_pair;
    }
  }
  return best;
}

}  // namespace velkor
