#include "model_size.h"

#include <cstdio>
#include <optional>

namespace velkor {

const char* const write_how_many =
    "\nWrite how many descriptors do you want to use for the model: ";

int read_model_size(Run& run, const char* again) {
  for (;;) {
    std::optional<int> value = run.console.read_int_or_end();
    if (value) return *value;
    std::fprintf(run.out, "%s", again);
    run.console.discard_pending_input();
  }
}

namespace {

bool refuse_small_model(Run& run, int use) {
  if (use >= 1) return true;
  std::fprintf(run.out, "\nA QSAR model needs at least one descriptor; %i can not be used.\n", use);
  return false;
}

// A fit of k descriptors and the constant needs at least k + 2 compounds: with fewer there is
// no degree of freedom left, and SE, F, the critical values and Q2 have no meaning. Prints why
// a size is refused; true when it is.
bool refused_for_compounds(Run& run, int use, int m) {
  if (use <= m - 2) return false;
  std::fprintf(run.out,
               "\nA model of %i descriptors needs at least %i compounds; the data set has %i.\n",
               use, use + 2, m);
  return true;
}

}  // namespace

bool check_model_size(Run& run, int& use, int m, int n) {
  for (;;) {
    if (use > n) {
      std::fprintf(
          run.out,
          "\nCan not built a model using more descriptors than present in the input file.\n");
    } else if (!refused_for_compounds(run, use, m)) {
      break;
    }
    if (run.batch() || m < 3) return false;
    std::fprintf(run.out, "%s", write_how_many);
    use = read_model_size(run, write_how_many);
    run.console.discard_pending_input();
  }
  return refuse_small_model(run, use);
}

bool recheck_model_size(Run& run, int& use, int m, int n) {
  if (n >= use) return true;
  std::fprintf(run.out, "\n\n\n\nAfter the descriptor deleting only [%i] - descriptors remain.\n",
               n);
  if (run.batch()) return false;
  std::fprintf(run.out, "\nHow many descriptors are to be NOW in the QSAR model: ");
  run.console.discard_pending_input();
  use = read_model_size(run, write_how_many);
  for (;;) {
    if (use > n) {
      std::fprintf(
          run.out,
          "\nCan not built a model using more descriptors than is present in the actual set.\n");
    } else if (!refused_for_compounds(run, use, m)) {
      break;
    }
    std::fprintf(run.out, "%s", write_how_many);
    use = read_model_size(run, write_how_many);
    run.console.discard_pending_input();
  }
  return refuse_small_model(run, use);
}

}  // namespace velkor
