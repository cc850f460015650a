/*
 * Takes a data set through conditioning and search and returns one SearchResult. A failure before
 * the search leaves through cut_short, with stages_failed and no models. The removals shrink the
 * data set in place, so the model size is checked on both sides of them. run_cut_short then
 * decides whether the closing line is printed.
 */
#include "batch_run.h"

#include <cstdio>

#include "column_conditioning.h"
#include "delebad.h"
#include "model_size.h"
#include "strategies.h"
#include "strategies/heavy.h"

namespace velkor {

namespace {

SearchResult cut_short() {
  SearchResult result;
  result.status = stages_failed;
  return result;
}

}  // namespace

bool run_cut_short(int status) {
  return status == stages_failed || status == start_refused || status == search_failed;
}

SearchResult run_batch(Run& run, DataSet& data, const Parameters& params,
                       const BatchOptions& options) {
  run.start_no = params.start_no;
  int use = params.use;
  if (!check_model_size(run, use, data.m, data.n)) return cut_short();
  if (remove_zero_descriptors(run.out, data) != 0) return cut_short();
  std::fprintf(run.out, "\n\nRemaining number of descriptors: %i\n", data.n);
  run.check_report();
  if (params.remove == 1 && delebad(run, data, params.min) != 0) return cut_short();
  if (!recheck_model_size(run, use, data.m, data.n)) return cut_short();
  run.check_report();

  SearchResult result;
  if (params.algorithm == 'h') {
    run.drawn_seed.reset();
    result = heavy_batch(run, data, use, params.max, options.shard, options.progress);
  } else {
    result = run_strategy(run, data, params.algorithm, use, params.max);
  }
  // The search numbers columns of the conditioned data; first_column maps each back to the data
  // set before conditioning. first_columns must already be as long as columns.
  for (ModelSummary& model : result.models) {
    for (std::size_t z = 0; z < model.columns.size(); ++z) {
      model.first_columns[z] = data.first_column(model.columns[z]);
    }
  }
  // A refused heavy start has computed nothing, and a search that failed has said why: the run
  // does not claim a normal end.
  if (run_cut_short(result.status)) return result;
  std::fprintf(run.out, "\n\nComputations ended normally ...\n");
  return result;
}

}  // namespace velkor
