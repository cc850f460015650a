#include "driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "batch_run.h"
#include "checked_file.h"
#include "column_conditioning.h"
#include "console.h"
#include "dataset.h"
#include "delebad.h"
#include "failure_line.h"
#include "file_identity.h"
#include "heavy_batch.h"
#include "inter_r.h"
#include "model_size.h"
#include "models_file.h"
#include "report_name.h"
#include "run.h"
#include "save_dialogue.h"
#include "scanner.h"
#include "strategies.h"
#include "strategies/heavy.h"

namespace velkor {

namespace {

constexpr int kFailure = 1;
// A usage error: the command line names no data set, or the environment asks for something
// the run cannot do.
constexpr int kUsage = 2;

// An error message has been printed; the run ends with a non-zero status.
struct RunFailed {};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The settings of a dialogue run, from its answers.
struct RunSettings {
  int use = 0;
  char letter = 'f';
  double max = -1.0;
  double min = -1.0;
  int remove = -1;
};

// --------------------------------------------------------------------------------------------
// Dialogue questions

int ask_count(Run& run, const char* question, const char* counted, const std::string& data_file) {
  std::fprintf(run.out, "%s", question);
  for (;;) {
    std::optional<int> value = run.console.read_int_or_end();
    if (value) return *value;
    std::fprintf(run.out,
                 "Enter the number (i.e. one integer) of %s you have in the '%s' - file !!!\n",
                 counted, data_file.c_str());
    std::fprintf(run.out, "%s", question);
    run.console.discard_pending_input();
  }
}

void ask_letter(Run& run, RunSettings& settings) {
  const int typed = ask_key(
      run,
      "\nEnter the type of descriptor selection\nDefault type = 'f'\n\nforward selection       (f)\nor backward  selection  (b)\nor certain regression   (c)\nor chance regression    (n)\nor random regression    (r)\nor genetic regression   (g)\nor 'HEAVY ALGORITHM'    (h): ");
  if (typed == EOF || !known_strategy(static_cast<char>(typed))) {
    settings.letter = 'f';
    std::fprintf(run.out, "\nDefault algorithm .....\n");
    settings.max = 0.8;
    return;
  }
  settings.letter = static_cast<char>(typed);
  const char letter = settings.letter;
  if (letter == 's' || letter == 'h' || letter == 'n' || letter == 'g') {
    std::fprintf(run.out, "\nEnter max. intercorrelation coefficient: ");
    run.console.discard_pending_input();
    std::optional<double> value = run.console.read_number();
    settings.max = value ? *value : -1.0;
    if (!value || settings.max == -1.0) {
      std::fprintf(run.out, "\nDefault max. intercorrelation coeff = 0.8\n");
      settings.max = 0.8;
    }
    run.console.discard_pending_input();
  }
}

void ask_model_size(Run& run, RunSettings& settings) {
  run.console.discard_pending_input();
  std::fprintf(run.out, "\nHow many descriptors are to be in the QSAR model: ");
  run.console.discard_pending_input();
  settings.use = read_model_size(run, write_how_many);
}

void ask_adjustment(Run& run, DataSet& data) {
  const int typed = ask_key(
      run,
      "\nDo you want to adjust \nthe X - matrix ?\n\n[Centring = c][Minimax = m][Defaulft = nothing]\n\nYour choice: ");
  if (typed == 'c' || typed == 'C') {
    centring(run.out, data);
  } else if (typed == 'm' || typed == 'M') {
    minimax(run.out, data);
  } else {
    std::fprintf(run.out, "\n\nNo adjusting ... \n");
  }
}

void ask_removal(Run& run, RunSettings& settings) {
  const int typed = ask_key(
      run,
      "\nDo you want to remove higly\nintercorrelateted descriptors ?\n\n[YES = y][NO = n][Defaulft = n]\n\nYour choice: ");
  if (is_yes(typed)) {
    settings.remove = 1;
    std::fprintf(run.out, "\nEnter min. intercorrelation coefficient\nfor removing descriptors: ");
    run.console.discard_pending_input();
    std::optional<double> value = run.console.read_number();
    settings.min = value ? *value : -1.0;
    if (!value || settings.min == -1.0) {
      std::fprintf(run.out, "\nDefault min. intercorrelation coeff for deleting = 0.8\n");
      settings.min = 0.8;
      run.dotted_line();
    }
    run.console.discard_pending_input();
  } else {
    settings.remove = 0;
    std::fprintf(run.out, "\nNo removing ");
    run.dotted_line();
  }
}

void ask_inter_r(Run& run, const DataSet& data) {
  const int typed = ask_key(
      run,
      "\nDo you want to compute\nthe inter descriptor r-squared ?\n\n[YES = y][NO = n][Defaulft = n]\n\nYour choice: ");
  if (is_yes(typed)) {
    std::fprintf(run.out, "Computing inter r2\n");
    inter_r(run, data);
  }
}

// --------------------------------------------------------------------------------------------
// Batch report file

// The report file is tested before the report is sent to it, and it may never be the data set
// file, which opening it for writing would empty. A refusal is told on standard output. Every
// write to the report is checked.
std::unique_ptr<CheckedFile> open_report(const std::string& data_file,
                                         const std::string& report_file) {
  if (same_file(data_file, report_file)) {
    std::printf("The report file '%s' is the data set file itself; name another report file.\n",
                report_file.c_str());
    throw RunFailed{};
  }
  auto report = std::make_unique<CheckedFile>(report_file, false);
  if (!report->stream()) {
    std::printf("Can not open the output file !!!\n");
    throw RunFailed{};
  }
  std::fflush(stdout);
  return report;
}

// Closes the report and tells the console how the run ended when it ended on an error: a
// report that could not be written, or, in a batch run, the first line of the message that
// ended it. Returns the exit status.
int end_run(CheckedFile* report, int status) {
  if (!report) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout)) return status;
    std::fprintf(stderr, "velkor: can not write to standard output: %s\n",
                 !flushed && errno != 0 ? std::strerror(errno) : "a write has failed");
    return kFailure;
  }
  std::fflush(report->stream());
  const std::string tail = report->tail();
  if (!report->close()) {
    std::fprintf(stderr, "velkor: can not write the report '%s': %s\n", report->path().c_str(),
                 report->reason().c_str());
    return kFailure;
  }
  if (status != 0) {
    std::fprintf(stderr, "velkor: %s; the report is in %s\n", message_first_line(tail).c_str(),
                 report->path().c_str());
  }
  return status;
}

