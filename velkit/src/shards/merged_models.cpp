#include "shards/merged_models.h"

#include <cstdio>
#include <memory>

#include "common/memory_stream.h"
#include "models_file.h"

namespace velkit {

namespace {

bool same_parameters(const velkor::Parameters& a, const velkor::Parameters& b) {
  return a.algorithm == b.algorithm && a.max == b.max && a.use == b.use && a.remove == b.remove &&
         a.min == b.min && a.start_no == b.start_no;
}

// The models file beside the shard's report, when it is there and belongs to that report and
// its sidecar: one model per block, each with the block's r-squared to the bit.
std::optional<velkor::ModelsFile> shard_models(const ShardReport& shard, std::string& note) {
  const std::string path = velkor::models_file_name(shard.path);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "r"), std::fclose);
  if (!in) {
    note = "'" + shard.path + "' has no models file beside it (a shard of an older velkor)";
    return std::nullopt;
  }
  std::string error;
  std::optional<velkor::ModelsFile> models = velkor::read_models_file(in.get(), error);
  if (!models) {
    note = "'" + path + "' can not be used: " + error;
    return std::nullopt;
  }
  bool fits = models->report_bytes == shard.text.size() &&
              models->report_fingerprint ==
                  velkor::fnv1a(shard.text.data(), shard.text.size(), velkor::fnv1a_start) &&
              models->models.size() == shard.sidecar.blocks.size();
  for (std::size_t b = 0; fits && b < models->models.size(); ++b)
    fits = models->models[b].r2 == shard.sidecar.blocks[b].r2;
  if (!fits) {
    note = "'" + path + "' does not belong to '" + shard.path + "'";
    return std::nullopt;
  }
  return models;
}

}  // namespace

ShardModels read_shard_models(const ShardReport& shard) {
  ShardModels read;
  read.models = shard_models(shard, read.note);
  return read;
}

std::optional<std::string> merged_models_text(const std::vector<ShardReport>& shards,
                                              const std::vector<KeptBlock>& kept,
                                              const std::string& merged, std::string& note) {
  std::vector<velkor::ModelsFile> of_shards;
  for (const ShardReport& shard : shards) {
    std::optional<velkor::ModelsFile> models;
    if (shard.models) {
      models = shard.models->models;
      if (!models) note = shard.models->note;
    } else {
      models = shard_models(shard, note);
    }
    if (!models) return std::nullopt;
    if (!of_shards.empty() &&
        (models->data_fingerprint != of_shards.front().data_fingerprint ||
         !same_parameters(models->parameters, of_shards.front().parameters))) {
      note = "the models files of '" + shard.path + "' and '" + shards.front().path +
             "' come from different data or parameters";
      return std::nullopt;
    }
    of_shards.push_back(std::move(*models));
  }
  velkor::ModelsFile file;
  file.report_bytes = merged.size();
  file.report_fingerprint = velkor::fnv1a(merged.data(), merged.size(), velkor::fnv1a_start);
  file.data_fingerprint = of_shards.front().data_fingerprint;
  file.parameters = of_shards.front().parameters;
  file.answers = of_shards.front().answers;
  for (const KeptBlock& block : kept)
    file.models.push_back(of_shards[block.shard].models[block.block]);
  MemoryStream text;
  if (text.stream() == nullptr || !velkor::write_models_file(text.stream(), file)) {
    note = "the models file can not be put together in memory";
    return std::nullopt;
  }
  return text.text();
}

}  // namespace velkit
