#include "candidate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "critical_values.h"
#include "failure.h"
#include "fit_stats.h"
#include "matrix.h"

namespace velkor {

bool model_size_usable(std::FILE* out, int n, int variables) {
  if (variables >= 1 && variables <= n) return true;
  std::fprintf(out, "\nModels of %i descriptors can not be built from %i descriptors.\n", variables,
               n);
  return false;
}

CandidateTrial::CandidateTrial(Run& run, const DataSet& data, int k, ReportTest test,
                               double candidates, int lowest)
    : run_(run), data_(data), k_(k), test_(test) {
  const int m = data.m;
  t_crit_ = tcrit(m - k - 1, 0.95);
  f_crit_ = fcrit(k, m - k - 1, 0.95);
  try {
    block_.assign(cells(m, k), 0.0);
    design_.assign(cells(m, k + 1), 1.0);
    c_.assign(cells(k + 1, 1), 0.0);
    errors_.assign(cells(k + 1, 1), 0.0);
    columns_.assign(cells(k, 1), 0);
  } catch (const std::bad_alloc&) {
    std::fprintf(run.out, "Shortage of memory in the heavy algorithm.\n");
    result_.status = -1;
    return;
  }
  // The table costs about m n^2 / 2 products, a fit on the design matrix about m (k + 1)^2
  // more than one from the table.
  const double table_cost = 0.5 * m * static_cast<double>(data.n) * data.n;
  const double saved_per_fit = static_cast<double>(m) * (k + 1) * (k + 1);
  from_products_ = run.fast_fits && candidates * saved_per_fit > 4.0 * table_cost &&
                   prepare_cross_products(products_, data.x.data(), data.y.data(), m, data.n);
  screen_.prepare(run.screening, data.x.data(), data.y.data(), m, data.n, k, candidates, lowest);
  screen_.set_report_test(test.limit_correlation, test.max);
  if (from_products_ && screen_.active()) pivots_.prepare(products_, k);
  if (sweeps_pairs()) {
    try {
      unproven_.assign(cells(data.n, 1), NAN);
    } catch (const std::bad_alloc&) {
      screen_.stop_sweeping_pairs();
    }
  }
  ready_ = true;
}

void CandidateTrial::load(const int* selected) {
  copycol(data_.x.data(), block_.data(), selected, data_.m, data_.n, k_);
  addone(design_.data(), block_.data(), data_.m, k_);
}

bool CandidateTrial::engine_passes(const int* selected) {
  ++result_.engine_fits;
  const int m = data_.m;
  const double* y = data_.y.data();
  std::fill(c_.begin(), c_.end(), 0.0);
  double r2 = 0.0;
  bool fit_ok = false;
  bool below_best = false;  // the fit succeeds and its r2 is proven to reach no higher
  if (from_products_) {
    for (int z = 0; z < k_; ++z) columns_[z] = selected[z] - 1;
    const int fit = regresion_from_products(products_, y, columns_.data(), k_, c_.data(),
                                            errors_.data(), r2, failure_, &best_r2_);
    fit_ok = fit != -1;
    below_best = fit == 1;
  } else {
    load(selected);
    fit_ok = regresion(design_.data(), y, c_.data(), errors_.data(), m, k_ + 1, failure_) != -1;
  }
  if (fit_ok) {
    print_failure(run_.out, failure_);
  } else if (failures_.show(failure_)) {
    const bool marked = watcher_ && singular_fit(failure_);
    if (marked) watcher_->failure_text_begins(FailureTextObserver::Text::shown_failure);
    print_failure(run_.out, failure_);
    if (marked) watcher_->failure_text_ends();
  } else {
    failure_.clear();
  }
  result_.failed_fits = failures_.failed();
  screen_.engine_result(selected, fit_ok);
  if (!fit_ok || below_best) return false;
  if (!from_products_) {
    r2 = corrcoef(design_.data(), y, c_.data(), m, k_ + 1, failure_);
    print_failure(run_.out, failure_);
  }
  if (!(r2 > best_r2_)) return false;
  if (from_products_) load(selected);  // incorrel and the report read the design matrix
  if (test_.limit_correlation) {
    const double r_max = incorrel(design_.data(), m, k_ + 1, failure_);
    print_failure(run_.out, failure_);
    if (!(r_max < test_.max)) return false;
  }
  best_r2_ = r2;
  return true;
}

// Why next_passing prints, counts and reports what passes() does for each candidate:
// - a candidate whose verdict from the screen lies below the best r2 is one that rules_out
//   would rule out: its fit cannot fail and it cannot pass (the proof is in screen.cpp);
// - a candidate the screen proves nothing about goes to the engine, unless the pivots of its
//   fit (prefix_pivots.h: the engine's own, bit for bit) show that the engine's inversion fails
//   on it. Such a fit prints its messages when it is among the first failures shown, so these
//   go to the engine still; the later ones print nothing and are counted as the engine counts
//   them. When its pivots show that the fit succeeds, a candidate with a descriptor pair whose
//   |r| reaches the limit cannot pass: the engine would fit it, print nothing (a successful
//   fit notes no message) and refuse it on incorrel's value, which is the pair table's.
// The best r2 only grows while the run goes on, so a verdict below an earlier best r2 stays
// below the current one.
bool CandidateTrial::next_passing(int* selected, int end) {
  int* const last = &selected[k_ - 1];
  if (k_ < 2 || !screen_.active()) {
    for (;; ++*last) {
      if (passes(selected)) return true;
      if (*last >= end) return false;
    }
  }
  const double* const verdict = screen_.sweep_last(selected, *last - 1);
  const bool pivots = pivots_.active();
  bool prefix_told = false;  // the pivots know the run's first k - 1 descriptors
  const auto tell_prefix = [&] {
    if (prefix_told) return;
    prefix_told = true;
    for (int z = 0; z < k_ - 1; ++z) columns_[z] = selected[z] - 1;
    pivots_.set_prefix(columns_.data());
  };
  if (pivots && !verdict && failures_.hides_next()) {
    tell_prefix();
    if (pivots_.prefix_fails()) {
      // Every candidate of the run fails, and none of them is shown.
      const long count = end - *last + 1;
      failures_.count_hidden(count);
      result_.failed_fits = failures_.failed();
      result_.failures_from_pivots += count;
      *last = end;
      return false;
    }
  }
  for (int c = *last;; ++c) {
    const double v = verdict ? verdict[c - 1] : NAN;
    if (!(v < best_r2_)) {
      *last = c;
      if (std::isnan(v) && pivots) tell_prefix();
      if (try_unruled(selected, v)) return true;
    }
    if (c >= end) {
      *last = end;
      return false;
    }
  }
}

bool CandidateTrial::try_unruled(const int* selected, double v) {
  if (!std::isnan(v) || !pivots_.active()) return engine_passes(selected);
  if (pivots_.fails(selected[k_ - 1] - 1)) {
    if (!failures_.hides_next()) {
      engine_passes(selected);  // prints the messages; a failed fit never passes
    } else {
      failures_.count_hidden(1);
      result_.failed_fits = failures_.failed();
      ++result_.failures_from_pivots;
    }
    return false;
  }
  if (test_.limit_correlation && !(screen_.highest_pair(selected, k_) < test_.max)) {
    ++result_.refused_by_limit;
    return false;
  }
  return engine_passes(selected);
}

// next_passing's candidates in runs of the last two descriptors, and the same argument.
bool CandidateTrial::next_pair_passing(int* selected, std::uint64_t budget,
                                       std::uint64_t& visited) {
  const int n = data_.n;
  int* const first = &selected[k_ - 2];
  int* const last = &selected[k_ - 1];
  const int start_a = *first;
  const int start_c = *last;
  const double* const verdicts = screen_.sweep_pairs(selected, start_a - 1, start_c - 1, best_r2_);
  const bool pivots = pivots_.active();
  visited = 0;
  for (int a = start_a; a < n; ++a) {
    *first = a;
    const int from = a == start_a ? start_c : a + 1;
    const std::uint64_t left = budget - visited;
    const int end =
        left <= static_cast<std::uint64_t>(n - from) ? from + static_cast<int>(left) - 1 : n;
    if (verdicts && !screen_.pair_row_open(a - 1)) {  // every candidate of the row ruled out
      visited += static_cast<std::uint64_t>(end - from + 1);
      *last = end;
      if (end < n) return false;  // the budget is spent
      continue;
    }
    // The row's verdicts by column; without them, NaN: the screen proves nothing.
    const double* const row =
        verdicts ? verdicts + static_cast<std::size_t>(a - 1) * static_cast<std::size_t>(n)
                 : unproven_.data();
    bool told = false;
    double best = best_r2_;
    for (int c = from; c <= end; ++c) {
      const double v = row[c - 1];
      if (v < best) continue;
      *last = c;
      if (std::isnan(v) && pivots && !told) {
        told = true;
        for (int z = 0; z < k_ - 1; ++z) columns_[z] = selected[z] - 1;
        pivots_.set_prefix(columns_.data());
      }
      if (try_unruled(selected, v)) {
        visited += static_cast<std::uint64_t>(c - from + 1);
        return true;
      }
      best = best_r2_;
    }
    visited += static_cast<std::uint64_t>(end - from + 1);
    *last = end;
    if (end < n) return false;  // the budget is spent
  }
  return false;
}

void CandidateTrial::raise_floor(const int* selected) {
  const int m = data_.m;
  const double* y = data_.y.data();
  std::string quiet;  // messages of a fit that the part owning the combination prints
  std::fill(c_.begin(), c_.end(), 0.0);
  double r2 = 0.0;
  if (from_products_) {
    for (int z = 0; z < k_; ++z) columns_[z] = selected[z] - 1;
    // With the floor so far: a fit proven to reach no higher is not finished (1), and it could
    // not have raised the floor.
    if (regresion_from_products(products_, y, columns_.data(), k_, c_.data(), errors_.data(), r2,
                                quiet, &best_r2_) != 0) {
      return;
    }
  } else {
    load(selected);
    if (regresion(design_.data(), y, c_.data(), errors_.data(), m, k_ + 1, quiet) == -1) return;
    r2 = corrcoef(design_.data(), y, c_.data(), m, k_ + 1, quiet);
  }
  if (!(r2 > best_r2_)) return;
  if (test_.limit_correlation) {
    load(selected);
    if (!(incorrel(design_.data(), m, k_ + 1, quiet) < test_.max)) return;
  }
  best_r2_ = r2;
}

SearchResult CandidateTrial::finish() {
  const bool marked = watcher_ && failures_.failed() > FitFailures::kShown;
  if (marked) watcher_->failure_text_begins(FailureTextObserver::Text::summary);
  failures_.print_summary(run_.out);
  if (marked) watcher_->failure_text_ends();
  return result_;
}

void CandidateTrial::report(const BlockStyle& style, const int* selected) {
  for (int z = 0; z < k_; ++z) columns_[z] = selected[z] - 1;
  result_.models.push_back(
      print_model_block(run_, style, data_.names,
                        ReportedModel{columns_.data(), k_, design_.data(), data_.y.data(), data_.m,
                                      c_.data(), errors_.data(), best_r2_, t_crit_, f_crit_}));
  ++result_.models_reported;
}

}  // namespace velkor
