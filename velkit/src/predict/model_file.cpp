#include "predict/model_file.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>

#include "common/descriptor_source.h"
#include "common/output_file.h"
#include "predict/student_t.h"
#include "shard.h"
#include "strategy_titles.h"
#include "validate/model_design.h"

#ifndef VELKIT_VERSION
#define VELKIT_VERSION "unknown"
#endif

namespace velkit {

using nlohmann::json;

const char* velkit_version() { return VELKIT_VERSION; }

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

std::string file_fingerprint(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::uint64_t hash = velkor::fnv1a_start;
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0)
    hash = velkor::fnv1a(block, static_cast<std::size_t>(in.gcount()), hash);
  char text[32];
  std::snprintf(text, sizeof text, "fnv1a64:%016" PRIx64, hash);
  return text;
}

ModelProvenance provenance_now(const std::string& report, const std::string& training_set) {
  ModelProvenance provenance;
  provenance.report = report;
  provenance.training_set = training_set;
  provenance.data_set_fingerprint = file_fingerprint(training_set);
  provenance.velkit_version = velkit_version();
  provenance.created = utc_now();
  if (const std::optional<DescriptorSource> source = read_descriptor_source(training_set)) {
    provenance.calculator = source->calculator;
    provenance.rdkit_version = source->rdkit_version;
    provenance.standardising = source->standardising;
  }
  provenance.source_names = read_source_names(training_set);
  return provenance;
}

double neighbour_distance(const PredictionModel& model, const double* z, int skip) {
  const int k = model.k;
  const int wanted = model.neighbours;
  // The `wanted` smallest squared distances, kept sorted (wanted is small).
  double nearest[64];
  std::vector<double> more;
  double* best = nearest;
  if (wanted > 64) {
    more.resize(static_cast<std::size_t>(wanted));
    best = more.data();
  }
  int found = 0;
  const double* row = model.training_standardised.data();
  for (int i = 0; i < model.m; ++i, row += k) {
    if (i == skip) continue;
    double squared = 0.0;
    for (int j = 0; j < k; ++j) squared += (z[j] - row[j]) * (z[j] - row[j]);
    if (found == wanted && !(squared < best[found - 1])) continue;
    int at = found < wanted ? found++ : found - 1;
    for (; at > 0 && best[at - 1] > squared; --at) best[at] = best[at - 1];
    best[at] = squared;
  }
  double sum = 0.0;
  for (int i = 0; i < found; ++i) sum += std::sqrt(best[i]);
  return found > 0 ? sum / found : std::numeric_limits<double>::quiet_NaN();
}

