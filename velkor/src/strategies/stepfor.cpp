#include "strategies/stepfor.h"

#include <algorithm>
#include <cmath>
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
#include "strategies/first_descriptor.h"
#include "strategy_titles.h"

namespace velkor {

namespace {

std::size_t at(int index) { return static_cast<std::size_t>(index); }

struct Stepwise {
  Run& run;
  const NameList& name;
  const double* x;
  const double* y;
  int m;
  int n;
  double max;
  // 0-based columns in order of entry, -1 for an empty slot. While position p is scanned,
  // slots 0 .. p-2 hold the base model and slot p-1 the position's best candidate so far.
  std::vector<int> selected;
  std::vector<double> design;   // [1 | base descriptors in slot order | candidate]
  std::vector<double> reduced;  // the design matrix after a removal
  std::vector<double> c;
  std::vector<double> errors;
  double ttest = 0.0;
  double ftest = 0.0;
  SearchResult result{};
  std::string failure{};   // messages of a failed fit, printed where the fit failed
  FitFailures failures{};  // the current position's fits whose columns are dependent
  CrossProducts products{};
  bool from_products = false;  // every trial is fitted from the table first
  std::vector<int> cols{};     // the trial model's X columns, for the table
};

// The model that the acceptance test judges: the candidate model, or after a removal the
// reduced one.
struct Judged {
  const double* design;
  int k;
  double r2;
};

bool is_selected(const Stepwise& s, int a) {
  return std::find(s.selected.begin(), s.selected.end(), a) != s.selected.end();
}

// design = [1 | columns of slots 0 .. base-1 | column a], m x (base + 2). Built from the
// selection list every time, so the model fitted is always the one the list names.
void build_design(Stepwise& s, int base, int a) {
  const int width = base + 2;
  for (int i = 0; i < s.m; ++i) {
    double* row = s.design.data() + cells(i, width);
    const double* values = s.x + cells(i, s.n);
    row[0] = 1.0;
    for (int z = 0; z < base; ++z) row[z + 1] = values[s.selected[at(z)]];
    row[base + 1] = values[a];
  }
}

void report(Stepwise& s, const BlockStyle& style, const Judged& model) {
  s.result.models.push_back(print_model_block(
      s.run, style, s.name,
      ReportedModel{s.selected.data(), model.k, model.design, s.y, s.m, s.c.data(), s.errors.data(),
                    model.r2, s.ttest, s.ftest, s.from_products ? &s.products : nullptr}));
  ++s.result.models_reported;
}

void print_selected(const Stepwise& s) {
  for (std::size_t i = 0; i < s.selected.size(); ++i) {
    std::fprintf(s.run.out, "Selected[%i] = %i\n", static_cast<int>(i), s.selected[i]);
  }
}

void no_candidate_line(std::FILE* out, int p) {
  std::fprintf(out, "\nNo descriptor was accepted for position %i; the selection ends here.\n", p);
  std::fflush(out);
}

// The engine's fit of a design matrix of k + 1 columns into c and errors; its failure is
// printed where it happened. 0 after a fit.
int fit(Stepwise& s, const double* design, int k) {
  const int result = regresion(design, s.y, s.c.data(), s.errors.data(), s.m, k + 1, s.failure);
  if (!s.from_products) ++s.result.engine_fits;  // else counted by the trial's first fit
  if (result == 0 || s.failures.show(s.failure)) {
    print_failure(s.run.out, s.failure);
  } else {
    s.failure.clear();
  }
  return result;
}

// From the table: fits the model of k descriptors on the columns in s.cols into c and errors
// and sets r2, with the same failure messages and count as fit. Only a trial that fits and beats
// the position's r-squared is refitted on its design matrix, which gives the same numbers.
// With a floor, a fit proven to stay at or below it returns 1 (see regresion_from_products).
int table_fit(Stepwise& s, int k, double& r2, const double* floor = nullptr) {
  std::fill(s.c.begin(), s.c.end(), 0.0);
  const int result = regresion_from_products(s.products, s.y, s.cols.data(), k, s.c.data(),
                                             s.errors.data(), r2, s.failure, floor);
  ++s.result.engine_fits;
  if (result != -1 || s.failures.show(s.failure)) {
    print_failure(s.run.out, s.failure);
  } else {
    s.failure.clear();
  }
  return result;
}

// From the table: candidate a fitted at position p into c and errors, true when its r2 (set)
// beats kor (the first two parts of `improves`). s.cols then holds the model's columns.
bool worth_design_fit(Stepwise& s, int p, int a, double kor, double& r2) {
  for (int z = 0; z < p - 1; ++z) s.cols[at(z)] = s.selected[at(z)];
  s.cols[at(p - 1)] = a;
  return table_fit(s, p, r2, &kor) == 0 && r2 > kor;
}

// The three parts of the improvement test on a fitted model of k descriptors.
bool improves(Stepwise& s, int fitted, const double* design, int k, double kor, double& r2) {
  if (fitted != 0) return false;
  r2 = corrcoef(design, s.y, s.c.data(), s.m, k + 1, s.failure);
  print_failure(s.run.out, s.failure);
  if (!(r2 > kor)) return false;
  const double r_max = incorrel(design, s.m, k + 1, s.failure);
  print_failure(s.run.out, s.failure);
  return r_max < s.max;
}

// Position (1 .. k) of the first coefficient whose |t| is strictly below ttest, 0 when none.
int first_insignificant(const Stepwise& s, int k) {
  for (int q = 1; q <= k; ++q) {
    if (std::fabs(s.c[at(q)] / s.errors[at(q)]) < s.ttest) return q;
  }
  return 0;
}

// What became of a candidate after the removal step.
enum class Verdict { kRejected, kAccepted, kRestart };

// The removal step for an improving candidate a at position p >= 3 whose fit is in c/errors.
// Removing the candidate itself rejects it. Removing base descriptor q leaves a reduced model
// of p-1 descriptors that still holds the candidate: with three or more descriptors it becomes
// the new base of the position (candidate in slot p-2) and the scan restarts; with two it faces
// the acceptance test in the candidate model's place. A removal that leads nowhere is undone
// after the selection list has been printed: `undo` then holds the list as it was before.
Verdict removal_step(Stepwise& s, int p, int a, Judged& model, double kor, std::vector<int>& undo) {
  const int q = first_insignificant(s, p);
  if (q == 0) return Verdict::kAccepted;
  std::fprintf(s.run.out, "\n%i - removed - \n", q);
  if (q == p) return Verdict::kRejected;
  std::vector<int> before = s.selected;
  remcoll(s.reduced.data(), s.design.data(), s.m, p + 1, q);
  for (int z = q - 1; z < p - 2; ++z) s.selected[at(z)] = s.selected[at(z + 1)];
  s.selected[at(p - 2)] = -1;
  s.selected[at(p - 1)] = -1;  // the position's earlier best was built on the old base
  model = Judged{s.reduced.data(), p - 1, 0.0};
  if (s.from_products) {
    // The reduced model: the base without descriptor q, then the candidate. Its fit from the
    // table is the reduced design matrix's to the bit.
    for (int z = 0; z < p - 2; ++z) s.cols[at(z)] = s.selected[at(z)];
    s.cols[at(p - 2)] = a;
    double r2 = 0.0;
    const int from_table = table_fit(s, p - 1, r2);
    if (from_table == 0 && p - 1 >= 3) return Verdict::kRestart;
    if (from_table == 0 && r2 > kor &&
        incorrel_from_products(s.products, s.cols.data(), p - 1) < s.max) {
      model.r2 = r2;
      return Verdict::kAccepted;
    }
    undo = std::move(before);
    return Verdict::kRejected;
  }
  std::fill(s.c.begin(), s.c.end(), 0.0);
  const int fitted = fit(s, s.reduced.data(), p - 1);
  if (p - 1 >= 3 && fitted == 0) return Verdict::kRestart;
  if (p - 1 < 3 && improves(s, fitted, s.reduced.data(), p - 1, kor, model.r2)) {
    return Verdict::kAccepted;
  }
  undo = std::move(before);
  return Verdict::kRejected;
}

// Positions 2 .. variables. The scan of a position restarts at most n times; after that no more
// descriptors are removed there, so the last pass runs straight to the end.
void later_position(Stepwise& s, int p) {
  const BlockStyle style{block_title('s'), false};
  s.ttest = tcrit(s.m - p - 1, 0.95);
  s.ftest = fcrit(p, s.m - p - 1, 0.95);
  double kor = 0.0;
  int restarts = 0;
  bool removals = true;
  s.failures = FitFailures{};
  for (int a = 0; a < s.n; ++a) {
    s.run.check_stop();
    if (is_selected(s, a)) continue;
    std::fprintf(s.run.out, "\nAdded %i as %i-th", a, p);
    Judged model{s.design.data(), p, 0.0};
    Verdict verdict = Verdict::kRejected;
    std::vector<int> undo;
    if (s.from_products) {
      // The table's fit is the design matrix's to the bit (c, errors and r2): the design matrix
      // is built only for a candidate that passes, for the removal and the report.
      if (worth_design_fit(s, p, a, kor, model.r2) &&
          incorrel_from_products(s.products, s.cols.data(), p) < s.max) {
        build_design(s, p - 1, a);
        verdict =
            (p >= 3 && removals) ? removal_step(s, p, a, model, kor, undo) : Verdict::kAccepted;
      }
    } else {
      build_design(s, p - 1, a);
      std::fill(s.c.begin(), s.c.end(), 0.0);
      const int fitted = fit(s, s.design.data(), p);
      if (improves(s, fitted, s.design.data(), p, kor, model.r2)) {
        verdict =
            (p >= 3 && removals) ? removal_step(s, p, a, model, kor, undo) : Verdict::kAccepted;
      }
    }
    print_selected(s);  // the candidate is listed only once it has entered
    if (!undo.empty()) s.selected.swap(undo);
    if (verdict == Verdict::kRestart) {
      s.selected[at(p - 2)] = a;  // the reduced model, candidate last, is the new base
      kor = 0.0;
      if (++restarts >= s.n) {
        removals = false;
        std::fprintf(
            s.run.out,
            "\nThe scan for position %i has restarted %i times; no more descriptors are removed at this position.\n",
            p, restarts);
      }
      a = -1;
      continue;
    }
    if (verdict == Verdict::kAccepted) {
      kor = model.r2;
      s.selected[at(model.k - 1)] = a;
      report(s, style, model);
    }
  }
  s.failures.print_summary(s.run.out);
  s.result.failed_fits += s.failures.failed();
}

}  // namespace

SearchResult stepfor(Run& run, const DataSet& data, int variables, double max) {
  // The driver refuses such a size; a model needs a descriptor.
  if (variables < 1) return SearchResult{};
  const int m = data.m;
  Stepwise s{run, data.names, data.x.data(), data.y.data(), m, data.n, max, {}, {}, {}, {}, {}};
  auto shortage = [&](const char* message) {
    std::fprintf(run.out, "%s", message);
    s.result.status = -1;
    return s.result;
  };
  try {
    s.selected.assign(at(variables), -1);
  } catch (const std::bad_alloc&) {
    return shortage("Shortage of memory. \n");
  }
  try {
    s.design.assign(cells(m, 2), 1.0);
    s.c.assign(2, 0.0);
    s.errors.assign(2, 0.0);
  } catch (const std::bad_alloc&) {
    return shortage("Shortage of memory. Can not compute regression.\n");
  }
  try {
    s.cols.assign(at(variables), 0);
    s.from_products = variables >= 2 && run.fast_fits &&
                      prepare_cross_products(s.products, data.x.data(), data.y.data(), m, data.n);
  } catch (const std::bad_alloc&) {
    s.from_products = false;
  }
  try {
    s.selected[0] = first_descriptor(run, data, block_title('s'), s.result,
                                     s.from_products ? s.products.columns.data() : nullptr);
  } catch (const std::bad_alloc&) {
    return shortage("Shortage of memory. \n");
  }
  if (s.selected[0] == -1) {
    no_candidate_line(run.out, 1);
    return s.result;
  }
  for (int p = 2; p <= variables; ++p) {
    try {
      s.design.resize(cells(m, p + 1));
      s.c.resize(at(p + 1));
      s.errors.resize(at(p + 1));
    } catch (const std::bad_alloc&) {
      return shortage("Shortage of memory. \n");
    }
    try {
      s.reduced.resize(cells(m, p));
      later_position(s, p);
    } catch (const std::bad_alloc&) {
      return shortage("Shortage of memory.\n");
    }
    // A position that accepted nothing has no model to build on: the last block stands.
    if (s.selected[at(p - 1)] == -1) {
      no_candidate_line(run.out, p);
      return s.result;
    }
  }
  return s.result;
}

}  // namespace velkor
