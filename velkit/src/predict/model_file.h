// The model file: everything needed to predict new compounds with a validated model and to judge
// whether they lie in its applicability domain, written as JSON (model.json) so that another
// program can use it too. Reading it back refuses another format version and names any field
// that is missing or of the wrong kind.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/velkor_data_set.h"
#include "validate/applicability_domain.h"
#include "validate/model_validation.h"

namespace velkit {

constexpr int kModelFormatVersion = 1;

struct ModelDescriptor {
  std::string name;         // velkor's name, as in the training set
  std::string source_name;  // as the descriptor table wrote it (the same when unknown)
  double coefficient = 0.0;
  double minimum = 0.0;  // over the training compounds
  double maximum = 0.0;
  double mean = 0.0;  // for the standardised space of the distance check
  double sd = 0.0;    // sample standard deviation (m - 1)
};

// Where the model and its descriptors came from.
struct ModelProvenance {
  std::string report;
  int model_number = 0;
  char strategy = 'f';
  std::string training_set;
  std::string data_set_fingerprint;  // "fnv1a64:" and 16 hex digits of the training file
  std::string velkit_version;
  std::string created;  // UTC, ISO 8601
  // How the descriptors were computed; unknown (null) for a calculator's table.
  std::optional<std::string> calculator;
  std::optional<std::string> rdkit_version;
  std::optional<std::string> standardising;
  // The source table's name of each descriptor by velkor's name, where import recorded one.
  std::map<std::string, std::string> source_names;
};

struct PredictionModel {
  std::string activity;
  std::vector<ModelDescriptor> descriptors;  // in model order
  double constant = 0.0;
  int m = 0;  // training compounds
  int k = 0;  // descriptors
  double s = 0.0;
  double r2 = 0.0;
  double q2 = 0.0;     // leave-one-out
  double t_975 = 0.0;  // t(0.975, m - k - 1), the factor of the 95% prediction interval
  LeverageFactor leverage;
  std::vector<double> cross_product_inverse;  // (X'X)^-1, p x p row-major
  double warning_leverage = 0.0;              // h* = 3 (k + 1) / m
  int neighbours = 5;                         // the k of the k-nearest-neighbour distance
  double distance_threshold = 0.0;
  std::vector<double> training_standardised;  // m x k row-major
  std::vector<std::string> training_ids;
  std::vector<double> training_observed;
  std::vector<double> training_fitted;
  std::vector<double> training_leverage;
  ModelProvenance provenance;
};

// The 95th percentile (linear between order statistics) of the training compounds' mean
// distances to their nearest training neighbours, self left out.
constexpr double kDistancePercentile = 0.95;
constexpr int kNeighbours = 5;

// The model of a validation, with the training set it was fitted on; nullopt, with `error` saying
// why, when the model's descriptors are linearly dependent there.
std::optional<PredictionModel> model_from_validation(const ValidationResult& result,
                                                     const DataSet& train,
                                                     const std::string& activity,
                                                     const ModelProvenance& provenance,
                                                     std::string& error);

// The mean Euclidean distance from the standardised point z (k values) to its `neighbours`
// nearest training compounds; `skip` is a training row to leave out (-1: none).
double neighbour_distance(const PredictionModel& model, const double* z, int skip = -1);

nlohmann::json model_json(const PredictionModel& model);
// `source` names the file in messages. nullopt when the file is another format version or a
// field is missing or of the wrong kind, with `error` naming it.
std::optional<PredictionModel> model_from_json(const nlohmann::json& file,
                                               const std::string& source, std::string& error);
std::optional<PredictionModel> read_model_file(const std::string& path, std::string& error);

// The provenance of a model fitted from `report` on `training_set`, made now by this velkit.
ModelProvenance provenance_now(const std::string& report, const std::string& training_set);

// FNV-1a of the file's bytes as "fnv1a64:0123456789abcdef"; empty when it cannot be read.
std::string file_fingerprint(const std::string& path);
// The current time in UTC, "2026-12-21T17:48:26Z"; to the minute, for a person to read,
// "2026-12-21 17:48 UTC".
std::string utc_now(bool to_the_minute = false);
const char* velkit_version();

}  // namespace velkit
