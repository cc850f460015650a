// The exact merge of a heavy search run in parts: the reports of shards 1 ... N, or of any
// ranges that tile the search, each with its sidecar, become the report that the same run
// without parts writes, byte for byte.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "models_file.h"
#include "shard.h"

namespace velkit {

// A shard's models file, for the models file of the merge: its models, or nullopt with `note`
// saying why it can not be used (merged_models.h).
struct ShardModels {
  std::optional<velkor::ModelsFile> models;
  std::string note;
};

// One shard's report as read from disk, with its sidecar.
struct ShardReport {
  std::string path;
  std::string text;
  velkor::ShardSidecar sidecar;
  std::optional<ShardModels> models;  // its models file when read ahead, else read by the merge
};

// Reads the report and the sidecar beside it, and checks that they belong together. On
// failure `error` names the file and says what is wrong.
std::optional<ShardReport> load_shard_report(const std::string& path, std::string& error);

// Puts the parts in the order of their ranks and checks that they come from one run (the same
// data, settings, header and closing text) and tile its ranks from 0 to the end, without a gap
// or an overlap. Shards i/N that each hold their whole share must be shards 1 ... N of one N,
// none missing or repeated, and are refused in those words. False with `error` otherwise.
bool order_shard_set(std::vector<ShardReport>& shards, std::string& error);

// A block of a shard that the merged report keeps: the shard's place among the ordered shards
// and the block's among its sidecar's blocks.
struct KeptBlock {
  std::size_t shard = 0;
  std::size_t block = 0;
};

// The report of the whole run from the ordered shards. A shard's block is kept only when its
// r-squared is strictly above that of every block kept before it, as the whole search decides;
// the messages of failed fits on dependent columns are kept for the first ones of the whole
// search only, and the shards' lines that count them give way to one line with the count of the
// whole search; everything else the search printed is kept in its place. `kept_blocks`, when
// given, receives the blocks kept, in the merged report's order.
std::string merge_shard_reports(const std::vector<ShardReport>& shards,
                                std::vector<KeptBlock>* kept_blocks = nullptr);

// A shard report read ahead of its merge: the report with its sidecar and models file, or the
// error that loading it gave.
struct ReadAhead {
  std::string path;
  std::optional<ShardReport> report;
  std::string error;
};

// Reads the shard report at `path` as merge_shards reads it. velkit heavy reads each part's
// report as soon as the part has ended, while the others still run, so that the merge after
// the last one has that one's alone left to read.
ReadAhead read_ahead(const std::string& path);

// The whole merge: every shard report with its sidecar at `paths` (any order) into the report
// of the whole run at `output`, written whole or not at all, and beside it the models file of
// the merged report from the shards' own models files (merged_models.h). False with `error`
// naming the file and saying what went wrong. `note` says why no models file was written
// (empty when one was). The reports in `ahead` (read_ahead, of files that have not changed
// since) are taken from there instead of read again: the outcome is the same.
bool merge_shards(const std::vector<std::string>& paths, const std::string& output,
                  std::string& error, std::string& note, std::vector<ReadAhead>* ahead = nullptr);

// Candidates whose fit failed, over all the shards.
std::uint64_t failed_fits(const std::vector<ShardReport>& shards);

}  // namespace velkit
