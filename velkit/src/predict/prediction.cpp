#include "predict/prediction.h"

#include <algorithm>
#include <cmath>

#include "validate/model_design.h"

namespace velkit {

namespace {

// A number with `digits` significant digits.
std::string number(double value, int digits = 3) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

PredictionHistogram empty_histogram(const PredictionModel& model) {
  double low = model.training_observed.empty() ? 0.0 : model.training_observed.front();
  double high = low;
  for (const std::vector<double>* values : {&model.training_observed, &model.training_fitted})
    for (double value : *values) {
      low = std::min(low, value);
      high = std::max(high, value);
    }
  const double margin = high > low ? 0.25 * (high - low) : 1.0;
  PredictionHistogram histogram;
  histogram.low = low - margin;
  histogram.high = high + margin;
  histogram.counts.assign(kHistogramBins, 0);
  return histogram;
}

void count(PredictionHistogram& histogram, double value) {
  if (value < histogram.low) {
    ++histogram.below;
  } else if (value > histogram.high) {
    ++histogram.above;
  } else {
    const double width = (histogram.high - histogram.low) / kHistogramBins;
    const auto bin = static_cast<std::size_t>((value - histogram.low) / width);
    ++histogram.counts[std::min(bin, histogram.counts.size() - 1)];
  }
}

}  // namespace

CompoundPrediction predict_compound(const PredictionModel& model, const std::vector<double>& x) {
  const int k = model.k;
  CompoundPrediction result;
  // The same design row and sum as validate's predictions, so both give the same digits.
  std::vector<double> row(static_cast<std::size_t>(k) + 1, 1.0);
  std::vector<double> coefficients(static_cast<std::size_t>(k) + 1, model.constant);
  for (int j = 0; j < k; ++j) {
    row[j + 1] = x[j];
    coefficients[j + 1] = model.descriptors[j].coefficient;
  }
  result.predicted = predictions(row, k + 1, coefficients)[0];
  result.leverage = leverage(model.leverage, x.data());
  const double half_width = model.t_975 * model.s * std::sqrt(1.0 + result.leverage);
  result.lower = result.predicted - half_width;
  result.upper = result.predicted + half_width;
  result.beyond_leverage = result.leverage > model.warning_leverage;
  std::vector<double> z(static_cast<std::size_t>(k));
  for (int j = 0; j < k; ++j) {
    const ModelDescriptor& d = model.descriptors[j];
    z[j] = (x[j] - d.mean) / d.sd;
    if (x[j] > d.maximum) result.outside_range.push_back({j, x[j], x[j] - d.maximum});
    if (x[j] < d.minimum) result.outside_range.push_back({j, x[j], x[j] - d.minimum});
  }
  result.distance = neighbour_distance(model, z.data());
  result.beyond_distance = result.distance > model.distance_threshold;
  return result;
}

std::string domain_reasons(const PredictionModel& model, const CompoundPrediction& prediction) {
  std::string reasons;
  const auto add = [&reasons](const std::string& reason) {
    reasons += (reasons.empty() ? "" : "; ") + reason;
  };
  if (prediction.beyond_leverage)
    add("leverage " + number(prediction.leverage) + " > h* " + number(model.warning_leverage));
  for (const RangeExcess& excess : prediction.outside_range) {
    const ModelDescriptor& d = model.descriptors[excess.descriptor];
    add(d.name + " " + number(excess.value, 6) +
        (excess.by > 0 ? " above the training maximum " + number(d.maximum, 6) + " by "
                       : " below the training minimum " + number(d.minimum, 6) + " by ") +
        number(std::fabs(excess.by), 3));
  }
  if (prediction.beyond_distance)
    add("distance " + number(prediction.distance) + " > " + number(model.distance_threshold));
  return reasons;
}

std::optional<PredictionSummary> predict_compounds(
    const PredictionModel& model, CompoundSource& source,
    const std::function<void(const CompoundRow&, const CompoundPrediction*)>& each,
    std::string& error) {
  PredictionSummary summary;
  summary.source = source.description();
  summary.place = source.place();
  summary.histogram = empty_histogram(model);
  CompoundRow row;
  while (source.next(row)) {
    ++summary.read;
    if (row.problem.empty())
      for (double value : row.descriptors)
        if (!std::isfinite(value)) row.problem = "a descriptor value is not finite";
    if (!row.problem.empty()) {
      ++summary.unpredictable;
      if (summary.unpredictable_listed.size() < kListedUnpredictable)
        summary.unpredictable_listed.push_back({row.id, row.line, row.problem});
      each(row, nullptr);
      continue;
    }
    const CompoundPrediction prediction = predict_compound(model, row.descriptors);
    each(row, &prediction);
    if (summary.predicted++ == 0) summary.lowest = summary.highest = prediction.predicted;
    summary.lowest = std::min(summary.lowest, prediction.predicted);
    summary.highest = std::max(summary.highest, prediction.predicted);
    count(summary.histogram, prediction.predicted);
    summary.inside += prediction.inside();
    summary.beyond_leverage += prediction.beyond_leverage;
    summary.outside_range += !prediction.outside_range.empty();
    summary.beyond_distance += prediction.beyond_distance;
    std::vector<PredictedCompound>& shown =
        prediction.inside() ? summary.shown_inside : summary.shown_outside;
    if (shown.size() < kShownPerVerdict)
      shown.push_back({row.id, row.line, prediction, row.observed, row.smiles});
    if (row.observed) {
      summary.observed.push_back(*row.observed);
      summary.predicted_of_observed.push_back(prediction.predicted);
    }
  }
  if (!source.error().empty()) {
    error = source.error();
    return std::nullopt;
  }
  if (!summary.observed.empty())
    summary.external = external_statistics(summary.observed, summary.predicted_of_observed,
                                           model.training_observed);
  return summary;
}

}  // namespace velkit
