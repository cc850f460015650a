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

// The rows of an external test set's statistics: RMSEP, MAE, Q2 F1 ... delta r2m.
void print_external_statistics(std::FILE* out, const ExternalStatistics& statistics);

void print_summary(std::FILE* out, const ValidationResult& result,
                   const ValidationContext& context);

nlohmann::json summary_json(const ValidationResult& result, const ValidationContext& context);

std::string compounds_tsv(const ValidationResult& result);

}  // namespace velkit
