// Chance algorithm: as many random draws of `variables` distinct descriptors as there are
// combinations (plus one); each model that beats the best so far is reported.
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "candidate.h"
#include "critical_values.h"
#include "random.h"
#include "screen.h"
#include "strategies.h"

namespace velkor {

namespace {

const char* const kChanceTitle = "\n\t\t\tC H A N C E    A L G O R I T H M\n\n\n";

// Fills every slot, then draws the earlier slot of a repeated pair anew until none is left.
void draw_distinct(int* selected, int variables, int n) {
  for (int i = 0; i < variables; ++i) selected[i] = random_descriptor(n);
  redraw_repeats(selected, variables, n, Redraw::earlier);
}

}  // namespace

int chance(const NameList& name, const double* x, const double* y, int m, int n, int variables,
           double max) {
  if (!model_size_usable(n, variables)) return -1;
  const double combinations = std::pow(10.0, comb(n, variables));
  const double ttest = tcrit(m - variables - 1, 0.95);
  const double ftest = fcrit(variables, m - variables - 1, 0.95);
  CandidateWork work;
  if (!allocate_work(work, m, variables)) return -1;
  std::vector<int>& selected = work.selected;
  const BlockStyle style{kChanceTitle};
  CandidateScreen screen;
  screen.prepare(x, y, m, n, variables, combinations);
  seed_random();
  double count = 0.0;
  double kor = 0.0;
  do {
    draw_distinct(selected.data(), variables, n);
    count = count + 1;
    if (screen.rules_out(selected.data(), kor, true, max)) continue;
    load_candidate(work, x, m, n, selected.data(), variables);
    double r2 = 0.0;
    bool fit_ok = false;
    const bool passed = passes_report_test(work, y, m, variables, kor, true, max, r2, fit_ok);
    screen.engine_result(selected.data(), fit_ok);
    if (passed) {
      kor = r2;
      report_candidate(style, name, work, selected.data(), variables, y, m, r2, ttest, ftest);
      std::printf("\nCounter: %.0lf\n", count);
    }
  } while (count <= combinations);
  return 0;
}

}  // namespace velkor
