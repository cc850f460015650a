// velkit merge: the shard reports of a heavy search into the report of the whole run.
#include <cstdio>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "shards/shard_merge.h"

namespace velkit {

void add_merge_command(CLI::App& app, int& exit_status) {
  CLI::App* command = app.add_subcommand(
      "merge",
      "Merge the reports of the shards of a heavy search (velkor -f with VELKOR_SHARD=i/N, or "
      "with VELKOR_RANGE=B-E for ranges that tile the search) into the report of the whole "
      "search, byte for byte as one run writes it");
  auto paths = std::make_shared<std::vector<std::string>>();
  auto output = std::make_shared<std::string>();
  command
      ->add_option("SHARD_REPORT", *paths,
                   "the reports of shards 1 ... N, or of the ranges, in any order")
      ->required();
  command->add_option("-o,--output", *output, "the merged report")->required();
  command->callback([&exit_status, paths, output] {
    std::string problem;
    std::string note;
    if (!merge_shards(*paths, *output, problem, note)) {
      exit_status = command_failure("merge", problem + ".");
      return;
    }
    if (!note.empty()) std::fprintf(stderr, "velkit merge: note: %s.\n", note.c_str());
    exit_status = 0;
  });
}

}  // namespace velkit
