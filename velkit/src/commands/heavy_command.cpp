// velkit heavy: the heavy search of a batch data set in shards on this machine's cores, merged
// into the report that one velkor run writes. A shard a core, and whenever a core is free the
// running part with the most time left gives the later half of its range to a new part, so that
// no core waits long for the slowest.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "combination_rank.h"
#include "commands/commands.h"
#include "common/output_file.h"
#include "dataset.h"
#include "models_file.h"
#include "progress.h"
#include "report_name.h"
#include "scanner.h"
#include "shard.h"
#include "shards/shard_merge.h"
#include "shards/shard_runner.h"

namespace velkit {

namespace {

struct HeavyOptions {
  std::string data_file;
  std::string report_file;  // velkor's name for it when empty
  int jobs = 0;             // the usable cores when 0
  int shards = 0;           // kShardsPerJob a job when 0
  std::string velkor;       // beside velkit, else in PATH, when empty
  bool keep_shards = false;
  bool no_split = false;  // no tail balancing
};

// The default split without tail balancing (with it, a shard a job). Shards of one search run at
// uneven speeds, and the slowest decides when the run ends; with up to kShardsPerJob shards a job,
// a job whose shard ends early takes the next one. But every shard starts without a best model, so
// more of its first candidates reach the full fit: a tenth to a fifth of a second of extra work a
// shard on 220 descriptors. A shard therefore gets at least kShardCombinations combinations (about
// a second's work on one core), and there is one shard a job on searches too small for more.
constexpr int kShardsPerJob = 4;
constexpr std::uint64_t kShardCombinations = 25'000'000;
constexpr int kMostShardsPerJob = 256;

int default_shards(int jobs, std::uint64_t combinations, bool balance) {
  if (balance) return jobs;
  const std::uint64_t most = static_cast<std::uint64_t>(kShardsPerJob) * jobs;
  const std::uint64_t wanted = combinations / kShardCombinations;
  if (combinations == 0 || wanted >= most) return static_cast<int>(most);
  return wanted > static_cast<std::uint64_t>(jobs) ? static_cast<int>(wanted) : jobs;
}

// The data set's parameter block, read as velkor -f reads it; nothing after a message when it
// cannot be read or asks for another algorithm, so that the run says so once and starts no
// shard.
std::optional<velkor::Parameters> heavy_parameters(const std::string& data_file) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> data(std::fopen(data_file.c_str(), "r"),
                                                       std::fclose);
  char* echoed = nullptr;
  std::size_t echoed_size = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> echo(open_memstream(&echoed, &echoed_size),
                                                       std::fclose);
  if (!data || !echo) {
    command_failure("heavy", "can not read the data set file '" + data_file + "'.");
    return std::nullopt;
  }
  velkor::Scanner in(data.get());
  in.skip_byte_order_mark();
  velkor::Parameters params;
  const bool read = velkor::read_parameter_block(in, data_file.c_str(), echo.get(), params);
  echo.reset();
  std::string said(echoed ? echoed : "", echoed_size);
  std::free(echoed);
  if (!read) {
    // velkor's message is the last line it wrote.
    while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
    command_failure("heavy", "the data set file '" + data_file +
                                 "' has no parameter block velkor -f can use: " +
                                 said.substr(said.find_last_of('\n') + 1));
    return std::nullopt;
  }
  if (params.algorithm != 'h') {
    command_failure("heavy", std::string("the data set file '") + data_file +
                                 "' asks for the algorithm '" + params.algorithm +
                                 "'; velkit heavy runs only the heavy algorithm ('h').");
    return std::nullopt;
  }
  return params;
}

// The shards to run: as asked, or the default split; never more than the combinations (the
// rest would be empty) nor kMostShardsPerJob a job (more would spend their time starting and
// fill the folder with files). A request that is lowered is said on standard error.
int shard_count(int asked, int jobs, std::uint64_t combinations, bool balance) {
  int count = asked > 0 ? asked : default_shards(jobs, combinations, balance);
  std::string why;
  if (combinations > 0 && combinations < static_cast<std::uint64_t>(count)) {
    count = static_cast<int>(combinations);
    why = "the search has only " + std::to_string(combinations) + " combinations";
  }
  if (count / jobs >= kMostShardsPerJob) {
    count = kMostShardsPerJob * jobs;
    why = "at most " + std::to_string(kMostShardsPerJob) + " shards run for each of the " +
          std::to_string(jobs) + " jobs";
  }
  if (asked > count)
    std::fprintf(stderr, "velkit heavy: %d shards asked for, %d run: %s.\n", asked, count,
                 why.c_str());
  return count;
}

// One line on the terminal: the parts running and done, the combinations behind them all, the
// rate and the time left. The whole search's count comes with the first part that begins its
// search; until then it is estimated from the parts that have said how much they have to do.
class HeavyProgress {
 public:
  explicit HeavyProgress(bool on_terminal)
      : on_(on_terminal), start_(std::chrono::steady_clock::now()) {}

