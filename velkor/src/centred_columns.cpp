#include "centred_columns.h"

#include <cstddef>

#include "matrix.h"

namespace velkor {

void CentredColumns::assign(int m, int n) {
  m_ = m;
  high_.assign(cells(n, m), 0.0);
  low_.assign(cells(n, m), 0.0);
  split_.assign(cells(n, 1), 1);
  whole_.assign(cells(n, 1), std::vector<long double>());
}

// A value v of 64 bits of mantissa rounded to the 53 of a double leaves a remainder of at most
// 11 bits, exact in double unless it falls below double's normal range; high + low then gives
// v back exactly in long double. The check confirms it value by value.
void CentredColumns::store(int a, const long double* values) {
  const int m = m_;
  double* high = &high_[cells(a, m)];
  double* low = &low_[cells(a, m)];
  bool exact = true;
  for (int i = 0; i < m; ++i) {
    high[i] = static_cast<double>(values[i]);
    low[i] = static_cast<double>(values[i] - high[i]);
    exact = exact && static_cast<long double>(high[i]) + low[i] == values[i];
  }
  split_[a] = exact;
  if (!exact) whole_[a].assign(values, values + m);
}

long double CentredColumns::value(int a, int i) const {
  if (!split_[a]) return whole_[a][i];
  const std::size_t at = cells(a, m_) + static_cast<std::size_t>(i);
  return static_cast<long double>(high_[at]) + low_[at];
}

long double CentredColumns::cross_sum(int a, int b) const {
  long double sum = 0;
  for (int i = 0; i < m_; ++i) sum += value(a, i) * value(b, i);
  return sum;
}

void CentredColumns::four_sums(int a, const int* b, long double* sums) const {
  const int m = m_;
  const double* ah = &high_[cells(a, m)];
  const double* al = &low_[cells(a, m)];
  const double* h0 = &high_[cells(b[0], m)];
  const double* l0 = &low_[cells(b[0], m)];
  const double* h1 = &high_[cells(b[1], m)];
  const double* l1 = &low_[cells(b[1], m)];
  const double* h2 = &high_[cells(b[2], m)];
  const double* l2 = &low_[cells(b[2], m)];
  const double* h3 = &high_[cells(b[3], m)];
  const double* l3 = &low_[cells(b[3], m)];
  long double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  for (int i = 0; i < m; ++i) {
    const long double v = static_cast<long double>(ah[i]) + al[i];
    s0 += v * (static_cast<long double>(h0[i]) + l0[i]);
    s1 += v * (static_cast<long double>(h1[i]) + l1[i]);
    s2 += v * (static_cast<long double>(h2[i]) + l2[i]);
    s3 += v * (static_cast<long double>(h3[i]) + l3[i]);
  }
  sums[0] = s0;
  sums[1] = s1;
  sums[2] = s2;
  sums[3] = s3;
}

void CentredColumns::cross_sums(int a, const int* b, int count, long double* sums) const {
  int g = 0;
  if (split_[a]) {
    for (; g + 4 <= count; g += 4) {
      const int* group = b + g;
      if (!(split_[group[0]] && split_[group[1]] && split_[group[2]] && split_[group[3]])) break;
      four_sums(a, group, sums + g);
    }
  }
  for (; g < count; ++g) sums[g] = cross_sum(a, b[g]);
}

}  // namespace velkor
