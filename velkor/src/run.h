// The context of one run of velkor's stages: where the report goes, the console that answers
// the questions, batch or dialogue mode, the heavy algorithm's first descriptor, the random
// generator of the searches and the candidate screen's switch. The driver makes one per run;
// a program that calls the strategies itself makes its own, with any report stream (a file,
// an open_memstream buffer) and a console over standard input or over a script of answers.
// Nothing of a run lives outside it.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "console.h"
#include "random.h"

namespace velkor {

enum class Mode {
  dialogue,  // questions on the console, screen clearing and dotted waiting lines
  batch,     // "-f": no questions except those a strategy must ask, no clearing, no dots
};

// Thrown when a write to the report has failed (a full disk, a lost device), so that a run does
// not go on computing for a report that is being lost; the driver names the file and the reason.
struct ReportLost : std::runtime_error {
  ReportLost() : std::runtime_error("a write to the report has failed") {}
};

// Thrown by a search when its caller has asked it to stop (Run::stop), so that a long search
// can be interrupted from another thread; nothing more of the run is computed.
struct SearchCancelled : std::runtime_error {
  SearchCancelled() : std::runtime_error("the search has been cancelled") {}
};

struct Run {
  Run(std::FILE* report, Console& answers, Mode run_mode)
      : out(report), console(answers), mode(run_mode) {}

  std::FILE* out;    // the report: every line a stage prints goes here
  Console& console;  // the answers and the terminal
  Mode mode;
  int start_no = 1;  // first descriptor (1-based) of the heavy algorithm's combinations
  // The seed of the searches that draw at random; without one each search seeds from
  // VELKOR_SEED or the clock (seed_from_environment).
  std::optional<std::uint64_t> seed;
  Random random;
  bool screening = true;  // the candidate screen; only tests and benchmarks switch it off
  // The report's file name in a batch run, so that no save lands in it; empty otherwise.
  std::string report_file;
  // Where the questions are shown besides the report: the terminal of a batch run whose answers
  // are typed on it. Null when the report itself is what the user sees.
  std::FILE* prompts = nullptr;
  // The fits from cross-products and the leave-one-out Q2 from one fit or from the table of row
  // products; only tests and benchmarks switch them off, to compare with the plain path.
  bool fast_fits = true;

  // Set by another thread to stop the search (a Python caller's Ctrl-C): the searches look at
  // it between candidates, or between rounds of the cheapest ones, and throw SearchCancelled.
  // Null: nobody stops the run.
  const std::atomic<bool>* stop = nullptr;

  bool batch() const { return mode == Mode::batch; }

  // Throws SearchCancelled once the caller has asked the search to stop.
  void check_stop() const {
    if (stop && stop->load(std::memory_order_relaxed)) throw SearchCancelled{};
  }

  // The seed the last search that draws at random started from; empty before one has.
  std::optional<std::uint64_t> drawn_seed;

  // Seeds the generator for a search that draws at random.
  void seed_random() {
    drawn_seed = seed ? *seed : seed_from_environment();
    random.seed(*drawn_seed);
  }

  // Throws ReportLost once a write to the report has failed.
  void check_report() const {
    if (std::ferror(out)) throw ReportLost{};
  }

  // Prints a question (or a line that belongs to it) to the report and, in a batch run answered
  // on a terminal, on that terminal too.
  [[gnu::format(printf, 2, 3)]] void ask(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    if (prompts) {
      std::va_list again;
      va_copy(again, args);
      std::vfprintf(prompts, format, again);
      va_end(again);
      std::fflush(prompts);
    }
    std::vfprintf(out, format, args);
    va_end(args);
  }

  // The terminal operations on the report stream.
  void pause() { console.pause(out); }
  void clear_screen() { Console::clear_screen(out); }
  void dotted_line(long passes = 200000) { console.dotted_line(out, passes); }
};

}  // namespace velkor
