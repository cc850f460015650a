// The exact merge of a heavy search run in parts: the reports of shards 1 ... N, or of any
// ranges that tile the search, each with its sidecar, become the report that the same run
// without parts writes, byte for byte.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shard.h"

namespace velkit {

// One shard's report as read from disk, with its sidecar.
struct ShardReport {
  std::string path;
  std::string text;
  velkor::ShardSidecar sidecar;
};

// Reads the report and the sidecar beside it, and checks that they belong together. On
// failure `error` names the file and says what is wrong.
std::optional<ShardReport> load_shard_report(const std::string& path, std::string& error);

// Puts the parts in the order of their ranks and checks that they come from one run (the same
// data, settings, header and closing text) and tile its ranks from 0 to the end, without a gap
// or an overlap. Shards i/N that each hold their whole share must be shards 1 ... N of one N,
// none missing or repeated, and are refused in those words. False with `error` otherwise.
bool order_shard_set(std::vector<ShardReport>& shards, std::string& error);

// The report of the whole run from the ordered shards. A shard's block is kept only when its
// r-squared is strictly above that of every block kept before it, as the whole search decides;
// the messages of failed fits on dependent columns are kept for the first ones of the whole
// search only, and the shards' lines that count them give way to one line with the count of the
// whole search; everything else the search printed is kept in its place.
std::string merge_shard_reports(const std::vector<ShardReport>& shards);

// The whole merge: every shard report with its sidecar at `paths` (any order) into the report
// of the whole run at `output`, written whole or not at all. Empty on success; otherwise what
// went wrong, naming the file.
std::string merge_shards(const std::vector<std::string>& paths, const std::string& output);

// Candidates whose fit failed, over all the shards.
std::uint64_t failed_fits(const std::vector<ShardReport>& shards);

}  // namespace velkit
