// The random algorithm. The r2 reached on noise shows how much of a real model's fit chance
// alone could give.
#include "strategies/nahoda.h"

#include <cstdio>

#include "random.h"
#include "save_dialogue.h"
#include "strategies/heavy.h"
#include "strategy_titles.h"

namespace velkor {

void randomize_descriptors(Run& run, DataSet& data) {
  run.seed_random();
  for (double& value : data.x) value = run.random.next() / static_cast<double>(random_top);
}

SearchResult nahoda_search(Run& run, const DataSet& data, int variables) {
  ExhaustiveOptions options;
  options.test = ReportTest{false, 0.0};
  options.style = BlockStyle{block_title('r')};
  options.style.v2_in_rows = false;
  return exhaustive_search(run, data, variables, options);
}

SearchResult nahoda(Run& run, const DataSet& data, int variables) {
  SearchResult refused;
  refused.status = -1;
  if (!model_size_usable(run.out, data.n, variables)) return refused;
  DataSet noise = data;
  randomize_descriptors(run, noise);
  SearchResult result = nahoda_search(run, noise, variables);
  if (result.status != 0) return result;
  if (!is_yes(ask_key(
          run,
          "\n\nDo you want to print out the randomized input ?\n[Yes = y][No = n][Defaul = n]\n\nYour choice: "))) {
    return result;
  }
  const int saved = save_data_set(run, noise, SaveNaming::refuse_long_name);
  if (saved != 0) result.status = saved == save_failed ? search_failed : -1;
  return result;
}

}  // namespace velkor
