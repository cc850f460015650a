#include "strategies/forward.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <new>
#include <vector>

#include "critical_values.h"
#include "cross_products.h"
#include "failure.h"
#include "fit_failures.h"
#include "fit_stats.h"
#include "matrix.h"
#include "report.h"
#include "strategies/first_descriptor.h"
#include "strategy_titles.h"

namespace velkor {

namespace {

// Everything one call works on. The model is kept as rows of columns (row 0 the constant, then
// one row of m values per chosen descriptor), so adding a descriptor only appends m values. A
// step's design matrix holds the model's columns and the candidate last: only that column
// changes from one candidate to the next.
struct Forward {
  Run& run;
  const NameList& name;
  const double* x;
  const double* y;
  int m;
  int n;
  SearchResult result{};
  std::vector<int> selected;  // 0-based columns in order of entry, -1 for an empty slot
  std::vector<double> model;
  std::vector<double> design;  // m x (p + 1): the model's columns, then the candidate
  std::vector<double> saved;   // design matrix of the step's best candidate
  std::vector<double> c;
  std::vector<double> errors;
  double t_crit = 0.0;
  double f_crit = 0.0;
  double se = 0.0;        // the standard error of the candidate fitted from the table
  std::string failure{};  // messages of a failed fit, printed where the fit failed
  CrossProducts products{};
  bool from_products = false;  // the candidates are fitted from the table
  std::vector<int> cols{};     // the candidate's X columns, for the table
};

bool is_selected(const std::vector<int>& selected, int a) {
  return std::find(selected.begin(), selected.end(), a) != selected.end();
}

// Writes column a of X into row `row` of the rows-of-columns model.
void put_column(Forward& f, int row, int a) {
  double* out = f.model.data() + cells(row, f.m);
  for (int i = 0; i < f.m; ++i) out[i] = f.x[cells(i, f.n) + static_cast<std::size_t>(a)];
}

// Writes column a of X into the last column of the step's design matrix, the same values that
// transposing the model with a's column in row p would put there.
void put_candidate(Forward& f, int p, int a) {
  const int width = p + 1;
  double* out = f.design.data() + p;
  if (f.from_products) {
    const double* column = f.products.columns.data() + cells(a, f.m);
    for (int i = 0; i < f.m; ++i) out[cells(i, width)] = column[i];
  } else {
    for (int i = 0; i < f.m; ++i)
      out[cells(i, width)] = f.x[cells(i, f.n) + static_cast<std::size_t>(a)];
  }
}

// The first p columns of the step's design matrix: the model's rows 0 ... p - 1.
void put_model_columns(Forward& f, int p) {
  const int width = p + 1;
  for (int i = 0; i < f.m; ++i) {
    double* row = f.design.data() + cells(i, width);
    for (int a = 0; a < p; ++a) row[a] = f.model[cells(a, f.m) + static_cast<std::size_t>(i)];
  }
}

void no_candidate_line(std::FILE* out, int step) {
  std::fprintf(out, "\nNo descriptor was accepted in step %i; the selection ends here.\n", step);
  std::fflush(out);
}

// From the table: fits candidate column a as the p-th descriptor into c and errors, sets r2 and
// tells whether it beats kor, which is what the step does with it otherwise. The table's fit is
// the design matrix's to the bit, so the design matrix is only built for the report.
bool candidate_improves(Forward& f, int p, int a, double kor, FitFailures& failures, double& r2) {
  for (int j = 0; j < p - 1; ++j) f.cols[j] = f.selected[j];
  f.cols[p - 1] = a;
  std::fill(f.c.begin(), f.c.end(), 0.0);
  r2 = 0.0;
  // A fit proven to stay at or below kor (1) is passed over as one computed to the end would be.
  const int fit = regresion_from_products(f.products, f.y, f.cols.data(), p, f.c.data(),
                                          f.errors.data(), r2, f.failure, &kor, &f.se);
  ++f.result.engine_fits;
  if (fit != -1 || failures.show(f.failure)) {
    print_failure(f.run.out, f.failure);
  } else {
    f.failure.clear();
  }
  return fit == 0 && r2 > kor;
}

// Step p >= 2: every descriptor not yet chosen is tried as the p-th; each strict improvement of
// the step's r-squared is printed. Afterwards the step's best model is the base of the next.
int later_step(Forward& f, int p) {
  const BlockStyle style{block_title('f')};
  f.t_crit = tcrit(f.m - p - 1, 0.95);
  f.f_crit = fcrit(p, f.m - p - 1, 0.95);
  try {
    f.design.resize(cells(f.m, p + 1));
    f.c.assign(static_cast<std::size_t>(p + 1), 0.0);
    f.errors.assign(static_cast<std::size_t>(p + 1), 0.0);
  } catch (const std::bad_alloc&) {
    std::fprintf(f.run.out, "Shortage of memory. \n");
    return -1;
  }
  put_model_columns(f, p);
  double kor = 0.0;
  FitFailures failures;  // the step's candidates whose columns are dependent
  for (int a = 0; a < f.n; ++a) {
    f.run.check_stop();
    if (is_selected(f.selected, a)) continue;
    double table_r2 = 0.0;
    if (f.from_products && !candidate_improves(f, p, a, kor, failures, table_r2)) continue;
    put_candidate(f, p, a);
    int fit = 0;
    double r2 = table_r2;
    if (!f.from_products) {
      std::fill(f.c.begin(), f.c.end(), 0.0);
      fit = regresion(f.design.data(), f.y, f.c.data(), f.errors.data(), f.m, p + 1, f.failure);
      ++f.result.engine_fits;
      if (fit == 0 || failures.show(f.failure)) {
        print_failure(f.run.out, f.failure);
      } else {
        f.failure.clear();
      }
      if (fit == 0) {
        r2 = corrcoef(f.design.data(), f.y, f.c.data(), f.m, p + 1, f.failure);
        print_failure(f.run.out, f.failure);
      }
    }
    if (fit == 0) {
      if (r2 > kor) {
        kor = r2;
        f.selected[static_cast<std::size_t>(p - 1)] = a;
        try {
          f.saved = f.design;
        } catch (const std::bad_alloc&) {
          std::fprintf(f.run.out, "Shortage of memory. \n");
          return -1;
        }
        f.result.models.push_back(
            print_model_block(f.run, style, f.name,
                              ReportedModel{f.selected.data(), p, f.design.data(), f.y, f.m,
                                            f.c.data(), f.errors.data(), r2, f.t_crit, f.f_crit,
                                            f.from_products ? &f.products : nullptr,
                                            f.from_products ? &f.se : nullptr}));
        ++f.result.models_reported;
      }
    }
  }
  failures.print_summary(f.run.out);
  f.result.failed_fits += failures.failed();
  if (f.selected[static_cast<std::size_t>(p - 1)] == -1) return 0;
  f.model.swap(f.saved);
  const int turned = transpose(f.model.data(), p + 1, f.m, f.failure);
  print_failure(f.run.out, f.failure);
  return turned;
}

}  // namespace

SearchResult forward(Run& run, const DataSet& data, int variables) {
  // The driver refuses such a size; a model needs a descriptor.
  if (variables < 1) return SearchResult{};
  const int m = data.m;
  Forward f{run, data.names, data.x.data(), data.y.data(), m,  data.n, {}, {}, {}, {}, {},
            {},  {},         0.0,           0.0,           0.0};
  auto shortage = [&] {
    std::fprintf(run.out, "Shortage of memory. \n");
    f.result.status = -1;
    return f.result;
  };
  try {
    f.selected.assign(static_cast<std::size_t>(variables), -1);
    f.model.assign(cells(2, m), 1.0);  // row 0 the constant, row 1 the first descriptor
  } catch (const std::bad_alloc&) {
    return shortage();
  }
  try {
    f.cols.assign(static_cast<std::size_t>(variables), 0);
    f.from_products = variables >= 2 && run.fast_fits &&
                      prepare_cross_products(f.products, data.x.data(), data.y.data(), m, data.n);
  } catch (const std::bad_alloc&) {
    f.from_products = false;
  }
  try {
    f.selected[0] = first_descriptor(run, data, block_title('f'), f.result,
                                     f.from_products ? f.products.columns.data() : nullptr);
  } catch (const std::bad_alloc&) {
    return shortage();
  }
  if (f.selected[0] == -1) {
    no_candidate_line(run.out, 1);
    return f.result;
  }
  put_column(f, 1, f.selected[0]);
  for (int p = 2; p <= variables; ++p) {
    if (later_step(f, p) != 0) {
      f.result.status = -1;
      return f.result;
    }
    // A step that accepted nothing has no model to build on: the last block printed stands.
    if (f.selected[static_cast<std::size_t>(p - 1)] == -1) {
      no_candidate_line(run.out, p);
      return f.result;
    }
  }
  return f.result;
}

}  // namespace velkor
