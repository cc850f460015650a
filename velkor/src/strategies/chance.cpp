#include "strategies/chance.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "critical_values.h"
#include "random.h"
#include "strategy_titles.h"

namespace velkor {

namespace {

// Fills every slot, then draws the earlier slot of a repeated pair anew until none is left.
void draw_distinct(Random& random, int* selected, int variables, int n) {
  for (int i = 0; i < variables; ++i) selected[i] = random.descriptor(n);
  redraw_repeats(random, selected, variables, n, Redraw::earlier);
}

}  // namespace

SearchResult chance(Run& run, const DataSet& data, int variables, double max) {
  const int n = data.n;
  if (!model_size_usable(run.out, n, variables)) return search_status(-1);
  const double combinations = std::pow(10.0, comb(n, variables));
  CandidateTrial trial(run, data, variables, ReportTest{true, max}, combinations);
  if (!trial.ready()) return trial.result();
  std::vector<int> selected(static_cast<std::size_t>(variables));
  const BlockStyle style{block_title('n')};
  run.seed_random();
  double count = 0.0;
  do {
    run.check_stop();
    draw_distinct(run.random, selected.data(), variables, n);
    count = count + 1;
    if (trial.passes(selected.data())) {
      trial.report(style, selected.data());
      std::fprintf(run.out, "\nCounter: %.0lf\n", count);
    }
  } while (count <= combinations);
  return trial.finish();
}

}  // namespace velkor
