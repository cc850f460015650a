// Heavy algorithm: every combination of k descriptors in lexicographic order from a first
// descriptor; each model that beats the best so far is reported, so the last report is the
// best. Also the exhaustive search itself, which the random algorithm shares.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "candidate.h"
#include "dataset.h"
#include "report.h"
#include "run.h"
#include "strategy_titles.h"

namespace velkor {

// The status heavy returns when the run's start_no would make the first combination run past
// the last descriptor (after printing why); the driver ends such a run with a failure status.
constexpr int start_refused = -2;

// True when the combinations of `variables` descriptors out of n can start at descriptor
// `start`, that is 1 <= start <= n - variables + 1.
bool start_fits(int start, int n, int variables);

// What the exhaustive search tells whoever watches it (a shard's sidecar, the progress line).
// Counts are of the combinations visited so far in this search. It also hears where the search
// prints its held-back failure text (FailureTextObserver).
class SearchObserver : public FailureTextObserver {
 public:
  virtual ~SearchObserver() = default;
  // Before a model's report block is printed: the combinations visited before its own.
  virtual void block_begins(std::uint64_t visited, double r2) = 0;
  // After the block and the empty line that follows it.
  virtual void block_ends() = 0;
  // Once at the end (and, unless checkpoint is replaced, every few thousand combinations).
  virtual void visited(std::uint64_t count) = 0;
  // Every few thousand combinations, with `count` of them visited and `end` to visit in all:
  // returns the combinations to visit in all, `end` or fewer when the part is to stop early,
  // but never fewer than `count`.
  virtual std::uint64_t checkpoint(std::uint64_t count, std::uint64_t end) {
    visited(count);
    return end;
  }
};

struct ExhaustiveOptions {
  int start = 1;    // the first combination is start, start + 1, ...; it must fit (start_fits)
  ReportTest test;  // the report test of every combination
  BlockStyle style{block_title('h')};
  // Called after the block of each model that beats the best so far, with its k descriptor
  // numbers (1-based, ascending) and its r2.
  std::function<void(const int* selected, double r2)> on_model;
  // A part of the search: `count` combinations from the combination `first` on, in the order
  // of the whole search from start (fewer when the observer's checkpoint says so). Empty: the
  // whole search.
  std::vector<int> first;
  std::uint64_t count = UINT64_MAX;
  // Combinations of the whole search ranked before `first` (k descriptor numbers each, one
  // after the other): the best of them that passes the report test is the part's floor, the
  // best r2 it starts from (see floor_sample in heavy_batch.h).
  std::vector<int> floor_sample;
  SearchObserver* observer = nullptr;
};

// The exhaustive search over all combinations of `variables` descriptors of data (the model
// size must be usable) in lexicographic order from options.start. Each model that passes the
// report test is printed in options.style, followed by an empty line.
SearchResult exhaustive_search(Run& run, const DataSet& data, int variables,
                               const ExhaustiveOptions& options);

// The heavy algorithm with its opening dialogue (estimate, start question) outside batch runs;
// the search starts at run.start_no, or at the answer to the start question. `max` is the
// exclusive limit of a reported model's highest inter-descriptor correlation.
SearchResult heavy(Run& run, const DataSet& data, int variables, double max);

}  // namespace velkor