// --------------------------------------------------------------------------------------------
// The run

// How a batch run's heavy search is split and where it shows its progress, from the
// environment: VELKOR_SHARD=i/N runs shard i of N, VELKOR_RANGE=B-E the combinations ranked
// B ... E - 1, VELKOR_PROGRESS_FD names a descriptor for the plain progress lines of a parent
// program, and VELKOR_CONTROL_FD one from which that parent may ask the part to leave the end
// of its range to another process (range_control.h).
struct BatchEnvironment {
  std::optional<ShardRun> shard;
  ProgressTargets progress;
};

// True when the descriptor is open for writing and is none of the run's own files: progress
// lines written into the data set or the report would corrupt it.
bool usable_progress_fd(int fd, const std::string& data_file, const std::string& report_file) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY) return false;
  struct stat feed {};
  if (fstat(fd, &feed) != 0) return false;
  for (const std::string& name : {data_file, report_file}) {
    struct stat file {};
    if (!name.empty() && stat(name.c_str(), &file) == 0 && file.st_dev == feed.st_dev &&
        file.st_ino == feed.st_ino) {
      return false;
    }
  }
  return true;
}

// Reads the environment; false after a message when it asks for something unusable.
bool read_batch_environment(Mode mode, const std::string& data_file, const std::string& report_file,
                            BatchEnvironment& env) {
  const char* shard_text = std::getenv("VELKOR_SHARD");
  const char* range_text = std::getenv("VELKOR_RANGE");
  if (shard_text && range_text) {
    std::printf("VELKOR_SHARD and VELKOR_RANGE are both set; a run searches one part.\n");
    return false;
  }
  if (shard_text) {
    const std::optional<ShardPosition> position = parse_shard_position(shard_text);
    if (!position) {
      std::printf("VELKOR_SHARD must read i/N, shard i of N with 1 <= i <= N, not '%s'.\n",
                  shard_text);
      return false;
    }
    env.shard.emplace();
    env.shard->position = *position;
  }
  if (range_text) {
    const std::optional<RankRange> range = parse_rank_range(range_text);
    if (!range) {
      std::printf(
          "VELKOR_RANGE must read B-E, the combinations ranked B to E - 1 (counted from 0, "
          "B <= E), not '%s'.\n",
          range_text);
      return false;
    }
    env.shard.emplace();
    env.shard->asked = *range;
  }
  if (env.shard && mode != Mode::batch) {
    std::printf("%s splits only a batch run (velkor -f); the dialogue runs whole.\n",
                shard_text ? "VELKOR_SHARD" : "VELKOR_RANGE");
    return false;
  }
  if (const char* text = std::getenv("VELKOR_PROGRESS_FD")) {
    char* end = nullptr;
    const long fd = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || fd < 3 || fd > 1000000) {
      std::printf("VELKOR_PROGRESS_FD must name an open descriptor above 2, not '%s'.\n", text);
      return false;
    }
    // Checked now, before the report opens: a descriptor that is not open yet could become the
    // report's own.
    if (!usable_progress_fd(static_cast<int>(fd), data_file, report_file)) {
      std::printf(
          "VELKOR_PROGRESS_FD must name a descriptor open for writing that is not the data set "
          "or the report, not '%s'.\n",
          text);
      return false;
    }
    env.progress.feed_fd = static_cast<int>(fd);
  }
  if (const char* text = std::getenv("VELKOR_CONTROL_FD")) {
    char* end = nullptr;
    const long fd = std::strtol(text, &end, 10);
    const int flags = *text != '\0' && *end == '\0' && fd > 2 && fd <= 1000000
                          ? fcntl(static_cast<int>(fd), F_GETFL)
                          : -1;
    if (flags == -1 || (flags & O_ACCMODE) == O_WRONLY) {
      std::printf("VELKOR_CONTROL_FD must name a descriptor above 2 open for reading, not '%s'.\n",
                  text);
      return false;
    }
    if (!env.shard || env.progress.feed_fd < 0) {
      std::printf(
          "VELKOR_CONTROL_FD serves only a part of the search (VELKOR_SHARD or VELKOR_RANGE) "
          "with VELKOR_PROGRESS_FD, where its answers go.\n");
      return false;
    }
    env.shard->control_fd = static_cast<int>(fd);
  }
  // A run that reports to a parent program through the descriptor leaves the terminal to it.
  if (mode == Mode::batch && env.progress.feed_fd < 0 && isatty(STDERR_FILENO))
    env.progress.terminal = stderr;
  return true;
}

