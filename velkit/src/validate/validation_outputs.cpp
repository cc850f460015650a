/*
 * Turns one finished ValidationResult into a printed summary, a JSON tree and a tab-separated
 * table. The optional members external and randomisation decide which parts appear: the printed
 * text drops a missing section, while the JSON keeps its key with null. Figures for people go
 * through figure, which rounds them and spells out NaN; the JSON and the table take the doubles
 * unrounded. The equation, the flags, the count of undefined Q2 values and the reason for missing
 * repeats each come from one shared function, so that the outputs agree.
 */
#include "validate/validation_outputs.h"

#include <cmath>

#include "strategy_titles.h"

namespace velkit {

namespace {

// Exact figures for the machine-readable files.
std::string exact(double value) {
  // 17 significant digits are enough to read any double back unchanged: 0.1 is written as
  // 0.10000000000000001.
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Labels are padded to 28 characters so that the values line up; the lines below that carry more
// than one value repeat the same width in their own formats.
void print_row(std::FILE* out, const char* label, double value) {
  std::fprintf(out, "  %-28s %s\n", label, figure(value).c_str());
}

void print_training(std::FILE* out, const ValidationResult& result,
                    const ValidationContext& context) {
  std::fprintf(out, "\nTraining set (%d compounds)\n", result.training_count);
  print_row(out, "r2", result.training.r2);
  print_row(out, "r2 adjusted", result.training.r2_adjusted);
  print_row(out, "s (standard error)", result.training.s);
  print_row(out, "F", result.training.f);
  print_row(out, "RMSE", result.training.rmse);
  print_row(out, "MAE", result.training.mae);
  print_row(out, "CCC", result.training.ccc);
  print_row(out, "Q2 leave-one-out", result.q2_loo);
  const LeaveManyOut& lmo = result.leave_many_out;
  // Leave-one-out has one partition, so its repeat count says nothing.
  const std::string label =
      "Q2 " + leave_many_out_label(lmo) +
      (lmo.folds == lmo.compounds ? "" : ", " + std::to_string(lmo.repeats) + " repeats");
  std::fprintf(out, "  %-28s %s (min %s, max %s; seed %llu)\n", label.c_str(),
               figure(lmo.mean_q2).c_str(), figure(lmo.min_q2).c_str(), figure(lmo.max_q2).c_str(),
               static_cast<unsigned long long>(context.seed));
  // An empty text means that no repeat is missing, and then the line is left out.
  const std::string gap = leave_many_out_gap(result);
  if (!gap.empty()) std::fprintf(out, "  (%s)\n", gap.c_str());
}

}  // namespace

// Prints a selection: r0_2, r2m and their reverse forms appear only in test_json. It stands
// outside the unnamed namespace because the header offers it to other callers.
void print_external_statistics(std::FILE* out, const ExternalStatistics& ext) {
  print_row(out, "RMSEP", ext.rmsep);
  print_row(out, "MAE", ext.mae);
  print_row(out, "Q2 F1", ext.q2_f1);
  print_row(out, "Q2 F2", ext.q2_f2);
  print_row(out, "Q2 F3", ext.q2_f3);
  print_row(out, "CCC", ext.ccc);
  print_row(out, "r2 observed vs predicted", ext.r2);
  print_row(out, "r2m (mean)", ext.r2m_mean);
  print_row(out, "delta r2m", ext.delta_r2m);
}

namespace {

// Dereferences external without a test of its own, so it may be called only when the result has
// one; print_summary checks that.
void print_test(std::FILE* out, const ValidationResult& result) {
  std::fprintf(out, "\nTest set (%d compounds)\n", result.test_count);
  print_external_statistics(out, *result.external);
}

// The heading is written in pieces, since the failure count and the undefined count appear only
// when above zero; the closing bracket follows in either case.
void print_randomisation(std::FILE* out, const YRandomisation& y,
                         const ValidationContext& context) {
  std::fprintf(out, "\nY-randomisation (%d runs, seed %llu", y.runs,
               static_cast<unsigned long long>(context.seed));
  if (!y.failures.empty()) std::fprintf(out, "; %zu gave no model", y.failures.size());
  const int undefined = undefined_q2_count(y);
  if (undefined > 0) std::fprintf(out, "; %d with an undefined Q2", undefined);
  std::fprintf(out, ")\n");
  if (!context.rerun_settings.empty())
    std::fprintf(out, "  reruns: %s\n", context.rerun_settings.c_str());
  std::fprintf(out, "  %-28s mean %s, max %s\n", "randomised r2", figure(y.mean_r2).c_str(),
               figure(y.max_r2).c_str());
  // Tells the reader that the Q2 figures rest on fewer runs than the r2 figures. With 23 models, 3
  // of them with a NaN Q2, it reads "(of the 20 runs with a defined Q2)"; failed runs are counted
  // separately, from y.failures.
  const std::string defined_only =
      undefined > 0 ? " (of the " + std::to_string(static_cast<int>(y.models.size()) - undefined) +
                          " runs with a defined Q2)"
                    : "";
  std::fprintf(out, "  %-28s mean %s, max %s%s\n", "randomised Q2", figure(y.mean_q2).c_str(),
               figure(y.max_q2).c_str(), defined_only.c_str());
  print_row(out, "cR2p", y.c_r2p);
  if (!y.failures.empty()) std::fprintf(out, "  first failure: %s\n", y.failures.front().c_str());
}

// Serves the constant as well as the descriptors. t is derived here: a coefficient of 1.5 with an
// error of 0.5 gives 3. A zero error makes t infinite or NaN, which the JSON library writes as
// null.
nlohmann::json term_json(const ModelTerm& term) {
  return {{"name", term.name},
          {"coefficient", term.coefficient},
          {"error", term.error},
          {"t", term.coefficient / term.error},
          {"printed", term.printed}};
}

// An absent path becomes null, so that a reader of the JSON need not treat an empty string as a
// special case.
nlohmann::json path_or_null(const std::string& path) {
  return path.empty() ? nlohmann::json() : nlohmann::json(path);
}

}  // namespace

// NaN is caught first because printf's spelling of it varies between platforms. The argument
// decimals has two meanings: 0.66817 with 4 gives "0.6682" as fixed decimals, and with 6 and
// significant set it gives "0.66817".
std::string figure(double value, int decimals, bool significant) {
  if (std::isnan(value)) return "undefined";
  char text[64];
  if (significant)
    std::snprintf(text, sizeof text, "%.*g", decimals, value);
  else
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

int undefined_q2_count(const YRandomisation& y) {
  int count = 0;
  for (const RandomisedModel& model : y.models) count += std::isnan(model.q2) ? 1 : 0;
  return count;
}

// Works out the reason afterwards from the counts alone, as the result holds no cause for a
// missing repeat. Too few compounds are looked for first; if the sizes suffice, a singular refit
// is named.
std::string leave_many_out_gap(const ValidationResult& result) {
  const LeaveManyOut& lmo = result.leave_many_out;
  if (lmo.repeats_done >= lmo.repeats) return "";
  // p counts the constant along with the k descriptors. With m = 7, k = 4 and 3 folds, the largest
  // fold has (7 + 2) / 3 = 3 compounds, so 4 are kept for 5 coefficients and the first reason
  // applies. The integer division does the rounding up.
  const int m = result.training_count, p = result.k + 1;
  // The first fold is the largest: ceil(m / F) compounds.
  const int kept = m - (m + lmo.folds - 1) / lmo.folds;
  std::string why;
  if (kept <= p)
    why = "a fold leaves " + std::to_string(kept) + " compounds to refit " + std::to_string(p) +
          " coefficients on";
  else
    why =
        "a fold's refit was singular: without that fold's compounds a descriptor of the model "
        "is constant, or the descriptors are dependent";
  // With 20 repeats asked for, 0 done gives the sentence about every repeat, and 17 done gives "3
  // of the 20 repeats are left out".
  if (lmo.repeats_done == 0) return "no repeat gave a Q2: in every one " + why;
  return std::to_string(lmo.repeats - lmo.repeats_done) + " of the " + std::to_string(lmo.repeats) +
         " repeats are left out: in each " + why;
}

std::string activity_label(const ValidationContext& context) {
  return context.units.empty() ? context.activity : context.activity + " (" + context.units + ")";
}

std::string model_equation(const ValidationResult& result, const ValidationContext& context) {
  std::string equation = context.activity + " = " + figure(result.constant.coefficient, 6, true);
  for (const ModelTerm& term : result.terms) {
    const double c = term.coefficient;
    // The sign becomes the operator and fabs removes it from the number, so -0.025589 reads " -
    // 0.025589" and not " + -0.025589". The constant opens the equation and keeps its own sign.
    equation += (c < 0 ? " - " : " + ") + figure(std::fabs(c), 6, true) + " " + term.name;
  }
  return equation;
}

// The comma is added only behind a first flag, so the text never starts with one. It also keeps
// both flags inside a single column of the tab-separated table.
std::string compound_flags(const CompoundResult& compound) {
  std::string flags;
  if (compound.domain.outside_domain) flags = "outside_domain";
  if (compound.domain.response_outlier)
    flags += flags.empty() ? "response_outlier" : ",response_outlier";
  return flags;
}

// Test-set lines depend on result.external, not on test_count, here and in the JSON functions
// alike. The limit of 3 is written out in the domain texts, whereas domain_json takes it from
// kResponseOutlierLimit, so a change of the limit has to reach both.
void print_summary(std::FILE* out, const ValidationResult& result,
                   const ValidationContext& context) {
  std::fprintf(
      out,
      "Model %d of %d in %s: %s, %d descriptors; the refit on %s gives the report's coefficients.\n",
      result.model_number, result.model_count, context.report_path.c_str(),
      velkor::strategy_name(result.strategy), result.k, context.train_path.c_str());
  if (result.numbered_ids)
    std::fprintf(out,
                 "\nNo compound ids (no --ids, no %s beside the training set): the compounds are "
                 "called training-1, training-2, ...%s\n",
                 compound_ids_path_for(context.train_path).c_str(),
                 result.external ? ", test-1, test-2, ..." : "");
  // One blank line sets off the whole group of warnings, not each of them.
  if (!result.repeated.empty()) std::fprintf(out, "\n");
  for (const RepeatedCompound& repeated : result.repeated)
    std::fprintf(out,
                 "Warning: test compound %s repeats training compound %s (every shared "
                 "descriptor and the activity)\n",
                 repeated.test_id.c_str(), repeated.training_id.c_str());
  std::fprintf(out, "\n  %s\n", model_equation(result, context).c_str());
  print_training(out, result, context);
  if (result.external) print_test(out, result);
  std::fprintf(out, "\nApplicability domain (warning leverage h* = 3(k+1)/m = %s)\n",
               figure(result.warning_leverage).c_str());
  std::fprintf(
      out,
      "  training: %d outside the domain (h > h*), %d response outliers (|standardised residual| > 3)\n",
      result.training_outside, result.training_outliers);
  if (result.external)
    std::fprintf(
        out,
        "  test:     %d outside the domain (h > h*), %d response outliers (|standardised residual| > 3)\n",
        result.test_outside, result.test_outliers);
  if (result.randomisation) print_randomisation(out, *result.randomisation, context);
}

namespace {

nlohmann::json model_json(const ValidationResult& result, const ValidationContext& context) {
  // Created as an array so that a model without terms gives [] and not null; the other lists below
  // start the same way.
  nlohmann::json descriptors = nlohmann::json::array();
  for (const ModelTerm& term : result.terms) descriptors.push_back(term_json(term));
  // The strategy letter is wrapped in a string because the JSON library would store a bare char as
  // a number.
  return {{"number", result.model_number},
          {"blocks_in_report", result.model_count},
          {"strategy", std::string(1, result.strategy)},
          {"strategy_name", velkor::strategy_name(result.strategy)},
          {"k", result.k},
          {"equation", model_equation(result, context)},
          {"constant", term_json(result.constant)},
          {"descriptors", descriptors}};
}

nlohmann::json training_json(const ValidationResult& result, const ValidationContext& context) {
  const FitStatistics& fit = result.training;
  const LeaveManyOut& lmo = result.leave_many_out;
  // A NaN among these figures is written as null when the tree is dumped. left_out is null when no
  // repeat is missing and otherwise holds the same sentence as the printed summary.
  return {{"compounds", result.training_count},
          {"r2", fit.r2},
          {"r2_adjusted", fit.r2_adjusted},
          {"s", fit.s},
          {"F", fit.f},
          {"rmse", fit.rmse},
          {"mae", fit.mae},
          {"ccc", fit.ccc},
          {"q2_loo", result.q2_loo},
          {"q2_lmo",
           {{"label", leave_many_out_name(lmo)},
            {"folds", lmo.folds},
            {"repeats", lmo.repeats},
            {"repeats_done", lmo.repeats_done},
            {"seed", context.seed},
            {"left_out", leave_many_out_gap(result).empty()
                             ? nlohmann::json()
                             : nlohmann::json(leave_many_out_gap(result))},
            {"mean", lmo.mean_q2},
            {"min", lmo.min_q2},
            {"max", lmo.max_q2}}}};
}

nlohmann::json domain_json(const ValidationResult& result) {
  // Both branches of the choice for "test" are spelled as json objects, since the conditional
  // operator needs a common type.
  return {{"warning_leverage", result.warning_leverage},
          {"residual_limit", kResponseOutlierLimit},
          {"training",
           {{"outside_domain", result.training_outside},
            {"response_outliers", result.training_outliers}}},
          {"test", result.external ? nlohmann::json{{"outside_domain", result.test_outside},
                                                    {"response_outliers", result.test_outliers}}
                                   : nlohmann::json()}};
}

nlohmann::json test_json(const ValidationResult& result) {
  // nullptr converts to a JSON null, so summary_json can assign the result without asking whether
  // there was a test set.
  if (!result.external) return nullptr;
  const ExternalStatistics& ext = *result.external;
  return {{"compounds", result.test_count},
          {"rmsep", ext.rmsep},
          {"mae", ext.mae},
          {"q2_f1", ext.q2_f1},
          {"q2_f2", ext.q2_f2},
          {"q2_f3", ext.q2_f3},
          {"ccc", ext.ccc},
          {"r2", ext.r2},
          {"r0_2", ext.r0_2},
          {"r0_2_reverse", ext.r0_2_reverse},
          {"r2m", ext.r2m},
          {"r2m_reverse", ext.r2m_reverse},
          {"r2m_mean", ext.r2m_mean},
          {"delta_r2m", ext.delta_r2m}};
}

nlohmann::json randomisation_json(const ValidationResult& result,
                                  const ValidationContext& context) {
  if (!result.randomisation) return nullptr;
  const YRandomisation& y = *result.randomisation;
  // This local list is stored under "models"; the key "runs" holds the number y.runs. A model's
  // descriptors are listed by name, as each rerun may have chosen others.
  nlohmann::json runs = nlohmann::json::array();
  for (const RandomisedModel& model : y.models) {
    runs.push_back({{"r2", model.r2}, {"q2_loo", model.q2}, {"descriptors", model.names}});
  }
  return {{"settings", context.rerun_json},
          {"undefined_q2", undefined_q2_count(y)},
          {"runs", y.runs},
          {"seed", context.seed},
          {"models", runs},
          {"failures", y.failures},
          {"mean_r2", y.mean_r2},
          {"max_r2", y.max_r2},
          {"mean_q2", y.mean_q2},
          {"max_q2", y.max_q2},
          {"c_r2p", y.c_r2p}};
}

}  // namespace

nlohmann::json summary_json(const ValidationResult& result, const ValidationContext& context) {
  nlohmann::json summary = {{"report", context.report_path},
                            {"split", path_or_null(context.split)},
                            {"generated", context.generated},
                            {"velkit_version", context.version},
                            {"training_set", context.train_path},
                            {"test_set", path_or_null(context.test_path)},
                            {"compound_ids", path_or_null(context.ids_path)},
                            {"activity", context.activity},
                            {"units", context.units},
                            {"model", model_json(result, context)},
                            {"training", training_json(result, context)},
                            {"applicability_domain", domain_json(result)}};
  // The keys added from here on need no particular place: the library's default object type sorts
  // its keys by name, so the order of insertion does not show in the file.
  nlohmann::json repeated = nlohmann::json::array();
  for (const RepeatedCompound& r : result.repeated)
    repeated.push_back({{"test", r.test_id}, {"training", r.training_id}});
  summary["repeated_compounds"] = repeated;
  summary["numbered_ids"] = result.numbered_ids;
  summary["test"] = test_json(result);
  summary["y_randomisation"] = randomisation_json(result, context);
  return summary;
}

std::string compounds_tsv(const ValidationResult& result) {
  std::string text =
      "id\tset\tobserved\tpredicted\tresidual\tstandardised_residual\tleverage\tflags\n";
  // Keeps the order of result.compounds, training rows first. A compound without flags still gets
  // the tab before the empty field, so each line has the header's eight columns. NaN is not turned
  // into "undefined" here, because exact leaves it to printf.
  for (const CompoundResult& compound : result.compounds) {
    text += compound.id + "\t" + (compound.test ? "test" : "training") + "\t" +
            exact(compound.observed) + "\t" + exact(compound.predicted) + "\t" +
            exact(compound.residual) + "\t" + exact(compound.domain.standardised_residual) + "\t" +
            exact(compound.domain.leverage) + "\t" + compound_flags(compound) + "\n";
  }
  return text;
}

}  // namespace velkit
