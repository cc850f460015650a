// The name list shrinks with the model (a copy of the data set's), so descriptor j of the
// current model is name j.
#include "strategies/backward.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include "critical_values.h"
#include "cross_products.h"
#include "failure.h"
#include "fit_failures.h"
#include "fit_stats.h"
#include "matrix.h"
#include "report.h"
#include "strategy_titles.h"

namespace velkor {

namespace {

struct Backward {
  Run& run;
  NameList name;  // the names of the current model's descriptors
  const double* y;
  int m;
  std::vector<double> current;  // design matrix [1 | the i descriptors still in the list]
  std::vector<double> reduced;  // current without the descriptor tried for removal
  std::vector<double> saved;    // reduced matrix of the step's best removal
  std::vector<double> c;
  std::vector<double> errors;
  std::vector<int> kept;  // list positions of the descriptors a reduced model keeps
  SearchResult result{};
  std::string failure{};  // messages of a failed fit, printed where the fit failed
  const double* x = nullptr;
  CrossProducts products{};
  bool from_products = false;  // the removals are fitted from the table
  std::vector<int> columns{};  // X column of each list position (models name the columns)
  std::vector<int> cols{};     // X columns of a reduced model
};

// From the table: the fit of the model without list position j, as regresion and corrcoef give
// it on the reduced design matrix. 0 or -1 as regresion.
int fit_without(Backward& b, int i, int j, double& r2) {
  int z = 0;
  for (int position = 0; position < i; ++position) {
    if (position != j) b.cols[static_cast<std::size_t>(z++)] = b.columns[position];
  }
  return regresion_from_products(b.products, b.y, b.cols.data(), i - 1, b.c.data(), b.errors.data(),
                                 r2, b.failure);
}

void shortage(std::FILE* out) { std::fprintf(out, "Shortage of memory in backward.\n"); }

// One step on a model of i descriptors: tries every removal in list order and prints each one
// that strictly beats the step's best r-squared. Returns the position removed, -1 when no
// removal was accepted, -2 after a memory shortage.
int eliminate_one(Backward& b, int i) {
  const double t_crit = tcrit(b.m - i, 0.95);
  const double f_crit = fcrit(i - 1, b.m - i, 0.95);
  try {
    b.reduced.resize(cells(b.m, i));
    b.saved.resize(cells(b.m, i));
    b.c.resize(static_cast<std::size_t>(i));
    b.errors.resize(static_cast<std::size_t>(i));
    b.kept.resize(static_cast<std::size_t>(i - 1));
  } catch (const std::bad_alloc&) {
    shortage(b.run.out);
    return -2;
  }
  BlockStyle style{block_title('b')};
  style.undefined_line = false;
  double kor = 0.0;
  int deleted = -1;
  FitFailures failures;  // the step's removals whose columns are dependent
  for (int j = 0; j < i; ++j) {
    b.run.check_stop();
    std::fill(b.c.begin(), b.c.end(), 0.0);
    std::fill(b.errors.begin(), b.errors.end(), 0.0);
    double r2 = 0.0;
    if (b.from_products) {
      const int fit = fit_without(b, i, j, r2);
      ++b.result.engine_fits;
      if (fit == 0 || failures.show(b.failure)) {
        print_failure(b.run.out, b.failure);
      } else {
        b.failure.clear();
      }
      if (fit != 0 || !(r2 > kor)) continue;
      remcoll(b.reduced.data(), b.current.data(), b.m, i + 1, j + 1);
    } else {
      remcoll(b.reduced.data(), b.current.data(), b.m, i + 1, j + 1);
      const int fit =
          regresion(b.reduced.data(), b.y, b.c.data(), b.errors.data(), b.m, i, b.failure);
      ++b.result.engine_fits;
      if (fit == 0 || failures.show(b.failure)) {
        print_failure(b.run.out, b.failure);
      } else {
        b.failure.clear();
      }
      if (fit != 0) continue;
      r2 = corrcoef(b.reduced.data(), b.y, b.c.data(), b.m, i, b.failure);
      print_failure(b.run.out, b.failure);
      if (!(r2 > kor)) continue;
    }
    kor = r2;
    deleted = j;
    b.saved = b.reduced;
    int z = 0;
    for (int position = 0; position < i; ++position) {
      if (position != j) b.kept[static_cast<std::size_t>(z++)] = position;
    }
    ModelSummary summary =
        print_model_block(b.run, style, b.name,
                          ReportedModel{b.kept.data(), i - 1, b.reduced.data(), b.y, b.m,
                                        b.c.data(), b.errors.data(), r2, t_crit, f_crit});
    // The block names list positions; the result names the data set's columns.
    for (int& column : summary.columns) column = b.columns[static_cast<std::size_t>(column)];
    b.result.models.push_back(std::move(summary));
    ++b.result.models_reported;
  }
  failures.print_summary(b.run.out);
  b.result.failed_fits += failures.failed();
  return deleted;
}

// The elimination starts from the model of all n descriptors; when that one cannot be fitted
// (more coefficients than compounds, or dependent columns), every removal of the first step
// fails the same way, and the search would end with no model after n failed fits. True when
// it can be fitted; otherwise says so once.
bool full_model_fits(Backward& b, int n) {
  std::vector<double> c(static_cast<std::size_t>(n) + 1, 0.0);
  std::vector<double> errors(static_cast<std::size_t>(n) + 1, 0.0);
  bool fits = b.m >= n + 1;
  if (fits) {
    fits = regresion(b.current.data(), b.y, c.data(), errors.data(), b.m, n + 1, b.failure) == 0;
    ++b.result.engine_fits;
    if (!fits && !singular_fit(b.failure)) {
      print_failure(b.run.out, b.failure);  // a memory shortage: the engine's own message
      b.result.status = -1;
      return false;
    }
    b.failure.clear();
  }
  if (!fits) {
    std::fprintf(
        b.run.out,
        "\nThe model of all %i descriptors can not be fitted: its columns are linearly dependent. Remove inter-correlated descriptors first, or use forward or stepwise selection.\n",
        n);
    b.result.status = search_failed;
  }
  return fits;
}

}  // namespace

SearchResult backward(Run& run, const DataSet& data, int variables) {
  // The driver refuses such a size; a model needs a descriptor.
  if (variables < 1) return SearchResult{};
  const int m = data.m;
  const int n = data.n;
  Backward b{run, data.names, data.y.data(), m, {}, {}, {}, {}, {}, {}};
  try {
    b.current.assign(cells(m, n + 1), 1.0);
    b.saved.reserve(cells(m, n + 1));
    b.reduced.reserve(cells(m, n));
    b.c.reserve(static_cast<std::size_t>(n));
    b.errors.reserve(static_cast<std::size_t>(n));
    b.columns.resize(static_cast<std::size_t>(n));
    for (int a = 0; a < n; ++a) b.columns[static_cast<std::size_t>(a)] = a;
  } catch (const std::bad_alloc&) {
    shortage(run.out);
    b.result.status = -1;
    return b.result;
  }
  addone(b.current.data(), data.x.data(), m, n);
  if (n > variables) {
    try {
      if (!full_model_fits(b, n)) return b.result;
    } catch (const std::bad_alloc&) {
      shortage(run.out);
      b.result.status = -1;
      return b.result;
    }
  }
  b.x = data.x.data();
  try {
    b.cols.resize(static_cast<std::size_t>(n));
    b.from_products =
        run.fast_fits && prepare_cross_products(b.products, data.x.data(), data.y.data(), m, n);
  } catch (const std::bad_alloc&) {
    b.from_products = false;
  }
  for (int i = n; i > variables; --i) {
    const int deleted = eliminate_one(b, i);
    if (deleted == -2) {
      b.result.status = -1;
      return b.result;
    }
    // Without an accepted removal the step has no model to install and no name to delete:
    // the elimination stops, and the list still names the current model.
    if (deleted == -1) {
      std::fprintf(
          run.out,
          "\nNo descriptor could be removed from the model of %i descriptors; the elimination ends here.\n",
          i);
      std::fflush(run.out);
      return b.result;
    }
    if (deldesc(b.name, deleted, i, b.failure) != 0) {
      print_failure(run.out, b.failure);
      b.result.status = -1;
      return b.result;
    }
    b.columns.erase(b.columns.begin() + deleted);
    b.current.swap(b.saved);
  }
  return b.result;
}

}  // namespace velkor
