// Predictions of new compounds with a model file: the predicted activity, its 95% prediction
// interval, the leverage and the three checks of the applicability domain (leverage, descriptor
// range, distance to the nearest training compounds). Nothing here prints.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "predict/compound_source.h"
#include "predict/model_file.h"
#include "validate/validation_statistics.h"

namespace velkit {

// A model descriptor outside its training range: `by` above the maximum (positive) or below the
// minimum (negative).
struct RangeExcess {
  int descriptor = 0;  // in model order
  double value = 0.0;
  double by = 0.0;
};

struct CompoundPrediction {
  double predicted = 0.0;
  double lower = 0.0;  // the 95% prediction interval
  double upper = 0.0;
  double leverage = 0.0;
  double distance = 0.0;         // mean distance to the nearest training compounds, standardised
  bool beyond_leverage = false;  // h > h*
  bool beyond_distance = false;  // distance > the model's threshold
  std::vector<RangeExcess> outside_range;
  bool inside() const { return !beyond_leverage && !beyond_distance && outside_range.empty(); }
};

// The prediction of one compound from its descriptor values in model order (all finite).
CompoundPrediction predict_compound(const PredictionModel& model, const std::vector<double>& x);

// Why a compound is outside the domain, for people: "h 0.81 > h* 0.60; MR above the training
// range by 3.2 (max 120); distance 3.10 > 2.05"; empty inside.
std::string domain_reasons(const PredictionModel& model, const CompoundPrediction& prediction);

struct PredictedCompound {
  std::string id;
  std::size_t line = 0;
  CompoundPrediction prediction;
  std::optional<double> observed;
  std::string smiles;  // the structure, when known (the page draws it)
};

struct UnpredictableCompound {
  std::string id;
  std::size_t line = 0;
  std::string reason;
};

// Counts of the predictions over fixed bins: the training range of the activity (observed and
// fitted) widened by a quarter of its width on each side, and the predictions below and above.
struct PredictionHistogram {
  double low = 0.0;
  double high = 0.0;
  std::vector<std::size_t> counts;
  std::size_t below = 0;
  std::size_t above = 0;
};

struct PredictionSummary {
  std::string source;  // the source's description
  const char* place = "line";
  std::size_t read = 0;       // compounds in the table
  std::size_t predicted = 0;  // compounds predicted
  std::size_t inside = 0;
  std::size_t beyond_leverage = 0;
  std::size_t outside_range = 0;
  std::size_t beyond_distance = 0;
  std::size_t unpredictable = 0;
  std::vector<UnpredictableCompound> unpredictable_listed;  // the first kListedUnpredictable
  // The compounds kept for the page: the first kShownPerVerdict outside the domain and the first
  // kShownPerVerdict inside, in table order.
  std::vector<PredictedCompound> shown_outside;
  std::vector<PredictedCompound> shown_inside;
  PredictionHistogram histogram;
  double lowest = 0.0;  // of the predictions
  double highest = 0.0;
  // With observed activities: the compounds that have one, and the external statistics.
  std::vector<double> observed;
  std::vector<double> predicted_of_observed;
  std::optional<ExternalStatistics> external;
};

constexpr std::size_t kListedUnpredictable = 1000;
constexpr std::size_t kShownPerVerdict = 1000;
constexpr int kHistogramBins = 24;

// Predicts every compound of `source`, handing each to `each` in table order (with its prediction,
// or null when it cannot be predicted). The memory used does not grow with the number of
// compounds, but for the observed activities, two numbers a compound. nullopt when the table
// cannot be read on, with the reason in `error`.
std::optional<PredictionSummary> predict_compounds(
    const PredictionModel& model, CompoundSource& source,
    const std::function<void(const CompoundRow&, const CompoundPrediction*)>& each,
    std::string& error);

}  // namespace velkit
