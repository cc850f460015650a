// Running the shards of a heavy search as velkor processes on this machine: started with
// posix_spawn, a few at a time with the next one started as one ends, watched through a
// progress pipe each, stopped together when one fails or the user interrupts.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velkit {

struct ShardJob {
  int index = 0;            // 1 ... count
  std::string report;       // the shard's report file
  std::string console;      // where its standard output goes (messages before the report)
  std::string errors;       // where its standard error goes (velkor's line on a failed run)
  pid_t pid = -1;           // -1 before it starts and once reaped
  bool ended = false;       // reaped with status 0
  int progress_fd = -1;     // read end of its progress pipe, -1 once at its end
  std::uint64_t done = 0;   // combinations behind it, from its progress lines
  std::uint64_t total = 0;  // combinations of its range
  std::string pending;      // a progress line not yet complete
  int status = 0;           // its wait status once reaped
};

// How the shards went: all ended with status 0, one failed (`failed` its index), or the run
// was interrupted (by the signal `signal`).
struct ShardOutcome {
  bool ok = false;
  int failed = 0;
  int signal = 0;
  std::string message;  // what failed, for the user
};

struct ShardPlan {
  std::string velkor;     // the program
  std::string data_file;  // as given, so that every shard's report names it the same way
  std::string folder;     // where the shard reports go
  int count = 1;          // shards of the search
  int at_once = 1;        // shards that run at the same time
};

// Runs shards 1 ... count of the plan, in order, at_once of them at a time: when one ends the
// next starts. `show` is called at most twice a second, and once at the end, with the jobs as
// they stand. SIGINT, SIGTERM and SIGHUP stop every shard; so does the failure of one.
ShardOutcome run_shards(const ShardPlan& plan, std::vector<ShardJob>& jobs,
                        const std::function<void(const std::vector<ShardJob>&)>& show);

// The processors this process may run on.
int usable_cores();

// The velkor program beside the running program, else "velkor" (searched in PATH).
std::string velkor_beside_self();

}  // namespace velkit