  void show(const std::deque<ShardJob>& jobs) {
    if (!on_) return;
    std::uint64_t done = 0, total = 0, combinations = 0;
    int running = 0, ended = 0, known = 0;
    for (const ShardJob& job : jobs) {
      done += job.done;
      total += job.total;
      if (job.pid > 0) ++running;
      if (job.ended) ++ended;
      if (job.total > 0 || job.ended) ++known;
      if (job.range_known) combinations = job.combinations;
    }
    const int shards = static_cast<int>(jobs.size());
    if (combinations > 0) {
      total = combinations;
    } else if (known > 0 && known < shards) {
      total = static_cast<std::uint64_t>(static_cast<double>(total) / known * shards);
    }
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    // The time left from the combinations done in the last few seconds: when fewer parts are
    // left than cores, the rate falls, and the estimate with it.
    samples_.push_back({now, done});
    while (samples_.size() > 2 &&
           std::chrono::duration<double>(now - samples_[1].time).count() >= kRecentSeconds)
      samples_.pop_front();
    const double span = std::chrono::duration<double>(now - samples_.front().time).count();
    const double recent =
        span >= 1.0 ? static_cast<double>(done - samples_.front().done) / span : rate;
    char left[32] = "?";
    if ((known > 0 || combinations > 0) && recent > 0 && total >= done) {
      velkor::format_duration(static_cast<double>(total - done) / recent, left, sizeof left);
    }
    std::fprintf(stderr,
                 "\r\033[Kheavy search: %i of %i shards done, %i running, %" PRIu64 " of %" PRIu64
                 " combinations (%.1f%%), %.3g models/s, %s left",
                 ended, shards, running, done, total,
                 total > 0 ? 100.0 * static_cast<double>(done) / static_cast<double>(total) : 0.0,
                 rate, left);
    std::fflush(stderr);
    shown_ = true;
  }