std::optional<PredictionModel> model_from_validation(const ValidationResult& result,
                                                     const DataSet& train,
                                                     const std::string& activity,
                                                     const ModelProvenance& provenance,
                                                     std::string& error) {
  PredictionModel model;
  model.activity = activity;
  model.m = result.training_count;
  model.k = result.k;
  const int m = model.m;
  const int k = model.k;
  model.constant = result.constant.coefficient;
  std::vector<int> columns;
  for (const ModelTerm& term : result.terms) {
    ModelDescriptor descriptor;
    descriptor.name = term.name;
    const auto source_name = provenance.source_names.find(term.name);
    descriptor.source_name =
        source_name == provenance.source_names.end() ? term.name : source_name->second;
    descriptor.coefficient = term.coefficient;
    const int column = term.train_column;
    columns.push_back(column);
    descriptor.minimum = descriptor.maximum = train.value(0, column);
    double sum = 0.0;
    for (int i = 0; i < m; ++i) {
      const double x = train.value(i, column);
      descriptor.minimum = std::min(descriptor.minimum, x);
      descriptor.maximum = std::max(descriptor.maximum, x);
      sum += x;
    }
    descriptor.mean = sum / m;
    double squares = 0.0;
    for (int i = 0; i < m; ++i)
      squares +=
          (train.value(i, column) - descriptor.mean) * (train.value(i, column) - descriptor.mean);
    descriptor.sd = std::sqrt(squares / (m - 1));
    model.descriptors.push_back(descriptor);
  }
  model.s = result.training.s;
  model.r2 = result.training.r2;
  model.q2 = result.q2_loo;
  model.t_975 = student_t_quantile(0.975, m - k - 1);
  const std::optional<LeverageFactor> factor =
      leverage_factor(design_matrix(train, columns), m, k + 1);
  if (!factor) {
    error = "the model's descriptors are linearly dependent in the training set";
    return std::nullopt;
  }
  model.leverage = *factor;
  model.cross_product_inverse = cross_product_inverse(*factor);
  model.warning_leverage = result.warning_leverage;

  model.neighbours = std::min(kNeighbours, m - 1);
  model.training_standardised.resize(static_cast<std::size_t>(m) * k);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < k; ++j)
      model.training_standardised[i * k + j] =
          (train.value(i, columns[j]) - model.descriptors[j].mean) / model.descriptors[j].sd;
  std::vector<double> distances(static_cast<std::size_t>(m));
  for (int i = 0; i < m; ++i)
    distances[i] = neighbour_distance(model, model.training_standardised.data() + i * k, i);
  std::sort(distances.begin(), distances.end());
  const double position = kDistancePercentile * (m - 1);
  const int below = static_cast<int>(std::floor(position));
  model.distance_threshold =
      below + 1 < m
          ? distances[below] + (position - below) * (distances[below + 1] - distances[below])
          : distances[below];

  for (const CompoundResult& compound : result.compounds) {
    if (compound.test) continue;
    model.training_ids.push_back(compound.id);
    model.training_observed.push_back(compound.observed);
    model.training_fitted.push_back(compound.predicted);
    model.training_leverage.push_back(compound.domain.leverage);
  }
  model.provenance = provenance;
  model.provenance.strategy = result.strategy;
  model.provenance.model_number = result.model_number;
  return model;
}

namespace {

json rows_of(const std::vector<double>& values, int columns) {
  json rows = json::array();
  for (std::size_t at = 0; at < values.size(); at += static_cast<std::size_t>(columns))
    rows.push_back(std::vector<double>(values.begin() + at, values.begin() + at + columns));
  return rows;
}

json text_or_null(const std::optional<std::string>& text) { return text ? json(*text) : json(); }

}  // namespace

json model_json(const PredictionModel& model) {
  json descriptors = json::array();
  for (const ModelDescriptor& d : model.descriptors)
    descriptors.push_back({{"name", d.name},
                           {"source_name", d.source_name},
                           {"coefficient", d.coefficient},
                           {"training_minimum", d.minimum},
                           {"training_maximum", d.maximum},
                           {"training_mean", d.mean},
                           {"training_sd", d.sd}});
  const ModelProvenance& from = model.provenance;
  return {{"format", "velkit model"},
          {"format_version", kModelFormatVersion},
          {"activity", model.activity},
          {"descriptors", descriptors},
          {"constant", model.constant},
          {"m", model.m},
          {"k", model.k},
          {"s", model.s},
          {"r2", model.r2},
          {"q2_loo", model.q2},
          {"t_975", model.t_975},
          {"leverage",
           {{"xtx_inverse", rows_of(model.cross_product_inverse, model.k + 1)},
            {"descriptor_means", model.leverage.means},
            {"centred_cholesky", rows_of(model.leverage.cholesky, model.k)},
            {"warning_leverage", model.warning_leverage}}},
          {"distance",
           {{"neighbours", model.neighbours},
            {"threshold", model.distance_threshold},
            {"percentile", kDistancePercentile},
            {"training_standardised", rows_of(model.training_standardised, model.k)}}},
          {"training",
           {{"ids", model.training_ids},
            {"observed", model.training_observed},
            {"fitted", model.training_fitted},
            {"leverage", model.training_leverage}}},
          {"provenance",
           {{"report", from.report},
            {"model_number", from.model_number},
            {"strategy", std::string(1, from.strategy)},
            {"strategy_name", velkor::strategy_name(from.strategy)},
            {"training_set", from.training_set},
            {"data_set_fingerprint", from.data_set_fingerprint},
            {"velkit_version", from.velkit_version},
            {"created", from.created}}},
          {"descriptor_source",
           {{"calculator", text_or_null(from.calculator)},
            {"rdkit_version", text_or_null(from.rdkit_version)},
            {"standardising", text_or_null(from.standardising)}}}};
}

