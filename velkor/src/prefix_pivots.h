// The pivots that the engine's inversion meets in the fits of the exhaustive search, formed
// along the search's combinations instead of once per candidate. A fit fails exactly when one
// of its pivots is an exact zero, so these pivots tell, to the bit, which candidates the engine
// would refuse, without fitting them.
//
// The engine inverts the normal-equation matrix of the design matrix [1 | x_cols] by
// Gauss-Jordan exchange without pivot search, eliminating the constant first and then the
// descriptors in model order. Step s changes every element (i, j) outside row and column s to
// (M[i][s] * p) * M[s][j] + M[i][j], with p = -1 / M[s][s]: each new element depends only on
// itself, on its row's element in column s and on its column's element in row s. So after the
// steps of the constant and the first s descriptors, the element of two later descriptors a and
// b holds the same bits in every candidate that starts with those s descriptors, whatever
// follows them and wherever a and b stand: one matrix over all later descriptor columns per
// prefix serves every candidate below it. The pivot of step s is the diagonal element of the
// column eliminated at that step, taken from the matrix of the steps before it. The operations
// here are the engine's own, in the same order and in double, so the pivots are the engine's
// pivots bit for bit (the table's sums are those of the design matrix: cross_products.h).
#pragma once

#include <vector>

#include "cross_products.h"

namespace velkor {

class PrefixPivots {
 public:
  // Prepares the pivots of models of k descriptors from the table (which must stay alive).
  // False, and inactive, when the work matrices would be too large or memory is short.
  bool prepare(const CrossProducts& table, int k);

  bool active() const { return active_; }

  // The first k - 1 descriptors (0-based X columns, ascending as the exhaustive search takes
  // them) of the candidates asked about next. Cheap: the matrices are brought up to date only
  // when a pivot is asked for.
  void set_prefix(const int* columns);

  // True when a pivot of the constant or of the first k - 1 descriptors is an exact zero: every
  // candidate of the prefix fails, whatever its last descriptor.
  bool prefix_fails();

  // True when the candidate of the prefix and the last descriptor `column` (above the prefix's
  // last one) meets an exact zero pivot anywhere in its inversion: the engine's fit fails.
  bool fails(int column) {
    if (prefix_fails()) return true;
    return last_pivot(column) == 0.0;
  }

 private:
  void bring_up_to_date();
  double last_pivot(int column) const;

  bool active_ = false;
  const CrossProducts* table_ = nullptr;
  int n_ = 0;
  int k_ = 0;
  // levels_[s] (s = 0 ... k - 3, at least level 0): the n x n matrix after the steps of the
  // constant and the first s descriptors, valid in the rows and columns above the s-th
  // descriptor.
  std::vector<std::vector<double>> levels_;
  std::vector<int> prefix_;  // the k - 1 columns of the current prefix
  int valid_ = 0;            // levels_[0 ... valid_ - 1] hold the current prefix's matrices
  bool up_to_date_ = false;  // valid_ covers every level and the prefix's pivots are known
  bool prefix_fails_ = false;
  double last_p_ = 0.0;    // -1 / pivot of the last prefix step (k >= 2)
  double before_p_ = 0.0;  // -1 / pivot of the step before it (k >= 3)
};

}  // namespace velkor
