// The subcommands of velkit. Each one registers its options on the application and, when it is
// the one chosen, runs and stores its exit status (0 success, 1 a run that ended on an error).
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace velkit {

// Ends a run on an error: "velkit COMMAND: MESSAGE" on standard error, and `status` to exit with.
inline int command_failure(const char* command, const std::string& message, int status = 1) {
  std::fprintf(stderr, "velkit %s: %s\n", command, message.c_str());
  return status;
}

// Runs a subcommand's work and returns its status. The library's failures come back as values,
// which the command turns into its failure line; what the command throws for them, or what the
// standard library throws (no memory, a file system error), ends the run with the subcommand's
// failure line too, after whatever the run printed before it.
template <class Work>
int run_or_fail(const char* command, Work&& work) {
  try {
    return work();
  } catch (const std::exception& error) {
    std::fflush(stdout);
    return command_failure(command, error.what());
  }
}

// A whole number from `least` to `most`; its message shows the bounds as people write them
// (CLI11's PositiveNumber shows the largest double in full).
inline CLI::Range count_range(int least, int most = 1000000000) { return CLI::Range(least, most); }

// A number from 0 to 1; "nan" and other text are refused.
inline CLI::Validator fraction_range() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0' || !(value >= 0.0 && value <= 1.0))
          return "'" + text + "' is not a number from 0 to 1";
        return {};
      },
      "from 0 to 1");
}

// velkit import: a calculator's descriptor table into a velkor data set, with a train/test split.
void add_import_command(CLI::App& app, int& exit_status);

// velkit validate: external validation, applicability domain, Y-randomisation, plots and a page.
void add_validate_command(CLI::App& app, int& exit_status);

// velkit model: the model file of a velkor model, for velkit predict.
void add_model_command(CLI::App& app, int& exit_status);

// velkit predict: a model file applied to new compounds, with their applicability domain.
void add_predict_command(CLI::App& app, int& exit_status);

// velkit merge: the shard reports of a heavy search into the report of the whole run.
void add_merge_command(CLI::App& app, int& exit_status);

// velkit heavy: the heavy search in shards on this machine's cores, merged.
void add_heavy_command(CLI::App& app, int& exit_status);

// velkit descriptors: a descriptor table from a series of Gaussian optimisation logs.
void add_descriptors_command(CLI::App& app, int& exit_status);

}  // namespace velkit
