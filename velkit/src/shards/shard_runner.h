// Running the parts of a heavy search as velkor processes on this machine: forked and
// executed, a few at a time with the next one started as one ends, watched through a
// progress pipe each, stopped together when one fails or the user interrupts. When a job is
// free and no shard waits, the running part with the most time left is asked, through its
// control pipe, to leave the later half of its range to a new part (tail balancing), so that
// the last minutes of a search run on every core too.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>

namespace velkit {

struct ShardJob {
  int number = 0;           // 1, 2, ... in the order the parts were made
  std::string part;         // what it searches: "VELKOR_SHARD=i/N" or "VELKOR_RANGE=B-E"
  std::string report;       // the part's report file
  std::string console;      // where its standard output goes (messages before the report)
  std::string errors;       // where its standard error goes (velkor's line on a failed run)
  pid_t pid = -1;           // -1 before it starts and once reaped
  int pid_fd = -1;          // readable once it has ended; -1 without one, and once reaped
  bool ended = false;       // reaped with status 0
  int progress_fd = -1;     // read end of its progress pipe, -1 once at its end
  int control_fd = -1;      // write end of its control pipe, -1 once closed
  int start_fd = -1;        // read end of the pipe that tells a failed start, -1 once read
  int start_errno = 0;      // why velkor could not be started, once it has ended
  std::uint64_t done = 0;   // combinations behind it, from its progress lines
  std::uint64_t total = 0;  // combinations of its range
  std::string pending;      // a progress line not yet complete
  int status = 0;           // its wait status once reaped
  // From its "range B E T" line: its ranks and the combinations of the whole search.
  bool range_known = false;
  std::uint64_t begin = 0, end = 0, combinations = 0;
  bool asked = false;                               // asked to split, not yet answered
  int asked_pieces = 0;                             // into how many pieces
  std::uint64_t asked_least = 0;                    // of at least how many combinations
  std::chrono::steady_clock::time_point kept_at{};  // when it last refused to split
  std::chrono::steady_clock::time_point started, searching;
  // Its recent counts, when they came: its pace of late.
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> counts;
};

// How the parts went: all ended with status 0, one failed (`failed` its number), or the run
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
  int count = 1;          // shards the search starts in
  int at_once = 1;        // parts that run at the same time
  bool balance = true;    // split running parts when a job is free
  int most_parts = 1;     // parts made at most, shards and splits together
};

// Runs shards 1 ... count of the plan, in order, at_once of them at a time: when one ends the
// next starts; then, with `balance`, splits running parts into new ones as jobs become free.
// The parts are appended to `jobs`, numbered in order. `show` is called at most twice a
// second, and once at the end, with the jobs as they stand. `ended`, when given, is called
// with each part that has ended with status 0, as soon as it is reaped (while others may still
// run). SIGINT, SIGTERM and SIGHUP stop every part; so does the failure of one.
ShardOutcome run_shards(const ShardPlan& plan, std::deque<ShardJob>& jobs,
                        const std::function<void(const std::deque<ShardJob>&)>& show,
                        const std::function<void(const ShardJob&)>& ended = {});

// The processors this process may run on.
int usable_cores();

// The velkor program beside the running program, else "velkor" (searched in PATH).
std::string velkor_beside_self();

}  // namespace velkit
