// The trial of candidate models shared by the searches over models of a fixed number k of
// descriptors (heavy, chance, random and genetic algorithms): the screen first, then the
// engine's fit and the report test, then the report block of a model that passed. Descriptor
// numbers count from 1 (number d is X column d - 1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cross_products.h"
#include "dataset.h"
#include "fit_failures.h"
#include "prefix_pivots.h"
#include "report.h"
#include "run.h"
#include "screen.h"

namespace velkor {

// The status of a search that ended the run on an error after printing its message (a full
// model that cannot be fitted, a save that could not be written): the run ends without its
// closing line.
constexpr int search_failed = -3;

// The answers a search took from its console, and the seed it drew from: what repeats it.
struct SearchAnswers {
  std::vector<int> certain_descriptors;   // certain regression: the numbers typed (1-based)
  std::optional<int> genes_kept;          // genetic algorithm: genes kept
  std::optional<double> mutation_period;  // genetic algorithm: the mutation rate's period
  std::optional<std::uint64_t> seed;      // the seed of a search that draws at random
};

// What a search did.
struct SearchResult {
  int status = 0;            // 0 at the normal end, -1 after a memory shortage, search_failed
  long engine_fits = 0;      // candidates the engine fitted
  long models_reported = 0;  // report blocks printed
  // Candidate fits that failed because their descriptor columns are linearly dependent; the
  // engine's messages are printed for the first FitFailures::kShown of them only.
  long failed_fits = 0;
  // Of those, the fits that the exhaustive search knew to fail from the pivots of the fit
  // alone, without the engine (their messages are not shown).
  long failures_from_pivots = 0;
  // Candidates whose fit may succeed that the exhaustive search refused on their correlation
  // limit alone, without the engine.
  long refused_by_limit = 0;
  // The models of the printed blocks, in the order printed: the last one is the model the
  // search ends with. Their columns are those of the data set the search was given.
  std::vector<ModelSummary> models;
  SearchAnswers answers;
};

// A result with nothing but its status.
inline SearchResult search_status(int status) {
  SearchResult result;
  result.status = status;
  return result;
}

// True when models of `variables` descriptors can be built from n descriptors; otherwise
// prints why not to out and returns false.
bool model_size_usable(std::FILE* out, int n, int variables);

// The report test of a search: a model passes when its fit succeeds, its r2 is strictly above
// the best so far and, with limit_correlation, its highest inter-descriptor correlation is
// strictly below max.
struct ReportTest {
  bool limit_correlation = true;
  double max = 0.8;
};

class CandidateTrial {
 public:
  // How the candidate follows the one tried before it.
  enum class Order {
    any,        // nothing in common is assumed
    next_last,  // the same first k - 1 descriptors, as the exhaustive search runs its last one up
  };

  // Allocates the work arrays and prepares the screen for a search of about `candidates`
  // candidates, none of which holds a descriptor below number lowest + 1. After a memory
  // shortage prints "Shortage of memory in the heavy algorithm.\n"; ready() is then false.
  CandidateTrial(Run& run, const DataSet& data, int k, ReportTest test, double candidates,
                 int lowest = 0);

  bool ready() const { return ready_; }

  // Tells `watcher` (null: nobody) where the held-back failure text of this search is printed.
  void watch(FailureTextObserver* watcher) { watcher_ = watcher; }

  // Tries the candidate `selected` (k descriptor numbers in model order): true when it passes
  // the report test, whose r2 becomes the best so far. The fit stays loaded for report().
  // A failed fit prints its messages to the report where the engine met them, for the first
  // few candidates with dependent columns; later ones are counted only.
  bool passes(const int* selected, Order order = Order::any) {
    // The screen's verdict comes first and decides most candidates: kept inline.
    const bool ruled_out =
        order == Order::next_last
            ? screen_.rules_out_next_last(selected, best_r2_, test_.limit_correlation, test_.max)
            : screen_.rules_out(selected, best_r2_, test_.limit_correlation, test_.max);
    return !ruled_out && engine_passes(selected);
  }

  // For the exhaustive search: runs the last descriptor of `selected` (k descriptor numbers,
  // ascending) from its value up to `end` (at most n) with the first k - 1 fixed, as passes()
  // would try them one after the other, and stops at the first candidate that passes: true,
  // with selected holding it and its fit loaded. False when none up to end passes; selected
  // then holds end. Prints what passes() would print for the candidates it tries.
  bool next_passing(int* selected, int end);

  // True when next_pair_passing can serve the search.
  bool sweeps_pairs() const { return k_ >= 2 && screen_.sweeps_pairs(); }

  // The same with the first k - 2 descriptors fixed and the last two running on in
  // lexicographic order from their values, for at most `budget` candidates (at least 1):
  // true when one passes, selected holding it. `visited` is set to the candidates tried,
  // the one that passed included; when none passes, selected holds the last one tried.
  bool next_pair_passing(int* selected, std::uint64_t budget, std::uint64_t& visited);

  // Fits the candidate silently and, when it passes the report test, makes its r2 the best so
  // far: nothing is printed, counted or told to the screen. For a floor from combinations that
  // an earlier part of the same search tries; call it before the first passes().
  void raise_floor(const int* selected);

  // Loads the candidate's X columns into the design matrix (after its genes were re-ordered).
  void load(const int* selected);

  // Prints the report block of the loaded model with the best r2.
  void report(const BlockStyle& style, const int* selected);

  double best_r2() const { return best_r2_; }
  double* coefficients() { return c_.data(); }
  double* errors() { return errors_.data(); }
  const SearchResult& result() const { return result_; }

  // Ends the search: prints the line about the failed candidate fits whose messages were held
  // back (if any) and returns the result.
  SearchResult finish();

 private:
  // One candidate that the screen's verdict v does not rule out (NaN: it proves nothing); the
  // pivots know its first k - 1 descriptors when tell() has been called. True when it passes.
  bool try_unruled(const int* selected, double v);

  // The engine's fit and the report test of a candidate the screen could not rule out.
  bool engine_passes(const int* selected);

  Run& run_;
  const DataSet& data_;
  int k_;
  ReportTest test_;
  double t_crit_ = 0.0;
  double f_crit_ = 0.0;
  double best_r2_ = 0.0;
  bool ready_ = false;
  SearchResult result_;
  std::vector<double> block_;   // m x k: the candidate's X columns
  std::vector<double> design_;  // m x (k + 1): column 0 all 1.0, then the block
  std::vector<double> c_;       // k + 1 coefficients, constant first
  std::vector<double> errors_;  // k + 1 standard errors
  std::vector<int> columns_;    // k 0-based X columns, for the report and the table
  // X'X and X'y of the whole X matrix, formed once when the search is long enough to pay for
  // it: the engine's fits then take their sums from it, to the same bits.
  CrossProducts products_{};
  bool from_products_ = false;
  std::string failure_;  // messages of a failed fit, printed at once
  FitFailures failures_;
  FailureTextObserver* watcher_ = nullptr;
  CandidateScreen screen_;
  PrefixPivots pivots_;
  std::vector<double> unproven_;  // n NaN verdicts, for pairs the screen proves nothing of
};

}  // namespace velkor
