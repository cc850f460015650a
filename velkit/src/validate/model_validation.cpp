/*
 * Refits a reported model on the training set and, once the refit reproduces the printed
 * coefficients, derives its statistics, domain and optional test set and randomisation results.
 * The report's descriptors are first matched to data columns, and their order then fixes the order
 * of terms, design columns and coefficients alike. The result is filled step by step and later
 * steps read what earlier ones stored, so the sequence matters. A check that fails sets the error
 * text and ends the run without a result.
 */
#include "validate/model_validation.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "names.h"
#include "validate/model_design.h"

namespace velkit {

bool agrees_to_printed(double value, const std::string& printed) {
  char* end = nullptr;
  const double shown = std::strtod(printed.c_str(), &end);
  // No number could be read from the text, so nothing can agree with it.
  if (end == printed.c_str()) return false;
  // A printed NaN is matched only by NaN, and a printed infinity only by an infinity.
  if (!std::isfinite(shown)) return !std::isfinite(value) && std::isnan(shown) == std::isnan(value);
  const std::string::size_type point = printed.find('.');
  const std::string::size_type e = printed.find_first_of("eE");
  // The digits between the point and the exponent, or the end of the text, set the precision; "12"
  // has none, so its unit is 1.
  int decimals = 0;
  if (point != std::string::npos)
    decimals = static_cast<int>((e == std::string::npos ? printed.size() : e) - point - 1);
  const int exponent = e == std::string::npos ? 0 : std::atoi(printed.c_str() + e + 1);
  // For "1.234e-02" there are 3 decimals and the exponent is -2, so the unit is 1e-5 and the
  // tolerance about 5e-6: 0.012344 agrees, 0.012347 does not.
  const double unit = std::pow(10.0, exponent - decimals);
  // A little more than half a unit: the printed text itself is a rounded decimal.
  return std::fabs(value - shown) <= 0.5 * unit * (1.0 + 1e-6) + 1e-12 * std::fabs(value);
}

namespace {

// The report's block `number` (0: the last); null, with `error` saying why, when there is none.
const velkor::ParsedModel* chosen_model(const velkor::ParsedReport& report, int number,
                                        std::string& error) {
  if (report.models.empty()) {
    error = "the report holds no model block";
    return nullptr;
  }
  // The pointer returned leads into the report, so it holds only as long as the report does.
  if (number == 0) return &report.models.back();
  // Blocks are counted from 1, and 0 was handled above, so number - 1 is a valid index after this
  // check.
  if (number < 0 || number > static_cast<int>(report.models.size())) {
    error = "the report holds " + std::to_string(report.models.size()) + " model blocks, not " +
            std::to_string(number);
    return nullptr;
  }
  return &report.models[number - 1];
}

std::optional<std::vector<ModelTerm>> match_terms(const velkor::ParsedModel& model,
                                                  const DataSet& train, const DataSet* test,
                                                  std::string& error) {
  std::vector<ModelTerm> terms;
  for (const velkor::ParsedCoefficient& reported : model.descriptors) {
    ModelTerm term;
    // Terms are added in the report's order, which later pairs term j with coefficient j + 1.
    const std::optional<int> column = velkor::find_reported_descriptor(reported, train);
    if (!column) {
      error = "the model's descriptor '" + reported.name + "' is not in the training set";
      return std::nullopt;
    }
    term.train_column = *column;
    // The name is taken from the training set rather than the report, and the test set is then
    // searched for that same name.
    term.name = velkor::name_at(train.names, *column);
    // The text is kept as printed because its number of digits decides how closely the refit must
    // agree.
    term.printed = reported.value_text;
    if (test != nullptr) {
      const std::optional<int> test_column = column_of(*test, term.name);
      if (!test_column) {
        error = "the model's descriptor '" + term.name + "' is not in the test set";
        return std::nullopt;
      }
      term.test_column = *test_column;
    }
    terms.push_back(term);
  }
  return terms;
}

// The refit must give the printed coefficients: otherwise the report was made from other data.
bool check_refit(const ValidationResult& result, std::string& error) {
  // The first term that disagrees writes the error and stops the check, the constant being tried
  // before the descriptors.
  auto agrees = [&error](const ModelTerm& term) {
    if (agrees_to_printed(term.coefficient, term.printed)) return true;
    char refit[64];
    std::snprintf(refit, sizeof refit, "%.6g", term.coefficient);
    error = "the refit on the training set gives " + std::string(refit) + " for " + term.name +
            ", the report " + term.printed + ": the report does not belong to this training set";
    return false;
  };
  if (!agrees(result.constant)) return false;
  for (const ModelTerm& term : result.terms)
    if (!agrees(term)) return false;
  return true;
}

std::optional<std::vector<std::string>> ids_or_numbers(const std::vector<std::string>* ids,
                                                       int count, const char* prefix,
                                                       const char* set, std::string& error) {
  if (ids != nullptr) {
    // The ids are later indexed by row, so a list of another length is refused rather than cut or
    // padded.
    if (static_cast<int>(ids->size()) != count) {
      error = "the compound ids name " + std::to_string(ids->size()) + " " + set +
              " compounds, the " + set + " set holds " + std::to_string(count);
      return std::nullopt;
    }
    return *ids;
  }
  std::vector<std::string> numbers;
  // Without ids, a set of 3 with the prefix "test-" is named test-1, test-2 and test-3.
  for (int i = 1; i <= count; ++i) numbers.push_back(std::string(prefix) + std::to_string(i));
  return numbers;
}

void add_compounds(ValidationResult& result, const std::vector<std::string>& ids, bool test,
                   const std::vector<double>& observed, const std::vector<double>& predicted,
                   const std::vector<DomainPoint>& domain) {
  // The ids, predictions and domain points are read at the same index as the observed values, so
  // each must be at least as long.
  for (std::size_t i = 0; i < observed.size(); ++i) {
    CompoundResult compound;
    compound.id = ids[i];
    compound.test = test;
    compound.observed = observed[i];
    compound.predicted = predicted[i];
    compound.residual = observed[i] - predicted[i];
    // The two flags are added below as 0 or 1 to the counters of the set the compound belongs to.
    compound.domain = domain[i];
    (test ? result.test_outside : result.training_outside) += compound.domain.outside_domain;
    (test ? result.test_outliers : result.training_outliers) += compound.domain.response_outlier;
    result.compounds.push_back(compound);
  }
}

// The test set's design matrix with the model's columns as the test set orders them.
std::vector<double> test_design(const DataSet& test, const std::vector<ModelTerm>& terms) {
  // A descriptor may stand in training column 4 and test column 1. Following the terms puts it at
  // the same place in both designs, so the training coefficients fit the test rows.
  std::vector<int> columns;
  for (const ModelTerm& term : terms) columns.push_back(term.test_column);
  return design_matrix(test, columns);
}

// Refuses a model that is not fitted on the training set of m compounds.
bool check_model_fits(const velkor::ParsedModel& model, int m, std::string& error) {
  // A wrong compound count is caught before the refit, so the message names this cause and not a
  // coefficient that differs.
  if (model.compounds != m) {
    error = "the report's model is fitted on " + std::to_string(model.compounds) +
            " compounds, the training set holds " + std::to_string(m) +
            ": the report does not belong to this training set";
    return false;
  }
  if (model.strategy == 'r') {
    error = "the random algorithm's models are fitted on random numbers, not on the training set";
    return false;
  }
  return true;
}

// The test set's predictions, external statistics, domain and repeated compounds, from the
// training design matrix and the refitted coefficients.
bool add_test_set(ValidationResult& result, const DataSet& train, const DataSet& test,
                  const CompoundIds* ids, const std::vector<double>& design,
                  const std::vector<double>& coefficients, std::string& error) {
  const int m = train.m;
  const int p = result.k + 1;
  const std::optional<std::vector<std::string>> training_ids =
      ids_or_numbers(ids ? &ids->training : nullptr, m, "training-", "training", error);
  if (!training_ids) return false;
  const std::optional<std::vector<std::string>> test_ids =
      ids_or_numbers(ids ? &ids->test : nullptr, result.test_count, "test-", "test", error);
  if (!test_ids) return false;
  // Both id lists are ready by now, since the search for repeated compounds takes them along with
  // the two data sets.
  std::optional<std::vector<RepeatedCompound>> repeated =
      repeated_compounds(train, test, *training_ids, *test_ids, error);
  if (!repeated) return false;
  result.repeated = std::move(*repeated);
  const std::vector<double> rows = test_design(test, result.terms);
  const std::vector<double> predicted = predictions(rows, p, coefficients);
  result.external = external_statistics(test.y, predicted, train.y);
  std::vector<double> test_residuals(predicted.size());
  for (std::size_t i = 0; i < predicted.size(); ++i) test_residuals[i] = test.y[i] - predicted[i];
  // The leverages can be dereferenced unchecked: whether they exist depends only on the training
  // design, and validate_model has already got them from the same one. The standard error and the
  // warning leverage are those of the training set, so both must be in the result before this
  // call.
  add_compounds(result, *test_ids, true, test.y, predicted,
                domain_points(*leverages(design, m, p, rows), test_residuals, result.training.s,
                              result.warning_leverage));
  return true;
}

// Shared by the two places that can find this out, the engine's fit and the leverage factor.
const char* const kDependent = "the model's descriptors are linearly dependent in the training set";

}  // namespace

std::optional<ValidationResult> validate_model(const velkor::ParsedReport& report,
                                               const DataSet& train, const DataSet* test,
                                               const CompoundIds* ids,
                                               const ValidationSettings& settings,
                                               const RerunProgress& progress, std::string& error) {
  const velkor::ParsedModel* chosen = chosen_model(report, settings.model_number, error);
  if (chosen == nullptr) return std::nullopt;
  const velkor::ParsedModel& model = *chosen;
  ValidationResult result;
  result.strategy = model.strategy;
  result.model_count = static_cast<int>(report.models.size());
  // A setting of 0 is stored as the number it stands for, so with 5 blocks the result says 5.
  result.model_number = settings.model_number == 0 ? result.model_count : settings.model_number;
  result.k = model.k;
  const int m = train.m;
  result.training_count = m;
  result.test_count = test != nullptr ? test->m : 0;
  if (!check_model_fits(model, m, error)) return std::nullopt;
  std::optional<std::vector<ModelTerm>> terms = match_terms(model, train, test, error);
  if (!terms) return std::nullopt;
  result.terms = std::move(*terms);

  std::vector<int> columns;
  for (const ModelTerm& term : result.terms) columns.push_back(term.train_column);
  const int p = model.k + 1;
  // At least one residual degree of freedom must remain: 3 descriptors and the constant make p =
  // 4, so 4 compounds are refused and 5 are enough.
  if (m <= p) {
    error = "a model of " + std::to_string(model.k) + " descriptors needs more than " +
            std::to_string(p) + " training compounds";
    return std::nullopt;
  }
  const std::vector<double> design = design_matrix(train, columns);
  const std::optional<EngineFit> fit = engine_fit(design, train.y, m, p);
  if (!fit) {
    error = kDependent;
    return std::nullopt;
  }
  // The constant belongs to no data column, hence -1 for both.
  result.constant = {
      "constant", -1, -1, fit->coefficients[0], fit->errors[0], model.constant.value_text};
  // Coefficient 0 is the constant, so the descriptors' figures start one place later.
  for (int j = 0; j < model.k; ++j) {
    result.terms[j].coefficient = fit->coefficients[j + 1];
    result.terms[j].error = fit->errors[j + 1];
  }
  // Everything below describes the refitted model, so it must first prove to be the reported one.
  // Checking here also spares the cross-validation when the data do not belong together.
  if (!check_refit(result, error)) return std::nullopt;

  // The fitted values use the refit's full-precision coefficients, not the rounded ones from the
  // report.
  const std::vector<double> fitted = predictions(design, p, fit->coefficients);
  result.training = fit_statistics(train.y, fitted, model.k);
  result.q2_loo = engine_loo_q2(design, train.y, m, p);
  result.leave_many_out = leave_many_out(design, train.y, m, p, settings.folds, settings.repeats,
                                         settings.seed, settings.jobs);

  result.warning_leverage = warning_leverage(model.k, m);
  // The design is passed twice, as the training set and as the rows to measure. This factorisation
  // has a tolerance of its own, so it is checked even though the engine's fit succeeded.
  std::optional<std::vector<double>> training_leverage = leverages(design, m, p, design);
  if (!training_leverage) {
    error = kDependent;
    return std::nullopt;
  }
  std::vector<double> residuals(static_cast<std::size_t>(m));
  for (int i = 0; i < m; ++i) residuals[i] = train.y[i] - fitted[i];
  const std::optional<std::vector<std::string>> training_ids =
      ids_or_numbers(ids ? &ids->training : nullptr, m, "training-", "training", error);
  if (!training_ids) return std::nullopt;
  add_compounds(
      result, *training_ids, false, train.y, fitted,
      domain_points(*training_leverage, residuals, result.training.s, result.warning_leverage));

  result.numbered_ids = ids == nullptr;
  // The test set comes after the training part because it reads the terms, the standard error and
  // the warning leverage from the result.
  if (test != nullptr && !add_test_set(result, train, *test, ids, design, fit->coefficients, error))
    return std::nullopt;

  // The randomisation comes last, so its runs are not started when an earlier check fails. With no
  // runs asked for, the field keeps its initial state.
  if (settings.y_runs > 0)
    result.randomisation = y_randomise(settings.run, train, columns, result.training.r2,
                                       settings.y_runs, settings.seed, progress, settings.jobs);
  return result;
}

}  // namespace velkit
