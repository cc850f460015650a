// The screen's sweep over the last descriptor for the exhaustive search, formed along the
// search's combinations. The exhaustive search changes the deepest descriptors of its
// combinations most often, so the factorisation of each prefix is kept, level by level, as the
// correlations of every later column with the prefix's descriptors taken out: one more
// descriptor is one rank-one update of the level below, shared by every combination that
// starts with that prefix, and each candidate then costs its last level only.
//
// The numbers are those of set_level and build_sweep in another order of the same operations:
// L D L' of the candidate's correlation matrix formed by rank-one updates (right-looking)
// instead of row by row (left-looking). The rounding-error bounds that the proof in screen.cpp
// rests on hold for either order, and the margins and limits are the same, so the verdicts
// prove the same things.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>

#include "matrix.h"
#include "screen.h"

namespace velkor {

namespace {

// The levels stay below this many doubles (128 MB); larger searches sweep by set_level.
constexpr double kLargestTree = 16.0 * 1024 * 1024;

}  // namespace

void CandidateScreen::prepare_tree() {
  tree_ready_ = false;
  const int n = n_, k = k_;
  if (k < 2 || static_cast<double>(k - 1) * n * n > kLargestTree) return;
  const std::size_t levels = static_cast<std::size_t>(k - 1);
  try {
    const std::size_t pad = kSweepPad;
    // Level 0 is corr_ itself; the others are formed as the prefixes come.
    // Level 0 is corr_ itself; levels 1 ... k - 3 are formed as the prefixes come. Level k - 2,
    // the one the sweep reads, is formed row by row as the sweep reads it (tree_sweep).
    tree_res_.resize(levels > 2 ? levels - 2 : 0);
    for (std::vector<double>& level : tree_res_) level.assign(cells(n, n) + pad, 0.0);
    tree_zero_.assign(cells(n, 1) + pad, 0.0);
    tree_diag_.assign(levels, std::vector<double>(cells(n, 1) + pad, 0.0));
    tree_wy_.assign(levels, std::vector<double>(cells(n, 1) + pad, 0.0));
    tree_wm_.assign(levels, std::vector<double>(cells(n, 1) + pad, 0.0));
    tree_top_.assign(levels, std::vector<double>(cells(n, 1) + pad, 0.0));
    for (std::vector<double>* per_prefix :
         {&tree_r2_, &tree_trace_, &tree_plain_, &tree_weight_, &tree_r_max_, &tree_inv_d_,
          &tree_last_wy_, &tree_last_wm_}) {
      per_prefix->assign(cells(k, 1), 0.0);
    }
    tree_broken_.assign(cells(k, 1), 0);
    tree_col_.assign(levels, -1);
    pair_cut_.assign(cells(n, n) + kSweepPad, 0.0);
    pair_open_.assign(cells(n, 1), 1);
  } catch (const std::bad_alloc&) {
    tree_res_.clear();
    return;  // the sweep is made by set_level and build_sweep instead
  }
  // Level 0: the correlations themselves, whose diagonal is NaN for an unusable column, so that
  // no candidate with it is ever safe and no prefix with it is ever used.
  for (int c = 0; c < n; ++c) {
    tree_diag_[0][c] = corr_[cells(c, n) + c];
    tree_wy_[0][c] = corr_y_[c];
    tree_wm_[0][c] = mean_z_[c];
  }
  // The empty prefix: the trace starts with the constant's own 1.
  tree_trace_[0] = 1.0;
  tree_valid_ = 0;
  pairs_swept_ = false;
  tree_ready_ = true;
}

// Adds the prefix's descriptor j (level j, with the first j taken out) to the prefix of j
// descriptors: the quantities of set_level for the prefix of j + 1. False when that prefix
// proves nothing.
inline bool CandidateScreen::tree_step(int j) {
  const int q = tree_col_[j];
  const double d = tree_diag_[j][q];
  // A pivot this small means a (nearly) dependent column: the screen cannot prove the fit.
  if (tree_broken_[j] || unusable_[q] || !(d > 1e-14)) {
    tree_broken_[j + 1] = 1;
    return false;
  }
  tree_broken_[j + 1] = 0;
  const double inv_d = 1.0 / d;
  const double wy = tree_wy_[j][q];
  const double wm = tree_wm_[j][q];
  const double before_plain = tree_plain_[j];
  const double before_weight = tree_weight_[j];
  const double spread = 1.0 - d;
  tree_plain_[j + 1] = before_plain + (1.0 + before_plain * spread) * inv_d;
  tree_weight_[j + 1] = std::max(before_weight, raw_over_centred_[q]);
  const double weighted = raw_over_centred_[q] + before_weight * before_plain * spread;
  tree_r2_[j + 1] = tree_r2_[j] + wy * wy * inv_d;
  tree_trace_[j + 1] = tree_trace_[j] + (wm * wm + weighted) * inv_d;
  const double pair_top = tree_top_[j][q];
  tree_r_max_[j + 1] = pair_top > tree_r_max_[j] ? pair_top : tree_r_max_[j];
  tree_inv_d_[j + 1] = inv_d;
  tree_last_wy_[j + 1] = wy;
  tree_last_wm_[j + 1] = wm;
  return true;
}

// tree_step, and level j + 1 for the columns above the descriptor when a later prefix
// descriptor needs it. Its rows run in the widest vector registers the processor has; the
// numbers are the same either way.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
void CandidateScreen::tree_add(int j) {
  const int n = n_, k = k_;
  if (!tree_step(j)) return;
  const int q = tree_col_[j];
  const double inv_d = tree_inv_d_[j + 1];
  const double wy = tree_last_wy_[j + 1];
  const double wm = tree_last_wm_[j + 1];
  if (j + 1 > k - 2) return;  // the sweep reads level j itself
  const std::size_t stride = static_cast<std::size_t>(n);
  const double* __restrict res = tree_level(j);
  const double* __restrict row_q = res + static_cast<std::size_t>(q) * stride;
  const double* __restrict wy_in = tree_wy_[j].data();
  const double* __restrict wm_in = tree_wm_[j].data();
  const double* __restrict top_in = tree_top_[j].data();
  const double* __restrict pair = pair_abs_.data() + static_cast<std::size_t>(q) * stride;
  double* __restrict diag_out = tree_diag_[j + 1].data();
  double* __restrict wy_out = tree_wy_[j + 1].data();
  double* __restrict wm_out = tree_wm_[j + 1].data();
  double* __restrict top_out = tree_top_[j + 1].data();
  // The last level's matrix is the sweep's to form (tree_sweep): only its diagonal here.
  double* __restrict out = j + 1 < k - 2 ? tree_res_[j].data() : nullptr;  // level j + 1
  for (int a = q + 1; a < n; ++a) {
    const double l = row_q[a] * inv_d;
    const std::size_t at = static_cast<std::size_t>(a) * stride;
    const double* __restrict row_a = res + at;
    if (out) {
      double* __restrict out_a = out + at;
      for (int c = a; c < n; ++c) out_a[c] = row_a[c] - l * row_q[c];
      diag_out[a] = out_a[a];
    } else {
      diag_out[a] = row_a[a] - l * row_q[a];
    }
    wy_out[a] = wy_in[a] - l * wy;
    wm_out[a] = wm_in[a] - l * wm;
    // paircorcoef(q, a): the pair in the order incorrel takes it. A NaN is passed over.
    top_out[a] = pair[a] > top_in[a] ? pair[a] : top_in[a];
  }
}

// build_sweep's last level for every column from `from` on, from level k - 2 and the prefix's
// last descriptor a. True when a verdict of from ... n - 1 does not rule its candidate out
// against kor. Inlined into sweep_rows, whose loop over the rows it serves.
[[gnu::always_inline]] inline bool CandidateScreen::tree_sweep(int from, double* verdicts,
                                                               double kor) {
  const int n = n_, k = k_;
  const int p = k - 1;  // prefix descriptors
  const int a = tree_col_[p - 1];
  const std::size_t row_at = static_cast<std::size_t>(a) * static_cast<std::size_t>(n);
  // Row a of level k - 2 is row a of level k - 3 less l times the row of that level's
  // descriptor b, element by element as tree_add forms a level; with k = 2 it is row a of
  // corr_ less 0 times zeros, the row itself to the bit.
  const double* __restrict prev_a = tree_zero_.data();
  const double* __restrict prev_b = tree_zero_.data();
  double l_a = 0.0;
  if (k >= 3) {
    const int b = tree_col_[k - 3];
    const double* level = tree_level(k - 3);
    prev_a = level + row_at;
    prev_b = level + static_cast<std::size_t>(b) * static_cast<std::size_t>(n);
    l_a = prev_b[a] * tree_inv_d_[k - 2];
  } else {
    prev_a = corr_.data() + row_at;
  }
  const double* __restrict diag = tree_diag_[p - 1].data();
  const double* __restrict wy_in = tree_wy_[p - 1].data();
  const double* __restrict wm_in = tree_wm_[p - 1].data();
  const double* __restrict top_in = tree_top_[p - 1].data();
  const double* __restrict pair = pair_abs_.data() + row_at;
  const double inv_da = tree_inv_d_[p];
  const double wya = tree_last_wy_[p];
  const double wma = tree_last_wm_[p];
  const double prefix_r_max = tree_r_max_[p];
  const double before_r2 = tree_r2_[p];
  const double before_trace = tree_trace_[p];
  // As in build_sweep: a bound on the weighted squares of R^-1 r in place of the squares.
  const double spread = tree_weight_[p] * tree_plain_[p];
  const bool limit = limit_correlation_;
  const double max = max_;
  const bool r2_screen = r2_screen_;
  const double g_limit = g_limit_;
  const double margin_base = margin_base_;
  const double margin_slope = margin_slope_;
  const double* __restrict raw_over_centred = raw_over_centred_.data();
  double* __restrict cut = verdicts;
  // Whole groups of four columns, from the group of `from` to the one of the last column: the
  // arrays are padded, and the verdicts outside from ... n - 1 are never read.
  const int begin = from / kSweepPad * kSweepPad;
  const int stop = (n + kSweepPad - 1) / kSweepPad * kSweepPad;
  // Written without branches, so that the compiler runs several columns at once.
  const double no_r2 = r2_screen ? 0.0 : INFINITY;
  for (int c = begin; c < stop; ++c) {
    const double h = prev_a[c] - l_a * prev_b[c];
    const double l = h * inv_da;
    const double d = diag[c] - l * h;  // NaN for an unusable column
    const double wy = wy_in[c] - l * wya;
    const double wm = wm_in[c] - l * wma;
    // top_in and prefix_r_max are never NaN; a NaN pair is passed over by std::max.
    const double top = std::max(std::max(prefix_r_max, top_in[c]), pair[c]);
    const double inv_d = 1.0 / d;
    const double weighted = raw_over_centred[c] + spread * (1.0 - d);
    const double trace = before_trace + (wm * wm + weighted) * inv_d;
    const double r2 = before_r2 + wy * wy * inv_d;
    const bool safe = (d > 1e-14) & (trace < g_limit);
    // A safe candidate that the limit refuses is ruled out whatever the best r2; without an
    // r2 screen the others are never ruled out by r2 (a safe bound is finite).
    const double bound = r2 + (margin_base + margin_slope * trace) + no_r2;
    const bool refused = limit & !(top < max);
    const double verdict = refused ? -INFINITY : bound;
    cut[c] = safe ? verdict : NAN;
  }
  // Without an early exit, so that this loop too runs several columns at once.
  std::int64_t open = 0;
  for (int c = from; c < n; ++c) open |= !(cut[c] < kor);
  return open != 0;
}

// The rows of sweep_pairs, a from from_a on (with a = from_a, its columns from from_c on): the
// prefix's descriptor q = k - 2 set to a, then its verdicts. Where the processor has wider
// vector registers the rows run four or eight columns at once; the numbers are the same
// either way.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
void CandidateScreen::sweep_rows(int from_a, int from_c, double kor) {
  const int n = n_;
  const int q = k_ - 2;  // descriptors before the pair
  for (int a = from_a; a < n - 1; ++a) {
    tree_col_[q] = a;
    double* row = pair_cut_.data() + static_cast<std::size_t>(a) * static_cast<std::size_t>(n);
    const int from = a == from_a ? from_c : a + 1;
    if (!tree_step(q)) {
      std::fill(row + from, row + n, NAN);
      pair_open_[a] = 1;
    } else {
      pair_open_[a] = tree_sweep(from, row, kor);
    }
  }
}

}  // namespace velkor

namespace velkor {

const double* CandidateScreen::sweep_pairs(const int* selected, int from_a, int from_c,
                                           double kor) {
  if (!active_ || !tree_ready_) return nullptr;
  const int k = k_;
  const int q = k - 2;  // descriptors before the pair
  int j = 0;
  while (j < q && tree_col_[j] == selected[j] - 1) ++j;
  if (j < q) {
    tree_valid_ = std::min(tree_valid_, j);
    pairs_swept_ = false;
    for (int i = j; i < q; ++i) tree_col_[i] = selected[i] - 1;
  }
  tree_valid_ = std::min(tree_valid_, q);  // the pair's slot is the sweeps' own
  for (; tree_valid_ < q; ++tree_valid_) tree_add(tree_valid_);
  if (tree_broken_[q]) return nullptr;
  if (pairs_swept_ && (from_a > pairs_a_ || (from_a == pairs_a_ && from_c >= pairs_c_))) {
    return pair_cut_.data();
  }
  pairs_swept_ = true;
  pairs_a_ = from_a;
  pairs_c_ = from_c;
  sweep_rows(from_a, from_c, kor);
  tree_col_[q] = -1;
  return pair_cut_.data();
}

}  // namespace velkor
