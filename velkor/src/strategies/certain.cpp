// Certain regression: the one model whose descriptors the user names, fitted and reported
// without any search.
#include <cstddef>
#include <cstdio>
#include <new>
#include <optional>
#include <vector>

#include "console.h"
#include "critical_values.h"
#include "fit_stats.h"
#include "matrix.h"
#include "report.h"
#include "strategies.h"

namespace velkor {

namespace {

std::size_t cells(int rows, int cols) {
  if (rows <= 0 || cols <= 0) return 0;
  return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
}

void list_descriptors(const NameList& name, int n) {
  std::printf("\r\n\nAll descriptors:\n\n");
  for (int i = 1; i <= n; ++i) {
    std::printf("[%i] ", i);
    prdesc(name, i - 1);
    std::printf("\n");
  }
}

// One number per line ("%i", then the rest of the line is dropped). A number outside 1 .. n,
// or an entry that is no number, would name a column that does not exist: it is asked for
// again. The end of standard input ends the run (InputEnded) instead of asking forever.
int ask_descriptor(int n) {
  for (;;) {
    const std::optional<int> number = read_int_or_end();
    discard_pending_input();
    if (number && *number >= 1 && *number <= n) return *number;
    std::printf("\nA descriptor number must lie between 1 and %i; enter it again: \n\r", n);
    std::fflush(stdout);
  }
}

void ask_selection(const NameList& name, int n, std::vector<int>& selected) {
  list_descriptors(name, n);
  std::printf("\r\n\nEnter [%i] - numbers of descriptors to regres: \n\r",
              static_cast<int>(selected.size()));
  std::fflush(stdout);
  for (int& number : selected) number = ask_descriptor(n);
}

void echo_selection(const NameList& name, const std::vector<int>& selected) {
  std::printf("\n\nSelected descriptors: \n\n");
  for (std::size_t i = 0; i < selected.size(); ++i) {
    std::printf("[%i] ", static_cast<int>(i + 1));
    prdesc(name, selected[i] - 1);
    std::printf("\n");
  }
}

}  // namespace

int certain(const NameList& name, const double* x, const double* y, int m, int n, int variables) {
  if (variables < 1) return 0;  // the driver refuses such a size; a model needs a descriptor
  std::vector<int> selected;    // 1-based descriptor numbers in the order typed
  try {
    selected.assign(static_cast<std::size_t>(variables), 0);
  } catch (const std::bad_alloc&) {
    std::printf("Shortage of memory. \n");
    return -1;
  }
  if (variables == n) {
    for (int i = 0; i < n; ++i) selected[static_cast<std::size_t>(i)] = i + 1;
  } else {
    ask_selection(name, n, selected);
  }
  echo_selection(name, selected);

  std::vector<double> errors, c, chosen, design;
  std::vector<int> columns;  // the block names its descriptor rows by 0-based columns
  try {
    columns.assign(selected.begin(), selected.end());
    errors.assign(static_cast<std::size_t>(variables + 1), 0.0);
    c.assign(static_cast<std::size_t>(variables + 1), 0.0);
    chosen.assign(cells(m, variables), 0.0);
    design.assign(cells(m, variables + 1), 1.0);
  } catch (const std::bad_alloc&) {
    std::printf("Shortage of memory in the heavy algorithm.\n");
    return -1;
  }
  const double t_crit = tcrit(m - variables - 1, 0.95);
  const double f_crit = fcrit(variables, m - variables - 1, 0.95);
  copycol(x, chosen.data(), selected.data(), m, n, variables);
  addone(design.data(), chosen.data(), m, variables);
  // A failed fit (a descriptor chosen twice, a singular model) has printed its messages; a
  // block of the zeros it left behind would only look like a result.
  if (regresion(design.data(), y, c.data(), errors.data(), m, variables + 1) != 0) {
    std::fflush(stdout);
    return 0;
  }
  const double r2 = corrcoef(design.data(), y, c.data(), m, variables + 1);

  for (int& column : columns) --column;
  BlockStyle style{"\n\t\tM U L T I P L E   R E G R E S S I O N\n\n\n"};
  style.clear = false;
  style.exponent = true;
  print_model_block(style, name, columns.data(), variables, design.data(), y, m, c.data(),
                    errors.data(), r2, t_crit, f_crit);
  std::printf("\n");
  return 0;
}

}  // namespace velkor
