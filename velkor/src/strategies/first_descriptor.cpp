#include "strategies/first_descriptor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "critical_values.h"
#include "failure.h"
#include "fit_stats.h"
#include "matrix.h"
#include "report.h"

namespace velkor {

int first_descriptor(Run& run, const DataSet& data, const char* title, SearchResult& result,
                     const double* columns) {
  const int m = data.m;
  BlockStyle style{title};
  style.single = true;
  style.undefined_line = false;
  const double t_crit = tcrit(m - 2, 0.95);
  const double f_crit = fcrit(1, m - 2, 0.95);
  std::vector<double> column(columns ? 0 : cells(m, 1));
  std::vector<double> design(cells(m, 2), 1.0);  // [1 | the descriptor]
  std::vector<double> c(2, 0.0);
  std::vector<double> errors(2, 0.0);
  std::string failure;
  int chosen = -1;
  double corr = 0.0;
  for (int a = 0; a < data.n; ++a) {
    const double* values = column.data();
    if (columns) {
      values = columns + cells(a, m);
    } else {
      for (int i = 0; i < m; ++i) column[i] = data.value(i, a);
    }
    const double r = std::fabs(paircorcoef(values, data.y.data(), m));
    if (!(r > corr)) continue;
    corr = r;
    chosen = a;
    for (int i = 0; i < m; ++i) design[cells(i, 2) + 1] = values[i];
    std::fill(c.begin(), c.end(), 0.0);
    regresion(design.data(), data.y.data(), c.data(), errors.data(), m, 2, failure);
    ++result.engine_fits;
    print_failure(run.out, failure);
    const double r2 = corrcoef(design.data(), data.y.data(), c.data(), m, 2, failure);
    print_failure(run.out, failure);
    result.models.push_back(
        print_model_block(run, style, data.names,
                          ReportedModel{&chosen, 1, design.data(), data.y.data(), m, c.data(),
                                        errors.data(), r2, t_crit, f_crit}));
    ++result.models_reported;
  }
  return chosen;
}

}  // namespace velkor
