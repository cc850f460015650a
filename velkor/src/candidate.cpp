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
                               double candidates)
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
  screen_.prepare(run.screening, data.x.data(), data.y.data(), m, data.n, k, candidates);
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
  if (from_products_) {
    for (int z = 0; z < k_; ++z) columns_[z] = selected[z] - 1;
    fit_ok = regresion_from_products(products_, y, columns_.data(), k_, c_.data(), errors_.data(),
                                     r2, failure_) != -1;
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
  if (!fit_ok) return false;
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

void CandidateTrial::raise_floor(const int* selected) {
  const int m = data_.m;
  const double* y = data_.y.data();
  std::string quiet;  // messages of a fit that the part owning the combination prints
  std::fill(c_.begin(), c_.end(), 0.0);
  double r2 = 0.0;
  if (from_products_) {
    for (int z = 0; z < k_; ++z) columns_[z] = selected[z] - 1;
    if (regresion_from_products(products_, y, columns_.data(), k_, c_.data(), errors_.data(), r2,
                                quiet) == -1) {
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
