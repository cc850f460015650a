// The heavy search of a batch run: the whole search or a part of it (shard VELKOR_SHARD=i/N or
// the ranks VELKOR_RANGE=B-E), with a progress line on a terminal. A part's report is followed
// by a sidecar file that the merge needs to put the parts' reports together into the report of
// the whole search. A part can be told, while it runs, to leave the end of its range to
// another process (velkor's side of velkit heavy's tail balancing, range_control.h).
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "candidate.h"
#include "dataset.h"
#include "run.h"
#include "shard.h"

namespace velkor {

// Where the batch heavy search shows its progress: the terminal (null for none) and the
// descriptor of the plain "done total" lines (-1 for none).
struct ProgressTargets {
  std::FILE* terminal = nullptr;
  int feed_fd = -1;
};

// What a run of a part asks for, and what it records while it runs, until the sidecar is
// written.
struct ShardRun {
  std::optional<ShardPosition> position;  // shard i/N, or
  std::optional<RankRange> asked;         // the ranks asked for
  int control_fd = -1;  // where requests to give away the end of the range come from, or -1
  ShardSidecar sidecar;
};

// Up to `limit` combinations of `variables` descriptor numbers from start ... n, spread evenly
// over the ranks before `before` of the lexicographic order, one after the other.
std::vector<int> floor_sample(std::uint64_t before, int start, int n, int variables, int limit);

// Runs the search over the conditioned data from run.start_no, printing into run.out (the
// report file). With a part only its range of combinations is searched and `shard->sidecar`
// is filled in; a range that runs past the end of the search is refused with a message.
// Returns as heavy does.
SearchResult heavy_batch(Run& run, const DataSet& data, int variables, double max, ShardRun* shard,
                         const ProgressTargets& progress);

// After the closing line: completes the sidecar from the report as written and puts it beside
// the report file. False, after a message in the report, when it cannot be written.
bool finish_shard(Run& run, ShardRun& shard, const std::string& report_file);

}  // namespace velkor