// The dialogue's stages after the data set is read, each after its questions; the batch run
// has the same stages without the questions (run_batch).
SearchResult run_dialogue_stages(Run& run, DataSet& data) {
  RunSettings settings;
  SearchResult cut_short;
  cut_short.status = stages_failed;
  ask_letter(run, settings);
  ask_model_size(run, settings);
  if (!check_model_size(run, settings.use, data.m, data.n)) return cut_short;
  ask_adjustment(run, data);
  if (remove_zero_descriptors(run.out, data) != 0) return cut_short;
  std::fprintf(run.out, "\n\nRemaining number of descriptors: %i\n", data.n);
  run.check_report();
  if (settings.letter != 'c') ask_removal(run, settings);
  if (settings.remove == 1 && delebad(run, data, settings.min) != 0) return cut_short;
  if (!recheck_model_size(run, settings.use, data.m, data.n)) return cut_short;
  ask_inter_r(run, data);
  run.check_report();
  SearchResult outcome = run_strategy(run, data, settings.letter, settings.use, settings.max);
  if (run_cut_short(outcome.status)) return outcome;
  std::fprintf(run.out, "\n\nComputations ended normally ...\n");
  return outcome;
}

// Opens a batch run's report and reads the parameter block into `params`: 0 to go on, else
// the run's exit status.
int start_batch_report(Run& run, Scanner& in, const std::string& data_file,
                       const std::string& report_file, std::unique_ptr<CheckedFile>& report,
                       const BatchEnvironment& env, Parameters& params) {
  report = open_report(data_file, report_file);
  run.out = report->stream();
  run.report_file = report_file;
  if (!read_parameter_block(in, data_file.c_str(), run.out, params)) return kFailure;
  if (env.shard && params.algorithm != 'h') {
    std::fprintf(run.out,
                 "%s splits only the heavy algorithm ('h'); this run's algorithm is '%c'.\n",
                 env.shard->position ? "VELKOR_SHARD" : "VELKOR_RANGE", params.algorithm);
    return kUsage;
  }
  // A sidecar or models file left by an earlier run must not pass for this run's.
  if (env.shard) std::remove(sidecar_name(report_file).c_str());
  std::remove(models_file_name(report_file).c_str());
  return 0;
}

