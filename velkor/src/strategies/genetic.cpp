#include "strategies/genetic.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "critical_values.h"
#include "random.h"
#include "strategy_titles.h"

namespace velkor {

namespace {

void draw_slots(Random& random, int* selected, int first, int variables, int n) {
  for (int i = first; i < variables; ++i) selected[i] = random.descriptor(n);
}

// Draws slots first ... variables - 1 anew, then the later slot of a repeated pair until none
// is left.
void draw_genes(Random& random, int* selected, int first, int variables, int n) {
  draw_slots(random, selected, first, variables, n);
  redraw_repeats(random, selected, variables, n, Redraw::later);
}

// Neighbouring genes swap, with their coefficients and errors, while the later one has the
// strictly larger |t|; a NaN |t| loses every comparison, so it never causes a swap, and the
// passes end because each swap removes one inversion among the comparable values.
void order_by_significance(int* selected, double* c, double* errors, int variables) {
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int j = 0; j + 1 < variables; ++j) {
      const double t_here = std::fabs(c[j + 1] / errors[j + 1]);
      const double t_next = std::fabs(c[j + 2] / errors[j + 2]);
      if (t_next > t_here) {
        std::swap(selected[j], selected[j + 1]);
        std::swap(c[j + 1], c[j + 2]);
        std::swap(errors[j + 1], errors[j + 2]);
        swapped = true;
      }
    }
  }
}

// "How many genes to keep ?": a negative answer is asked again; an answer that is not a number
// keeps the default. Every repeat has consumed an answer, so the end of input ends it.
int ask_keep(Run& run, int variables) {
  int keep = variables;
  for (;;) {
    run.ask("\nHow many genes to keep ?\n\nYour choice: ");
    run.console.discard_pending_input();
    const std::optional<int> answer = run.console.read_int();
    if (!answer) return keep;
    if (*answer >= 0) return *answer;
    run.ask("\nThe number of genes to keep can not be negative.\n");
  }
}

double ask_mutation(Run& run) {
  run.ask("\nWhat mutation rate ?\n\nYour choice: ");
  run.console.discard_pending_input();
  return run.console.read_number().value_or(1000000.0);
}

}  // namespace

SearchResult genetic_run(Run& run, const DataSet& data, int variables, double max, int keep,
                         double mutation) {
  const int n = data.n;
  if (!model_size_usable(run.out, n, variables)) return search_status(-1);
  const double combinations = std::pow(10.0, comb(n, variables));
  CandidateTrial trial(run, data, variables, ReportTest{true, max}, combinations);
  if (!trial.ready()) return trial.result();
  std::vector<int> selected(static_cast<std::size_t>(variables));
  BlockStyle style{block_title('g')};
  style.exponent = true;
  run.seed_random();
  draw_slots(run.random, selected.data(), 0, variables, n);
  bool mutate = false;
  double count = 0.0;
  do {
    run.check_stop();
    count = count + 1;
    if (std::fmod(count, mutation) == 0.0) {
      mutate = true;
      std::fprintf(run.out, "\nMutation ...");
    }
    draw_genes(run.random, selected.data(), mutate ? 0 : keep, variables, n);
    if (trial.passes(selected.data())) {
      mutate = false;
      order_by_significance(selected.data(), trial.coefficients(), trial.errors(), variables);
      trial.load(selected.data());
      trial.report(style, selected.data());
      std::fprintf(run.out, "\nCounter: %.0lf\n", count);
    }
  } while (count <= combinations);
  return trial.finish();
}

SearchResult genetic(Run& run, const DataSet& data, int variables, double max) {
  const int keep = ask_keep(run, variables);
  const double mutation = ask_mutation(run);
  SearchResult result = genetic_run(run, data, variables, max, keep, mutation);
  result.answers.genes_kept = keep;
  result.answers.mutation_period = mutation;
  return result;
}

}  // namespace velkor
