#include "centred_columns.h"

#include <cstddef>

#include "matrix.h"

namespace velkor {

void CentredColumns::assign(int m, int first, int n) {
  m_ = m;
  first_ = first;
  high_.assign(cells(n - first, m), 0.0);
  low_.assign(cells(n - first, m), 0.0);
  split_.assign(cells(n - first, 1), 1);
  whole_.assign(cells(n - first, 1), std::vector<long double>());
}

std::size_t CentredColumns::offset(int a) const { return cells(a - first_, m_); }

// A value v of 64 bits of mantissa rounded to the 53 of a double leaves a remainder of at most
// 11 bits, exact in double unless it falls below double's normal range; high + low then gives
// v back exactly in long double. The check confirms it value by value.
void CentredColumns::store(int a, const double* column, int stride, long double mean) {
  const int m = m_;
  double* high = &high_[offset(a)];
  double* low = &low_[offset(a)];
  bool exact = true;
  const std::size_t step = cells(stride, 1);
  for (std::size_t i = 0, at = 0; i < cells(m, 1); ++i, at += step) {
    const long double value = column[at] - mean;
    high[i] = static_cast<double>(value);
    low[i] = static_cast<double>(value - high[i]);
    exact = exact && static_cast<long double>(high[i]) + low[i] == value;
  }
  split_[a - first_] = exact;
  if (exact) return;
  whole_[a - first_].resize(cells(m, 1));
  for (std::size_t i = 0, at = 0; i < cells(m, 1); ++i, at += step)
    whole_[a - first_][i] = column[at] - mean;
}

long double CentredColumns::value(int a, int i) const {
  if (!split_[a - first_]) return whole_[a - first_][i];
  const std::size_t at = offset(a) + static_cast<std::size_t>(i);
  return static_cast<long double>(high_[at]) + low_[at];
}

long double CentredColumns::cross_sum(int a, int b) const {
  long double sum = 0;
  for (int i = 0; i < m_; ++i) sum += value(a, i) * value(b, i);
  return sum;
}

void CentredColumns::four_sums(int a, const int* b, long double* sums) const {
  const int m = m_;
  const double* ah = &high_[offset(a)];
  const double* al = &low_[offset(a)];
  const double* h0 = &high_[offset(b[0])];
  const double* l0 = &low_[offset(b[0])];
  const double* h1 = &high_[offset(b[1])];
  const double* l1 = &low_[offset(b[1])];
  const double* h2 = &high_[offset(b[2])];
  const double* l2 = &low_[offset(b[2])];
  const double* h3 = &high_[offset(b[3])];
  const double* l3 = &low_[offset(b[3])];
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
  if (split_[a - first_]) {
    for (; g + 4 <= count; g += 4) {
      const int* group = b + g;
      if (!(split_[group[0] - first_] && split_[group[1] - first_] && split_[group[2] - first_] &&
            split_[group[3] - first_]))
        break;
      four_sums(a, group, sums + g);
    }
  }
  for (; g < count; ++g) sums[g] = cross_sum(a, b[g]);
}

}  // namespace velkor
