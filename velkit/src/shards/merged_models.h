// The models file of a merged report. Each shard writes the models of its own report's blocks
// beside it (SHARD.vkr.models, exact values, as a whole run does); the merged report's models
// are those of the blocks the merge keeps, in its order, so the merged report gets the models
// file the same run without shards writes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shards/shard_merge.h"

namespace velkit {

// The models file beside the shard's report, when it is there and belongs to that report and
// its sidecar: one model per block, each with the block's r-squared to the bit. Else nullopt,
// with the note saying why.
ShardModels read_shard_models(const ShardReport& shard);

// The text of the models file of `merged`, the report merged from the ordered `shards`, whose
// blocks `kept` it keeps. nullopt, with `note` saying why, when a shard has no models file
// (one of an older velkor) or one that does not belong to its report, its sidecar or the other
// shards' run. A shard's models file is read here unless it was read with the report.
std::optional<std::string> merged_models_text(const std::vector<ShardReport>& shards,
                                              const std::vector<KeptBlock>& kept,
                                              const std::string& merged, std::string& note);

}  // namespace velkit
