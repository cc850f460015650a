#include "strategies/certain.h"

#include <cstddef>
#include <cstdio>
#include <new>
#include <optional>
#include <vector>

#include "critical_values.h"
#include "failure.h"
#include "fit_stats.h"
#include "matrix.h"
#include "report.h"
#include "strategy_titles.h"

namespace velkor {

namespace {

void list_descriptors(std::FILE* out, const NameList& name, int n) {
  std::fprintf(out, "\r\n\nAll descriptors:\n\n");
  for (int i = 1; i <= n; ++i) {
    std::fprintf(out, "[%i] ", i);
    prdesc(out, name, i - 1);
    std::fprintf(out, "\n");
  }
}

// One number per line ("%i", then the rest of the line is dropped). A number outside 1 .. n,
// or an entry that is no number, would name a column that does not exist: it is asked for
// again. The end of standard input ends the run (InputEnded) instead of asking forever.
int ask_descriptor(Run& run, int n) {
  for (;;) {
    const std::optional<int> number = run.console.read_int_or_end();
    run.console.discard_pending_input();
    if (number && *number >= 1 && *number <= n) return *number;
    run.ask("\nA descriptor number must lie between 1 and %i; enter it again: \n\r", n);
    std::fflush(run.out);
  }
}

void ask_selection(Run& run, const NameList& name, int n, std::vector<int>& selected) {
  list_descriptors(run.out, name, n);
  if (run.prompts) list_descriptors(run.prompts, name, n);
  run.ask("\r\n\nEnter [%i] - numbers of descriptors to regres: \n\r",
          static_cast<int>(selected.size()));
  std::fflush(run.out);
  for (int& number : selected) number = ask_descriptor(run, n);
}

void echo_selection(std::FILE* out, const NameList& name, const std::vector<int>& selected) {
  std::fprintf(out, "\n\nSelected descriptors: \n\n");
  for (std::size_t i = 0; i < selected.size(); ++i) {
    std::fprintf(out, "[%i] ", static_cast<int>(i + 1));
    prdesc(out, name, selected[i] - 1);
    std::fprintf(out, "\n");
  }
}

}  // namespace

SearchResult certain(Run& run, const DataSet& data, int variables) {
  SearchResult result;
  // The driver refuses such a size; a model needs a descriptor.
  if (variables < 1) return result;
  const int m = data.m;
  const int n = data.n;
  std::vector<int> selected;  // 1-based descriptor numbers in the order typed
  try {
    selected.assign(static_cast<std::size_t>(variables), 0);
  } catch (const std::bad_alloc&) {
    std::fprintf(run.out, "Shortage of memory. \n");
    result.status = -1;
    return result;
  }
  if (variables == n) {
    for (int i = 0; i < n; ++i) selected[static_cast<std::size_t>(i)] = i + 1;
  } else {
    ask_selection(run, data.names, n, selected);
  }
  echo_selection(run.out, data.names, selected);
  result.answers.certain_descriptors = selected;

  std::vector<double> errors, c, chosen, design;
  std::vector<int> columns;  // the block names its descriptor rows by 0-based columns
  try {
    columns.assign(selected.begin(), selected.end());
    errors.assign(static_cast<std::size_t>(variables + 1), 0.0);
    c.assign(static_cast<std::size_t>(variables + 1), 0.0);
    chosen.assign(cells(m, variables), 0.0);
    design.assign(cells(m, variables + 1), 1.0);
  } catch (const std::bad_alloc&) {
    std::fprintf(run.out, "Shortage of memory in the heavy algorithm.\n");
    result.status = -1;
    return result;
  }
  const double t_crit = tcrit(m - variables - 1, 0.95);
  const double f_crit = fcrit(variables, m - variables - 1, 0.95);
  copycol(data.x.data(), chosen.data(), selected.data(), m, n, variables);
  addone(design.data(), chosen.data(), m, variables);
  // A failed fit (a descriptor chosen twice, a singular model) prints its messages; a block of
  // the zeros it left behind would only look like a result.
  std::string failure;
  const int fit =
      regresion(design.data(), data.y.data(), c.data(), errors.data(), m, variables + 1, failure);
  ++result.engine_fits;
  print_failure(run.out, failure);
  if (fit != 0) {
    std::fflush(run.out);
    return result;
  }
  const double r2 = corrcoef(design.data(), data.y.data(), c.data(), m, variables + 1, failure);
  print_failure(run.out, failure);

  for (int& column : columns) --column;
  BlockStyle style{block_title('c')};
  style.clear = false;
  style.exponent = true;
  result.models.push_back(
      print_model_block(run, style, data.names,
                        ReportedModel{columns.data(), variables, design.data(), data.y.data(), m,
                                      c.data(), errors.data(), r2, t_crit, f_crit}));
  ++result.models_reported;
  std::fprintf(run.out, "\n");
  return result;
}

}  // namespace velkor
