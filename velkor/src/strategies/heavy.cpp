// The exhaustive search and the heavy algorithm's opening dialogue.
#include "strategies/heavy.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "critical_values.h"
#include "strategy_titles.h"

namespace velkor {

namespace {

void print_estimate(std::FILE* out, int n, int variables) {
  const double log_count = comb(n, variables);
  double exponent = 0.0;
  const double fraction = std::modf(log_count, &exponent);
  std::fprintf(out, "It is going to be necessary to compute * %.4lf -e %i * combinations\n",
               std::pow(10.0, fraction), static_cast<int>(exponent));
  std::fprintf(out, "Estimated time for PENTIUM 866 MHz: %.0f minutes.\n",
               std::pow(10.0, log_count) * 3e-06);
}

void print_last_start(std::FILE* out, int start, int n, int variables) {
  std::fprintf(
      out,
      "\nThe combinations can not start at descriptor %i: with %i descriptors taken %i at a time the start must lie in 1 ... %i.\n",
      start, n, variables, n - variables + 1);
}

// The start question. Answers outside 1 ... n give the default 1; a start that would leave too
// few descriptors for one combination is refused and the question asked again; an answer that
// is not a number keeps the start as it was. Every repeat has consumed an answer, so the end of
// input ends the questions.
int ask_start(Run& run, int n, int variables, int start) {
  for (;;) {
    std::fprintf(run.out, "\nFrom which descriptor do you wont the combinations to start ?\n");
    std::fprintf(run.out, "[Defaul = 1]\n\nYour choice: ");
    run.console.discard_pending_input();
    const std::optional<int> answer = run.console.read_int();
    if (!answer) return start;
    if (*answer <= 0 || *answer > n) {
      std::fprintf(run.out, "\nDefault choice ... \n");
      return 1;
    }
    if (start_fits(*answer, n, variables)) return *answer;
    print_last_start(run.out, *answer, n, variables);
  }
}

int opening_dialogue(Run& run, int n, int variables) {
  run.console.discard_pending_input();
  std::fprintf(run.out, "\n\n\nYou have decided to try the heavy algorithm .....\n");
  print_estimate(run.out, n, variables);
  const int start = ask_start(run, n, variables, run.start_no);
  run.console.discard_pending_input();
  std::fprintf(run.out, "\n");
  run.pause();
  run.clear_screen();
  return start;
}

// next_combination over the full sequence 1 ... n, where the value v stands at position v - 1:
// the last element below its highest value n - (k - 1 - i) goes up by one and the elements
// after it follow it consecutively. The same steps without searching the full sequence.
bool next_of_first(int* selected, int k, int n) {
  int i = k - 1;
  while (selected[i] == n - (k - 1 - i)) {
    if (i == 0) return false;
    --i;
  }
  int value = selected[i];
  for (; i < k; ++i) selected[i] = ++value;
  return true;
}

}  // namespace

bool start_fits(int start, int n, int variables) {
  return start >= 1 && start <= n - variables + 1;
}

SearchResult exhaustive_search(Run& run, const DataSet& data, int variables,
                               const ExhaustiveOptions& options) {
  const int n = data.n;
  SearchObserver* const observer = options.observer;
  if (options.count == 0) {
    if (observer) observer->visited(0);
    return SearchResult{};
  }
  const double combinations = options.first.empty()
                                  ? std::pow(10.0, comb(n - options.start + 1, variables))
                                  : static_cast<double>(options.count);
  // The combinations run in lexicographic order: none holds a descriptor below the first one's
  // first (a part of the search needs the screen's tables from there on only).
  const int lowest = options.first.empty() ? options.start - 1 : options.first[0] - 1;
  CandidateTrial trial(run, data, variables, options.test, combinations, lowest);
  if (!trial.ready()) return trial.result();
  trial.watch(observer);
  const std::size_t k = static_cast<std::size_t>(variables);
  for (std::size_t at = 0; at + k <= options.floor_sample.size(); at += k) {
    trial.raise_floor(&options.floor_sample[at]);
  }
  std::vector<int> selected;
  try {
    selected.resize(static_cast<std::size_t>(variables));
  } catch (const std::bad_alloc&) {
    std::fprintf(run.out, "Shortage of memory in the heavy algorithm.\n");
    SearchResult failed = trial.result();
    failed.status = -1;
    return failed;
  }
  for (int i = 0; i < variables; ++i) {
    selected[i] = options.first.empty() ? options.start + i : options.first[i];
  }
  int* last = &selected[static_cast<std::size_t>(variables) - 1];
  std::uint64_t visited = 0;
  std::uint64_t count = options.count;  // lowered when the observer cuts the part short
  const auto report = [&] {
    if (observer) observer->block_begins(visited, trial.best_r2());
    trial.report(options.style, selected.data());
    std::fprintf(run.out, "\n");
    if (observer) observer->block_ends();
    if (options.on_model) options.on_model(selected.data(), trial.best_r2());
  };
  if (variables >= 2 && trial.sweeps_pairs()) {
    // The trial runs the last two descriptors through the pairs above the first k - 2 itself,
    // in chunks that end where the observer hears of the search; next_of_first makes the
    // other steps.
    int* const first = last - 1;
    bool more = true;
    while (more && visited < count) {
      run.check_stop();
      const std::uint64_t before = visited;
      const std::uint64_t chunk_end = std::min(count, (visited / 4096 + 1) * 4096);
      while (visited < chunk_end) {
        std::uint64_t tried = 0;
        const bool found = trial.next_pair_passing(selected.data(), chunk_end - visited, tried);
        visited += tried - 1;  // the candidates before the one selected holds
        if (found) report();
        ++visited;
        if (*last < n) {  // the combination that follows
          ++*last;
        } else if (*first < n - 1) {
          *last = ++*first + 1;
        } else if (!next_of_first(selected.data(), variables, n)) {
          more = false;
          break;
        }
      }
      if (observer && visited / 4096 != before / 4096) count = observer->checkpoint(visited, count);
    }
  } else {
    do {
      run.check_stop();
      const std::uint64_t before = visited;
      // While the last descriptor is below n, next_combination over 1 ... n only raises it by
      // one: the trial runs it up to n (or to the part's end) itself, and next_of_first makes
      // the other steps.
      const std::uint64_t left = count - visited;
      const int end =
          left <= static_cast<std::uint64_t>(n - *last) ? *last + static_cast<int>(left) - 1 : n;
      for (;;) {
        const int from = *last;
        const bool found = trial.next_passing(selected.data(), end);
        visited += static_cast<std::uint64_t>(*last - from);  // the candidates before *last
        if (found) report();
        ++visited;  // the candidate at *last
        if (!found || *last == end) break;
        ++*last;
      }
      if (observer && visited / 4096 != before / 4096) count = observer->checkpoint(visited, count);
    } while (visited < count && next_of_first(selected.data(), variables, n));
  }
  if (observer) observer->visited(visited);
  return trial.finish();
}

SearchResult heavy(Run& run, const DataSet& data, int variables, double max) {
  SearchResult refused;
  refused.status = start_refused;
  if (!model_size_usable(run.out, data.n, variables)) return refused;
  const int start = run.batch() ? run.start_no : opening_dialogue(run, data.n, variables);
  if (!start_fits(start, data.n, variables)) {
    print_last_start(run.out, start, data.n, variables);
    return refused;
  }
  ExhaustiveOptions options;
  options.start = start;
  options.test = ReportTest{true, max};
  return exhaustive_search(run, data, variables, options);
}

}  // namespace velkor
