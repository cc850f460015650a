// Genetic algorithm: one chromosome of `variables` genes (descriptor numbers). Each generation
// keeps the first `keep` genes and draws the others anew; an accepted model is reported and its
// genes re-ordered by |t|, so the genes kept are the most significant ones. At the mutation
// period every gene is drawn anew until a better model turns up.
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "candidate.h"
#include "console.h"
#include "critical_values.h"
#include "random.h"
#include "screen.h"
#include "searches.h"
#include "strategies.h"

namespace velkor {

namespace {

const char* const kGeneticTitle = "\n\t\t\tG E N E T I C    A L G O R I T H M\n\n\n";

void draw_slots(int* selected, int first, int variables, int n) {
  for (int i = first; i < variables; ++i) selected[i] = random_descriptor(n);
}

// Draws slots first ... variables - 1 anew, then the later slot of a repeated pair until none
// is left.
void draw_genes(int* selected, int first, int variables, int n) {
  draw_slots(selected, first, variables, n);
  redraw_repeats(selected, variables, n, Redraw::later);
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
int ask_keep(int variables) {
  int keep = variables;
  for (;;) {
    std::printf("\nHow many genes to keep ?\n\nYour choice: ");
    discard_pending_input();
    const std::optional<int> answer = read_int();
    if (!answer) return keep;
    if (*answer >= 0) return *answer;
    std::printf("\nThe number of genes to keep can not be negative.\n");
  }
}

double ask_mutation() {
  std::printf("\nWhat mutation rate ?\n\nYour choice: ");
  discard_pending_input();
  return read_number().value_or(1000000.0);
}

}  // namespace

int genetic_run(const NameList& name, const double* x, const double* y, int m, int n, int variables,
                double max, int keep, double mutation) {
  if (!model_size_usable(n, variables)) return -1;
  const double combinations = std::pow(10.0, comb(n, variables));
  const double ttest = tcrit(m - variables - 1, 0.95);
  const double ftest = fcrit(variables, m - variables - 1, 0.95);
  CandidateWork work;
  if (!allocate_work(work, m, variables)) return -1;
  std::vector<int>& selected = work.selected;
  BlockStyle style{kGeneticTitle};
  style.exponent = true;
  CandidateScreen screen;
  screen.prepare(x, y, m, n, variables, combinations);
  seed_random();
  draw_slots(selected.data(), 0, variables, n);
  bool mutate = false;
  double count = 0.0;
  double kor = 0.0;
  do {
    count = count + 1;
    if (std::fmod(count, mutation) == 0.0) {
      mutate = true;
      std::printf("\nMutation ...");
    }
    draw_genes(selected.data(), mutate ? 0 : keep, variables, n);
    if (screen.rules_out(selected.data(), kor, true, max)) continue;
    load_candidate(work, x, m, n, selected.data(), variables);
    double r2 = 0.0;
    bool fit_ok = false;
    const bool passed = passes_report_test(work, y, m, variables, kor, true, max, r2, fit_ok);
    screen.engine_result(selected.data(), fit_ok);
    if (passed) {
      kor = r2;
      mutate = false;
      order_by_significance(selected.data(), work.c.data(), work.errors.data(), variables);
      load_candidate(work, x, m, n, selected.data(), variables);
      report_candidate(style, name, work, selected.data(), variables, y, m, r2, ttest, ftest);
      std::printf("\nCounter: %.0lf\n", count);
    }
  } while (count <= combinations);
  return 0;
}

int genetic(const NameList& name, const double* x, const double* y, int m, int n, int variables,
            double max) {
  const int keep = ask_keep(variables);
  const double mutation = ask_mutation();
  return genetic_run(name, x, y, m, n, variables, max, keep, mutation);
}

}  // namespace velkor