namespace {

// The fields of a model file, each looked up by its dotted name, so that a message names the
// field that is missing or wrong.
class FieldReader {
 public:
  FieldReader(const json& root, std::string source, std::string prefix = "")
      : root_(root), source_(std::move(source)), prefix_(std::move(prefix)) {}

  const json& at(const std::string& name) const {
    const json* node = &root_;
    std::string::size_type from = 0;
    for (;;) {
      const std::string::size_type dot = name.find('.', from);
      const std::string part = name.substr(from, dot == std::string::npos ? dot : dot - from);
      if (!node->is_object() || !node->contains(part)) fail(name, "is missing");
      node = &(*node)[part];
      if (dot == std::string::npos) return *node;
      from = dot + 1;
    }
  }
  [[noreturn]] void fail(const std::string& name, const std::string& what) const {
    throw ModelFileError(source_ + ": the field '" + prefix_ + name + "' " + what);
  }
  double number(const std::string& name) const { return number_of(at(name), name); }
  double number_of(const json& value, const std::string& name) const {
    if (!value.is_number()) fail(name, "is not a number");
    return value.get<double>();
  }
  int count(const std::string& name) const {
    const json& value = at(name);
    if (!value.is_number_integer()) fail(name, "is not a whole number");
    return value.get<int>();
  }
  std::string text(const std::string& name) const {
    const json& value = at(name);
    if (!value.is_string()) fail(name, "is not a text");
    return value.get<std::string>();
  }
  std::optional<std::string> text_or_null(const std::string& name) const {
    const json& value = at(name);
    if (value.is_null()) return std::nullopt;
    return text(name);
  }
  // A list of `size` numbers.
  std::vector<double> numbers(const std::string& name, std::size_t size) const {
    return numbers_of(at(name), name, size);
  }
  std::vector<double> numbers_of(const json& value, const std::string& name,
                                 std::size_t size) const {
    if (!value.is_array() || value.size() != size)
      fail(name, "is not a list of " + std::to_string(size) + " numbers");
    std::vector<double> result;
    for (const json& item : value) result.push_back(number_of(item, name));
    return result;
  }
  // `rows` lists of `columns` numbers, row after row.
  std::vector<double> matrix(const std::string& name, std::size_t rows, std::size_t columns) const {
    const json& value = at(name);
    if (!value.is_array() || value.size() != rows)
      fail(name, "is not a list of " + std::to_string(rows) + " rows");
    std::vector<double> result;
    for (const json& row : value) {
      const std::vector<double> numbers = numbers_of(row, name, columns);
      result.insert(result.end(), numbers.begin(), numbers.end());
    }
    return result;
  }

 private:
  const json& root_;
  std::string source_;
  std::string prefix_;
};

}  // namespace

