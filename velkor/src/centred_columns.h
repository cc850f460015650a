// The centred descriptor columns of the screen, in long double, and their cross sums. Each
// value is kept as two doubles whose sum is the value exactly, since the x87 unit loads and
// adds two doubles faster than it loads one 80-bit value; a column with a value that does not
// split so (a remainder below the range of double) keeps its long double values instead.
#pragma once

#include <cstddef>
#include <vector>

namespace velkor {

class CentredColumns {
 public:
  // Room for columns first ... n - 1 of m values each, none stored yet. Allocates.
  void assign(int m, int first, int n);

  // Stores column a: the m values column[i * stride] less mean, each formed in long double.
  // Allocates only for a column that does not split.
  void store(int a, const double* column, int stride, long double mean);

  // sum over the rows, in order from 0, of a[i] * b[i] in long double: the sum a plain loop
  // over the stored values forms, bit for bit.
  long double cross_sum(int a, int b) const;

  // The cross sums of column a with each of the `count` columns b (stored, any order) into
  // sums. Four columns run side by side: each sum takes its own loop's operations in their
  // order, so it holds the same bits, while four independent chains of additions keep the x87
  // unit busy instead of waiting on one.
  void cross_sums(int a, const int* b, int count, long double* sums) const;

 private:
  std::size_t offset(int a) const;  // where column a's values begin
  long double value(int a, int i) const;
  void four_sums(int a, const int* b, long double* sums) const;

  int m_ = 0;
  int first_ = 0;
  std::vector<double> high_;                     // n x m: the value rounded to double
  std::vector<double> low_;                      // n x m: the value less high_, exact in double
  std::vector<char> split_;                      // per column: every value is high_ + low_ exactly
  std::vector<std::vector<long double>> whole_;  // the values of a column that does not split
};

}  // namespace velkor
