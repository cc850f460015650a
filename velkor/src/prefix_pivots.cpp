#include "prefix_pivots.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "matrix.h"

namespace velkor {

namespace {

// The work matrices stay below this many doubles (256 MB).
constexpr double kLargestWork = 32.0 * 1024 * 1024;

}  // namespace

bool PrefixPivots::prepare(const CrossProducts& table, int k) {
  active_ = false;
  table_ = &table;
  n_ = table.n;
  k_ = k;
  const int n = n_;
  if (k < 1 || n < k) return false;
  // The matrices of the steps before the prefix's last two descriptors; the elements those two
  // steps need are formed per candidate (last_pivot).
  const int levels = std::max(1, k - 2);
  if (static_cast<double>(levels) * n * n > kLargestWork) return false;
  try {
    levels_.assign(static_cast<std::size_t>(levels), std::vector<double>());
    for (std::vector<double>& level : levels_) level.assign(cells(n, n), 0.0);
    prefix_.assign(cells(std::max(1, k - 1), 1), -1);
  } catch (const std::bad_alloc&) {
    levels_.clear();
    return false;
  }
  // The step of the constant: M[0][0] is the sum of 1.0 * 1.0, row and column 0 the sums of
  // the columns, the rest the sums of products.
  const double p = -1.0 / table.ones;
  double* first = levels_[0].data();
  for (int a = 0; a < n; ++a) {
    const double scaled = table.sum_x[a] * p;
    const double* products = &table.xx[cells(a, n)];
    double* out = first + cells(a, n);
    for (int b = 0; b < n; ++b) out[b] = scaled * table.sum_x[b] + products[b];
  }
  valid_ = 1;
  up_to_date_ = false;
  active_ = true;
  return true;
}

void PrefixPivots::set_prefix(const int* columns) {
  const int count = k_ - 1;
  for (int i = 0; i < count; ++i) {
    if (prefix_[i] == columns[i]) continue;
    // levels_[s] depends on the first s descriptors of the prefix.
    valid_ = std::min(valid_, i + 1);
    up_to_date_ = false;
    for (int j = i; j < count; ++j) prefix_[j] = columns[j];
    return;
  }
}

bool PrefixPivots::prefix_fails() {
  if (!up_to_date_) bring_up_to_date();
  return prefix_fails_;
}

// The steps of the prefix, one level per descriptor: a zero pivot ends them, as it ends the
// engine's inversion. The step of the prefix's descriptor k - 2 leaves no matrix: the pivot
// after it and every candidate's last pivot take their few elements from the level before.
// The rows of a level run in the widest vector registers the processor has; each element is
// the same one product and one sum either way.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
void PrefixPivots::bring_up_to_date() {
  up_to_date_ = true;
  prefix_fails_ = table_->ones == 0.0;
  if (prefix_fails_) return;
  const int n = n_, k = k_;
  const int stored = std::max(1, k - 2);  // levels_[0 ... stored - 1]
  for (int s = 1; s <= k - 1; ++s) {
    const int q = prefix_[s - 1];
    double pivot = 0.0;
    if (s - 1 < stored) {
      pivot = levels_[s - 1][cells(q, n) + q];
    } else {  // s = k - 1 >= 2: after the step of the descriptor before it
      const double* before = levels_[static_cast<std::size_t>(k) - 3].data();
      const int r = prefix_[k - 3];
      pivot =
          before[cells(q, n) + r] * before_p_ * before[cells(r, n) + q] + before[cells(q, n) + q];
    }
    if (pivot == 0.0) {
      prefix_fails_ = true;
      valid_ = std::min(valid_, s);
      return;
    }
    const double p = -1.0 / pivot;
    if (s == k - 1) {
      last_p_ = p;
      return;
    }
    if (s >= stored) {  // s = k - 2: no matrix after it
      before_p_ = p;
      continue;
    }
    if (s < valid_) continue;
    const double* before = levels_[s - 1].data();
    const double* row_q = before + cells(q, n);
    double* after = levels_[s].data();
    for (int a = q + 1; a < n; ++a) {
      const double scaled = before[cells(a, n) + q] * p;
      const double* row_a = before + cells(a, n);
      double* out = after + cells(a, n);
      for (int b = q + 1; b < n; ++b) out[b] = scaled * row_q[b] + row_a[b];
    }
    valid_ = s + 1;
  }
}

double PrefixPivots::last_pivot(int column) const {
  const std::size_t n = static_cast<std::size_t>(n_);
  const std::size_t c = static_cast<std::size_t>(column);
  if (k_ == 1) return levels_[0][c * n + c];
  if (k_ == 2) {
    const double* before = levels_[0].data();
    const std::size_t q = static_cast<std::size_t>(prefix_[0]);
    return before[c * n + q] * last_p_ * before[q * n + c] + before[c * n + c];
  }
  // The step of the prefix's descriptor k - 2 (r) on the three elements of a (its last) and c
  // that the step of a needs, then that step on c's pivot.
  const double* before = levels_[static_cast<std::size_t>(k_) - 3].data();
  const std::size_t r = static_cast<std::size_t>(prefix_[k_ - 3]);
  const std::size_t a = static_cast<std::size_t>(prefix_[k_ - 2]);
  const double ca = before[c * n + r] * before_p_ * before[r * n + a] + before[c * n + a];
  const double ac = before[a * n + r] * before_p_ * before[r * n + c] + before[a * n + c];
  const double cc = before[c * n + r] * before_p_ * before[r * n + c] + before[c * n + c];
  return ca * last_p_ * ac + cc;
}

}  // namespace velkor