PredictionModel model_from_json(const json& file, const std::string& source) {
  const FieldReader field(file, source);
  const int version = field.count("format_version");
  if (version != kModelFormatVersion)
    throw ModelFileError(source + ": a model file of format version " + std::to_string(version) +
                         "; this velkit reads version " + std::to_string(kModelFormatVersion));
  PredictionModel model;
  model.activity = field.text("activity");
  model.m = field.count("m");
  model.k = field.count("k");
  const int m = model.m;
  const int k = model.k;
  if (k < 1 || m < k + 2) field.fail("m", "and 'k' do not make a model (m > k + 1 >= 2)");
  const json& descriptors = field.at("descriptors");
  if (!descriptors.is_array() || descriptors.size() != static_cast<std::size_t>(k))
    field.fail("descriptors", "is not a list of k = " + std::to_string(k) + " descriptors");
  for (std::size_t j = 0; j < descriptors.size(); ++j) {
    const FieldReader item(descriptors[j], source, "descriptors[" + std::to_string(j) + "].");
    ModelDescriptor d;
    d.name = item.text("name");
    d.source_name = item.text("source_name");
    d.coefficient = item.number("coefficient");
    d.minimum = item.number("training_minimum");
    d.maximum = item.number("training_maximum");
    d.mean = item.number("training_mean");
    d.sd = item.number("training_sd");
    if (!(d.sd > 0.0)) item.fail("training_sd", "is not positive");
    model.descriptors.push_back(d);
  }
  model.constant = field.number("constant");
  model.s = field.number("s");
  model.r2 = field.number("r2");
  model.q2 = field.number("q2_loo");
  model.t_975 = field.number("t_975");
  model.cross_product_inverse = field.matrix("leverage.xtx_inverse", k + 1, k + 1);
  model.leverage.m = m;
  model.leverage.k = k;
  model.leverage.means = field.numbers("leverage.descriptor_means", k);
  model.leverage.cholesky = field.matrix("leverage.centred_cholesky", k, k);
  for (int j = 0; j < k; ++j)
    if (!(model.leverage.cholesky[j * k + j] > 0.0))
      field.fail("leverage.centred_cholesky", "has a diagonal value that is not positive");
  model.warning_leverage = field.number("leverage.warning_leverage");
  model.neighbours = field.count("distance.neighbours");
  if (model.neighbours < 1 || model.neighbours > m)
    field.fail("distance.neighbours", "is not between 1 and m");
  model.distance_threshold = field.number("distance.threshold");
  model.training_standardised = field.matrix("distance.training_standardised", m, k);
  const json& ids = field.at("training.ids");
  if (!ids.is_array() || ids.size() != static_cast<std::size_t>(m))
    field.fail("training.ids", "is not a list of m = " + std::to_string(m) + " ids");
  for (const json& id : ids) {
    if (!id.is_string()) field.fail("training.ids", "holds an id that is not a text");
    model.training_ids.push_back(id.get<std::string>());
  }
  model.training_observed = field.numbers("training.observed", m);
  model.training_fitted = field.numbers("training.fitted", m);
  model.training_leverage = field.numbers("training.leverage", m);
  ModelProvenance& from = model.provenance;
  from.report = field.text("provenance.report");
  from.model_number = field.count("provenance.model_number");
  const std::string strategy = field.text("provenance.strategy");
  if (strategy.size() != 1) field.fail("provenance.strategy", "is not one letter");
  from.strategy = strategy[0];
  from.training_set = field.text("provenance.training_set");
  from.data_set_fingerprint = field.text("provenance.data_set_fingerprint");
  from.velkit_version = field.text("provenance.velkit_version");
  from.created = field.text("provenance.created");
  from.calculator = field.text_or_null("descriptor_source.calculator");
  from.rdkit_version = field.text_or_null("descriptor_source.rdkit_version");
  from.standardising = field.text_or_null("descriptor_source.standardising");
  return model;
}

PredictionModel read_model_file(const std::string& path) {
  if (std::string problem = input_file_problem(path, "the model file"); !problem.empty())
    throw ModelFileError(problem);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ModelFileError("cannot open the model file " + path);
  std::stringstream text;
  text << in.rdbuf();
  json file;
  try {
    file = json::parse(text.str());
  } catch (const json::parse_error& error) {
    throw ModelFileError(path + ": not a model file (not JSON: " + error.what() + ")");
  }
  if (!file.is_object() || !file.contains("format") || file["format"] != "velkit model")
    throw ModelFileError(path + ": not a model file (no \"format\": \"velkit model\")");
  return model_from_json(file, path);
}

}  // namespace velkit
