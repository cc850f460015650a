// What velkit validate writes: the summary for people on standard output, summary.json (every
// figure, machine-readable) and compounds.tsv (one line per compound).
#pragma once

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "validate/model_validation.h"

namespace velkit {

// Where the figures came from and how the activity is called, for the texts and the plots.
struct ValidationContext {
  std::string report_path;
  std::string train_path;
  std::string test_path;  // empty without a test set
  std::string ids_path;   // empty without compound ids
  std::string activity = "activity";
  std::string units;  // empty when none were given
  int folds = 5;
  int repeats = 20;
  std::uint64_t seed = 1;
  std::string split;      // how the import split the sets, from the compound list; empty: unknown
  std::string generated;  // when the files were made, "2026-12-21 17:58 UTC"
  std::string version;    // of velkit
  std::string rerun_settings;  // the settings the Y-randomisation reruns used, for people
  nlohmann::json rerun_json;   // the same for summary.json
};

// A figure for people: fixed decimals, or with `decimals` significant digits in the shortest
// form ("%g"); "undefined" for NaN.
std::string figure(double value, int decimals = 4, bool significant = false);

// "activity" or "activity (units)".
std::string activity_label(const ValidationContext& context);

// "activity = 2.7292 + 0.66817 MLOGP - 0.025589 CIC0".
std::string model_equation(const ValidationResult& result, const ValidationContext& context);

// The compound's flags: "outside_domain", "response_outlier", both comma-separated, or "".
std::string compound_flags(const CompoundResult& compound);

// Randomised runs that ended with a model whose leave-one-out Q2 is undefined.
int undefined_q2_count(const YRandomisation& y);

// Why leave-many-out repeats were left out, for people; empty when none was.
std::string leave_many_out_gap(const ValidationResult& result);

// The rows of an external test set's statistics: RMSEP, MAE, Q2 F1 ... delta r2m.
void print_external_statistics(std::FILE* out, const ExternalStatistics& statistics);

void print_summary(std::FILE* out, const ValidationResult& result,
                   const ValidationContext& context);

nlohmann::json summary_json(const ValidationResult& result, const ValidationContext& context);

std::string compounds_tsv(const ValidationResult& result);

}  // namespace velkit