  void erase() {
    if (!shown_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    shown_ = false;
  }

  // On the terminal, in place of the progress line: how many combinations the parts searched,
  // and in how many parts.
  void finish(const std::deque<ShardJob>& jobs, int shards) {
    erase();
    if (!on_) return;
    std::uint64_t done = 0;
    for (const ShardJob& job : jobs) done += job.done;
    char spent[32];
    velkor::format_duration(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(), spent,
        sizeof spent);
    const int split = static_cast<int>(jobs.size()) - shards;
    char parts[96] = "";
    if (split > 0)
      std::snprintf(parts, sizeof parts, " and %d parts split off them as jobs became free", split);
    std::fprintf(stderr, "velkit heavy: %" PRIu64 " combinations searched in %d shards%s, %s.\n",
                 done, shards, parts, spent);
    std::fflush(stderr);
  }

 private:
  static constexpr double kRecentSeconds = 10.0;
  struct Sample {
    std::chrono::steady_clock::time_point time;
    std::uint64_t done;
  };
  std::deque<Sample> samples_;
  bool on_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
};

// A fresh folder beside the report for the shard reports; empty after a message on failure.
std::string make_shard_folder(const std::string& report_file) {
  std::string pattern = report_file + ".shards-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    command_failure("heavy", "can not make a folder for the shards beside '" + report_file + "'.");
    return "";
  }
  return pattern;
}

int run_heavy(HeavyOptions options) {
  if (options.report_file.empty()) {
    options.report_file = velkor::derived_report_name(options.data_file);
  }
  if (std::string problem; !check_input_file(options.data_file, "the data set file", problem))
    return command_failure("heavy", problem + ".");
  RunFiles files;
  files.add_input(options.data_file, "the data set file");
  files.add_output(options.report_file);
  if (std::string problem; !files.check(problem)) return command_failure("heavy", problem + ".");
  ShardPlan plan;
  plan.velkor = options.velkor.empty() ? velkor_beside_self() : options.velkor;
  plan.data_file = options.data_file;
  plan.at_once = options.jobs > 0 ? options.jobs : usable_cores();
  const std::optional<velkor::Parameters> params = heavy_parameters(options.data_file);
  if (!params) return 1;
  // The combinations the search can have at most, C(descriptors - start + 1, k) (removing
  // descriptors only makes them fewer); 0 when too many to count.
  const std::uint64_t combinations =
      velkor::binomial_count(params->no_descriptors - params->start_no + 1, params->use)
          .value_or(0);
  plan.balance = !options.no_split;
  plan.count = shard_count(options.shards, plan.at_once, combinations, plan.balance);
  plan.most_parts = std::max(plan.count, kMostShardsPerJob * plan.at_once);
  plan.folder = make_shard_folder(options.report_file);
  if (plan.folder.empty()) return 1;
  std::deque<ShardJob> jobs;
  HeavyProgress progress(isatty(STDERR_FILENO) != 0);
  // Each part's report is read as the part ends, while the others still search: the merge
  // after the last has only that one's left to read. Its files, which are removed with the
  // folder unless kept, are removed then too, so that little is left to remove at the end.
  std::vector<ReadAhead> read;
  const bool keep = options.keep_shards;
  const ShardOutcome outcome = run_shards(
      plan, jobs, [&progress](const std::deque<ShardJob>& j) { progress.show(j); },
      [&read, keep](const ShardJob& job) {
        read.push_back(read_ahead(job.report));
        if (keep) return;
        for (const std::string& file :
             {job.report, velkor::sidecar_name(job.report), velkor::models_file_name(job.report),
              job.console, job.errors})
          std::remove(file.c_str());
      });
  if (outcome.ok)
    progress.finish(jobs, plan.count);
  else
    progress.erase();
  std::vector<std::string> reports;
  for (const ShardJob& job : jobs) reports.push_back(job.report);
  int status = 0;
  if (!outcome.ok) {
    status =
        command_failure("heavy", outcome.message + ".", outcome.signal ? 128 + outcome.signal : 1);
  } else {
    std::string problem;
    std::string note;
    if (!merge_shards(reports, options.report_file, problem, note, &read))
      status = command_failure("heavy", problem + ".");
    else if (!note.empty())
      std::fprintf(stderr, "velkit heavy: note: %s.\n", note.c_str());
  }
  if (!options.keep_shards || !outcome.ok) {
    std::error_code ignored;
    std::filesystem::remove_all(plan.folder, ignored);
  } else {
    std::fprintf(stderr, "velkit heavy: the shard reports are kept in '%s'.\n",
                 plan.folder.c_str());
  }
  return status;
}

}  // namespace

void add_heavy_command(CLI::App& app, int& exit_status) {
  CLI::App* command = app.add_subcommand(
      "heavy",
      "Run the heavy search of a batch data set (velkor -f, algorithm h) as parallel velkor "
      "shards on this machine and merge their reports into the report of one run");
  auto options = std::make_shared<HeavyOptions>();
  command->add_option("DATA", options->data_file, "the data set file with its parameter block")
      ->required();
  command->add_option("REPORT", options->report_file,
                      "the report file (default: as velkor names it, data.txt gives data.vkr)");
  command
      ->add_option("-j,--jobs", options->jobs,
                   "shards run at once, one per core (default: the cores this process may use)")
      ->check(CLI::Range(1, 1024));
  command
      ->add_option("-s,--shards", options->shards,
                   "shards the search starts in, started in turn as running ones end "
                   "(default: one per job, or with --no-split up to 4 per job, fewer on small "
                   "searches; never more than the combinations)")
      ->check(CLI::Range(1, 100000));
  command->add_option("--velkor", options->velkor,
                      "the velkor program (default: the one beside velkit, else velkor in PATH)");
  command->add_flag("--keep-shards", options->keep_shards,
                    "keep the shard reports and their sidecars after the merge");
  command->add_flag("--no-split", options->no_split,
                    "never split a running shard when a job is free (the last shards may then "
                    "run on fewer cores than --jobs)");
  command->callback([&exit_status, options] { exit_status = run_heavy(*options); });
}

}  // namespace velkit