// The reported models as exact values beside the finished report: 0, or kFailure with the
// reason on standard error.
int write_models_file(Run& run, const std::string& report_file, std::uint64_t data_fingerprint,
                      const Parameters& params, const SearchResult& outcome) {
  run.check_report();
  std::fflush(run.out);
  std::string why;
  if (!put_models_file(report_file, data_fingerprint, params, outcome, why)) {
    std::fprintf(stderr, "velkor: can not write the models file '%s': %s\n",
                 models_file_name(report_file).c_str(), why.c_str());
    return kFailure;
  }
  return 0;
}

// `report` receives the batch report file, so that it is closed after the closing lines.
int run_on_file(Run& run, const std::string& data_file, const std::string& report_file,
                std::unique_ptr<CheckedFile>& report, BatchEnvironment& env) {
  Parameters params;  // a batch run's block; the dialogue asks for the counts
  if (!run.batch()) {
    params.no_compounds =
        ask_count(run, "\nNumber of compounds: ", "chemical compounds", data_file);
    params.no_descriptors = ask_count(run, "\nNumber of descriptors: ", "descriptors", data_file);
  }
  File data_stream(std::fopen(data_file.c_str(), "r"));
  if (!data_stream) {
    std::fprintf(run.out, "Can not open the file !!!\n");
    return kFailure;
  }
  Scanner in(data_stream.get());
  in.read_in_blocks();
  in.skip_byte_order_mark();
  if (run.batch()) {
    if (const int status = start_batch_report(run, in, data_file, report_file, report, env, params);
        status != 0)
      return status;
  }
  DataSet data;
  std::uint64_t data_fingerprint = 0;  // data_set_fingerprint of the data as read
  if (!read_data_section(in, data_file.c_str(), run.out, run.batch() ? nullptr : &run.console,
                         params.no_compounds, params.no_descriptors, data, &data_fingerprint)) {
    return kFailure;
  }
  data_stream.reset();
  run.check_report();

  const SearchResult outcome =
      run.batch() ? run_batch(run, data, params,
                              BatchOptions{env.shard ? &*env.shard : nullptr, env.progress})
                  : run_dialogue_stages(run, data);
  if (run_cut_short(outcome.status)) return kFailure;
  if (outcome.status == 0 && env.shard && !finish_shard(run, *env.shard, report_file)) {
    return kFailure;
  }
  if (outcome.status != 0) return kFailure;
  // The run's models as exact values beside its report; a shard's become those of the merged
  // report's blocks.
  if (run.batch()) return write_models_file(run, report_file, data_fingerprint, params, outcome);
  return 0;
}

}  // namespace

int run_velkor(int argc, char** argv) {
  if (argc < 2) {
    std::printf("Enter a filename (e.g. velkor file.txt). \n");
    return kUsage;
  }
  std::string first = argv[1];
  if (first == "help") {
    std::printf("Here is the help ....\n");
    return 0;
  }
  std::string data_file = first;
  std::string report_file;
  Mode mode = Mode::dialogue;
  if (first == "-f") {
    mode = Mode::batch;
    if (argc < 3) {
      std::printf("Can not open the file !!!\n");
      return kFailure;
    }
    data_file = argv[2];
    report_file = argc > 3 ? argv[3] : derived_report_name(data_file);
  }
  BatchEnvironment env;
  if (!read_batch_environment(mode, data_file, report_file, env)) return kUsage;
  Console console;
  Run run(stdout, console, mode);
  // The questions a strategy asks in a batch run go into the report; whoever types the answers
  // sees them on the terminal as well.
  if (mode == Mode::batch && isatty(STDIN_FILENO) == 1) run.prompts = stderr;
  std::unique_ptr<CheckedFile> report;
  int status = kFailure;
  try {
    status = run_on_file(run, data_file, report_file, report, env);
  } catch (const RunFailed&) {
    status = kFailure;
  } catch (const ReportLost&) {
    status = kFailure;  // end_run names the file and the reason
  } catch (const InputEnded&) {
    std::fprintf(run.out,
                 "\n\nStandard input has ended before the answer could be read; the run ends.\n");
    status = kFailure;
  }
  return end_run(report.get(), status);
}

}  // namespace velkor
