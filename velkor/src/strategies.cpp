#include "strategies.h"

#include <cstring>

#include "strategies/backward.h"
#include "strategies/certain.h"
#include "strategies/chance.h"
#include "strategies/forward.h"
#include "strategies/genetic.h"
#include "strategies/heavy.h"
#include "strategies/nahoda.h"
#include "strategies/stepfor.h"

namespace velkor {

bool known_strategy(char letter) {
  return letter != '\0' && std::strchr("fbshcrng", letter) != nullptr;
}

namespace {

SearchResult dispatch(Run& run, const DataSet& data, char letter, int variables, double max) {
  switch (letter) {
    case 'b':
      return backward(run, data, variables);
    case 'c':
      return certain(run, data, variables);
    case 'f':
      return forward(run, data, variables);
    case 'g':
      return genetic(run, data, variables, max);
    case 'h':
      return heavy(run, data, variables, max);
    case 'n':
      return chance(run, data, variables, max);
    case 'r':
      return nahoda(run, data, variables);
    default:
      return stepfor(run, data, variables, max);
  }
}

}  // namespace

SearchResult run_strategy(Run& run, const DataSet& data, char letter, int variables, double max) {
  run.drawn_seed.reset();
  SearchResult result = dispatch(run, data, letter, variables, max);
  result.answers.seed = run.drawn_seed;
  return result;
}

SearchResult run_strategy(Run& run, const DataSet& data, const Parameters& params) {
  run.start_no = params.start_no;
  return run_strategy(run, data, params.algorithm, params.use, params.max);
}

}  // namespace velkor
