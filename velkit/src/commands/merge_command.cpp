// velkit merge: the shard reports of a heavy search into the report of the whole run.
#include <cstdio>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "common/output_file.h"
#include "shards/shard_merge.h"

namespace velkit {

int merge_shards(const std::vector<std::string>& paths, const std::string& output) {
  // Every shard report and its sidecar are inputs; the merged report may be none of them.
  RunFiles files;
  for (const std::string& path : paths) {
    files.add_input(path, "the shard report");
    files.add_input(velkor::sidecar_name(path), "the shard file");
  }
  files.add_output(output);
  if (std::string problem = files.problem(); !problem.empty())
    return command_failure("merge", problem + ".");
  std::vector<ShardReport> shards;
  std::string error;
  for (const std::string& path : paths) {
    std::optional<ShardReport> shard = load_shard_report(path, error);
    if (!shard) return command_failure("merge", error + ".");
    shards.push_back(std::move(*shard));
  }
  if (!order_shard_set(shards, error)) return command_failure("merge", error + ".");
  if (std::string problem = write_whole_file(output, merge_shard_reports(shards)); !problem.empty())
    return command_failure("merge", problem + ".");
  return 0;
}

void add_merge_command(CLI::App& app, int& exit_status) {
  CLI::App* command = app.add_subcommand(
      "merge",
      "Merge the reports of the shards of a heavy search (velkor -f with VELKOR_SHARD=i/N) into "
      "the report of the whole search, byte for byte as one run writes it");
  auto paths = std::make_shared<std::vector<std::string>>();
  auto output = std::make_shared<std::string>();
  command->add_option("SHARD_REPORT", *paths, "the reports of shards 1 ... N, in any order")
      ->required();
  command->add_option("-o,--output", *output, "the merged report")->required();
  command->callback([&exit_status, paths, output] { exit_status = merge_shards(*paths, *output); });
}

}  // namespace velkit
