/*
 * Turns a validated model into a self-contained PredictionModel and moves it to and from JSON.
 * Going out, the provenance gathered from the training set and a validation result are combined
 * with statistics, leverage factors and neighbour distances computed from the training rows, and
 * the result is laid out as nested JSON. Coming back, the file passes a format check, then a
 * version check, then the sizes m and k, because the expected length of the later lists depends on
 * them. Readers stop at the first failure and hand its message back through a shared error string.
 */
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
// The fallback lets the file compile when the build does not define the macro; the text ends up in
// the provenance of every model made by such a build.
#define VELKIT_VERSION "unknown"
#endif

namespace velkit {

using nlohmann::json;

const char* velkit_version() { return VELKIT_VERSION; }

std::string utc_now(bool to_the_minute) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  // gmtime_r fills the caller's own struct, where gmtime would return a pointer to storage shared
  // by the whole process.
  gmtime_r(&now, &parts);
  char text[32];
  if (to_the_minute)
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
  else
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// Reads the file in blocks of 64 KiB and carries the hash from one block to the next, so the
// result is that of the whole file at once without holding it in memory. Binary mode keeps line
// endings as they are on disk. An empty file still gets a fingerprint, that of the start value,
// and so differs from an unreadable one.
std::string file_fingerprint(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::uint64_t hash = velkor::fnv1a_start;
  char block[1 << 16];
  // The last, short block makes read fail although it delivered bytes; the test of gcount lets
  // that block be hashed too. The read after it delivers nothing and ends the loop.
  while (in.read(block, sizeof block) || in.gcount() > 0)
    hash = velkor::fnv1a(block, static_cast<std::size_t>(in.gcount()), hash);
  char text[32];
  // Padding to 16 digits keeps leading zeros, so fingerprints have one length and can be compared
  // as text.
  std::snprintf(text, sizeof text, "fnv1a64:%016" PRIx64, hash);
  return text;
}

// Leaves strategy and model_number at their defaults, since model_from_validation fills them from
// the result. An unreadable training set does not stop it: the fingerprint is then empty. The
// descriptor source fields stay unset when none is recorded.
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

// Scans all training rows and keeps the nearest ones by insertion, then averages their distances.
// z must be standardised with the same means and deviations as the training rows, and
// model.neighbours must be at least 1, as the test against best[found - 1] relies on it.
double neighbour_distance(const PredictionModel& model, const double* z, int skip) {
  const int k = model.k;
  const int wanted = model.neighbours;
  // The `wanted` smallest squared distances, kept sorted (wanted is small).
  double nearest[64];
  std::vector<double> more;
  double* best = nearest;
  // Up to 64 neighbours fit in the array on the stack, which spares an allocation per call. The
  // vector is not resized after this, so best stays valid.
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
    // Once the list is full, a row no nearer than the worst kept one is passed over; a tie would
    // not change the sum.
    if (found == wanted && !(squared < best[found - 1])) continue;
    // A list with room grows by one, a full one gives up its last place; larger values then move
    // up until the new one fits. With three wanted and 1, 4, 9 kept, a squared distance of 2 drops
    // the 9, moves the 4 up and leaves 1, 2, 4.
    int at = found < wanted ? found++ : found - 1;
    for (; at > 0 && best[at - 1] > squared; --at) best[at] = best[at - 1];
    best[at] = squared;
  }
  double sum = 0.0;
  // Squared distances sort in the same order as the distances, so the root is taken only for those
  // kept.
  for (int i = 0; i < found; ++i) sum += std::sqrt(best[i]);
  // Divides by the number found, which is below the number wanted when there are too few rows.
  // With no row at all the answer is NaN, not a zero that would look like a perfect match.
  return found > 0 ? sum / found : std::numeric_limits<double>::quiet_NaN();
}

// Builds the model in an order that matters: the descriptor means and deviations come first, the
// standardised rows need them, and the distance threshold needs those rows. Needs at least two
// training compounds, and more than k + 1 for the t quantile to have degrees of freedom.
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
  // The data set's column of each term, in model order, so that columns[j] and descriptors[j]
  // belong together below.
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
    // Starting from the first row rather than from zero keeps a zero out of the range when no
    // compound has that value.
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
  // The 0.975 quantile leaves 2.5% in each tail, which makes a two-sided 95% interval. With m = 20
  // and k = 3 there are 16 degrees of freedom.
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

  // A training compound has only m - 1 others to be compared with, so a small set lowers the
  // count: m = 5 gives 4 neighbours.
  model.neighbours = std::min(kNeighbours, m - 1);
  model.training_standardised.resize(static_cast<std::size_t>(m) * k);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < k; ++j)
      model.training_standardised[i * k + j] =
          (train.value(i, columns[j]) - model.descriptors[j].mean) / model.descriptors[j].sd;
  std::vector<double> distances(static_cast<std::size_t>(m));
  // neighbour_distance reads m, k, neighbours and the standardised rows from the model, so they
  // must be set by now. Each compound skips its own row, whose distance of zero would otherwise
  // take one of the places and pull the threshold down.
  for (int i = 0; i < m; ++i)
    distances[i] = neighbour_distance(model, model.training_standardised.data() + i * k, i);
  std::sort(distances.begin(), distances.end());
  // The percentile's place among the sorted distances, counted from zero. With m = 11 it is 9.5,
  // so the threshold lies halfway between distances[9] and distances[10].
  const double position = kDistancePercentile * (m - 1);
  const int below = static_cast<int>(std::floor(position));
  model.distance_threshold =
      below + 1 < m
          ? distances[below] + (position - below) * (distances[below + 1] - distances[below])
          : distances[below];

  // Test compounds are left out. The four lists grow together, so one index means the same
  // compound in each, and read_training accepts them only when they hold exactly m entries.
  for (const CompoundResult& compound : result.compounds) {
    if (compound.test) continue;
    model.training_ids.push_back(compound.id);
    model.training_observed.push_back(compound.observed);
    model.training_fitted.push_back(compound.predicted);
    model.training_leverage.push_back(compound.domain.leverage);
  }
  // The whole provenance is copied first; copying it after the next two lines would overwrite the
  // strategy and number taken from the result.
  model.provenance = provenance;
  model.provenance.strategy = result.strategy;
  model.provenance.model_number = result.model_number;
  return model;
}

namespace {

// Cuts a row-major list into one JSON array per row: six values with three columns give two rows
// of three. The length must be a multiple of columns, which must be positive, or the last range
// would run past the end or the loop would not advance.
json rows_of(const std::vector<double>& values, int columns) {
  json rows = json::array();
  for (std::size_t at = 0; at < values.size(); at += static_cast<std::size_t>(columns))
    rows.push_back(std::vector<double>(values.begin() + at, values.begin() + at + columns));
  return rows;
}

// A default-constructed json is null, which keeps the field present in the file but marks its
// value as unknown. FieldReader::text_or_null is the way back.
json text_or_null(const std::optional<std::string>& text) { return text ? json(*text) : json(); }

}  // namespace

// The keys are a contract with the dotted names used by the read functions below: renaming one
// here without the other makes new files unreadable. The source_names map is not written as such,
// since each descriptor carries its own source_name.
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
  // nlohmann turns a braced list of pairs that begin with a string into an object. The strategy is
  // wrapped in a string because a plain char would be stored as a number. The percentile and
  // strategy_name are not read back by model_from_json.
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
// field that is missing or wrong. Each read returns false when the field is missing or of the
// wrong kind, with the message in the reader's error.
class FieldReader {
 public:
  // Keeps references to the JSON and the error string, so both must outlive the reader; the source
  // and prefix are its own copies.
  FieldReader(const json& root, std::string source, std::string& error, std::string prefix = "")
      : root_(root), source_(std::move(source)), prefix_(std::move(prefix)), error_(error) {}

  // Walks one level per dotted part. For "leverage.xtx_inverse" it finds the dot at 8, steps into
  // "leverage", goes on from 9 and returns the node of "xtx_inverse". The pointer leads into the
  // document and is valid only as long as that is.
  const json* at(const std::string& name) const {
    const json* node = &root_;
    std::string::size_type from = 0;
    for (;;) {
      const std::string::size_type dot = name.find('.', from);
      const std::string part = name.substr(from, dot == std::string::npos ? dot : dot - from);
      // Both tests must come before the lookup: operator[] on a const json must not be given a
      // missing key, and a part that is not an object has no keys.
      if (!node->is_object() || !node->contains(part)) {
        fail(name, "is missing");
        return nullptr;
      }
      node = &(*node)[part];
      if (dot == std::string::npos) return node;
      from = dot + 1;
    }
  }
  // Returns false every time, so that a caller can report and leave in one statement. It replaces
  // any earlier message, which is why callers stop at their first failure.
  bool fail(const std::string& name, const std::string& what) const {
    error_ = source_ + ": the field '" + prefix_ + name + "' " + what;
    return false;
  }
  bool number(const std::string& name, double& out) const {
    const json* value = at(name);
    return value && number_of(*value, name, out);
  }
  bool number_of(const json& value, const std::string& name, double& out) const {
    // nlohmann writes NaN and infinities as null, so a model that held one is refused here when it
    // is read back.
    if (!value.is_number()) return fail(name, "is not a number");
    out = value.get<double>();
    return true;
  }
  // The test is on the JSON kind, not the value: 5 passes, while 5.0 is parsed as a floating-point
  // number and is refused.
  bool count(const std::string& name, int& out) const {
    const json* value = at(name);
    if (!value) return false;
    if (!value->is_number_integer()) return fail(name, "is not a whole number");
    out = value->get<int>();
    return true;
  }
  bool text(const std::string& name, std::string& out) const {
    const json* value = at(name);
    if (!value) return false;
    if (!value->is_string()) return fail(name, "is not a text");
    out = value->get<std::string>();
    return true;
  }
  // Null is a valid answer and clears the value, but the field itself must be there: leaving it
  // out is an error.
  bool text_or_null(const std::string& name, std::optional<std::string>& out) const {
    const json* value = at(name);
    if (!value) return false;
    if (value->is_null()) {
      out.reset();
      return true;
    }
    std::string read;
    if (!text(name, read)) return false;
    out = std::move(read);
    return true;
  }
  // A list of `size` numbers.
  bool numbers(const std::string& name, std::size_t size, std::vector<double>& out) const {
    const json* value = at(name);
    return value && numbers_of(*value, name, size, out);
  }
  // Takes a node already found, so that matrix can use it for its rows; a bad item is reported
  // under the name of the whole field. After a failure out may hold the items before the bad one.
  bool numbers_of(const json& value, const std::string& name, std::size_t size,
                  std::vector<double>& out) const {
    if (!value.is_array() || value.size() != size)
      return fail(name, "is not a list of " + std::to_string(size) + " numbers");
    out.clear();
    for (const json& item : value) {
      double number = 0.0;
      if (!number_of(item, name, number)) return false;
      out.push_back(number);
    }
    return true;
  }
  // `rows` lists of `columns` numbers, row after row.
  bool matrix(const std::string& name, std::size_t rows, std::size_t columns,
              std::vector<double>& out) const {
    const json* value = at(name);
    if (!value) return false;
    if (!value->is_array() || value->size() != rows)
      return fail(name, "is not a list of " + std::to_string(rows) + " rows");
    out.clear();
    for (const json& row : *value) {
      // Each row needs a vector of its own because numbers_of clears its target, which would wipe
      // the rows gathered so far.
      std::vector<double> numbers;
      if (!numbers_of(row, name, columns, numbers)) return false;
      out.insert(out.end(), numbers.begin(), numbers.end());
    }
    return true;
  }

 private:
  const json& root_;
  std::string source_;
  std::string prefix_;
  std::string& error_;
};

bool read_descriptors(const FieldReader& field, const std::string& source, int k,
                      std::vector<ModelDescriptor>& out, std::string& error) {
  const json* descriptors = field.at("descriptors");
  if (!descriptors) return false;
  if (!descriptors->is_array() || descriptors->size() != static_cast<std::size_t>(k))
    return field.fail("descriptors", "is not a list of k = " + std::to_string(k) + " descriptors");
  for (std::size_t j = 0; j < descriptors->size(); ++j) {
    // A reader rooted at one list item, with a prefix that places its messages: a missing name in
    // the third item is reported as 'descriptors[2].name'.
    const FieldReader item((*descriptors)[j], source, error,
                           "descriptors[" + std::to_string(j) + "].");
    ModelDescriptor d;
    if (!item.text("name", d.name) || !item.text("source_name", d.source_name) ||
        !item.number("coefficient", d.coefficient) || !item.number("training_minimum", d.minimum) ||
        !item.number("training_maximum", d.maximum) || !item.number("training_mean", d.mean) ||
        !item.number("training_sd", d.sd))
      return false;
    // Standardising divides by this value, so zero would give infinite or undefined coordinates.
    if (!(d.sd > 0.0)) return item.fail("training_sd", "is not positive");
    out.push_back(d);
  }
  return true;
}

// Needs model.m and model.k set and checked, as they give the shape of each matrix and list here.
bool read_domain(const FieldReader& field, PredictionModel& model) {
  const int m = model.m;
  const int k = model.k;
  if (!field.number("constant", model.constant) || !field.number("s", model.s) ||
      !field.number("r2", model.r2) || !field.number("q2_loo", model.q2) ||
      !field.number("t_975", model.t_975) ||
      !field.matrix("leverage.xtx_inverse", k + 1, k + 1, model.cross_product_inverse))
    return false;
  model.leverage.m = m;
  model.leverage.k = k;
  if (!field.numbers("leverage.descriptor_means", k, model.leverage.means) ||
      !field.matrix("leverage.centred_cholesky", k, k, model.leverage.cholesky))
    return false;
  // Diagonal entries sit at j * k + j in the row-major factor, for k = 3 at 0, 4 and 8. Solving
  // with a triangular factor divides by them, so they must be above zero.
  for (int j = 0; j < k; ++j)
    if (!(model.leverage.cholesky[j * k + j] > 0.0))
      return field.fail("leverage.centred_cholesky", "has a diagonal value that is not positive");
  if (!field.number("leverage.warning_leverage", model.warning_leverage) ||
      !field.count("distance.neighbours", model.neighbours))
    return false;
  // The lower bound is what neighbour_distance relies on. The upper one is m, not m - 1, because a
  // new compound has no row of its own to skip.
  if (model.neighbours < 1 || model.neighbours > m)
    return field.fail("distance.neighbours", "is not between 1 and m");
  return field.number("distance.threshold", model.distance_threshold) &&
         field.matrix("distance.training_standardised", m, k, model.training_standardised);
}

// Appends the ids, so it expects a model whose list is still empty.
bool read_training(const FieldReader& field, PredictionModel& model) {
  const int m = model.m;
  const json* ids = field.at("training.ids");
  if (!ids) return false;
  if (!ids->is_array() || ids->size() != static_cast<std::size_t>(m))
    return field.fail("training.ids", "is not a list of m = " + std::to_string(m) + " ids");
  for (const json& id : *ids) {
    if (!id.is_string()) return field.fail("training.ids", "holds an id that is not a text");
    model.training_ids.push_back(id.get<std::string>());
  }
  return field.numbers("training.observed", m, model.training_observed) &&
         field.numbers("training.fitted", m, model.training_fitted) &&
         field.numbers("training.leverage", m, model.training_leverage);
}

bool read_provenance(const FieldReader& field, ModelProvenance& from) {
  std::string strategy;
  if (!field.text("provenance.report", from.report) ||
      !field.count("provenance.model_number", from.model_number) ||
      !field.text("provenance.strategy", strategy))
    return false;
  // Checked before strategy[0] is taken, so an empty text is refused rather than stored as a null
  // character.
  if (strategy.size() != 1) return field.fail("provenance.strategy", "is not one letter");
  from.strategy = strategy[0];
  return field.text("provenance.training_set", from.training_set) &&
         field.text("provenance.data_set_fingerprint", from.data_set_fingerprint) &&
         field.text("provenance.velkit_version", from.velkit_version) &&
         field.text("provenance.created", from.created) &&
         field.text_or_null("descriptor_source.calculator", from.calculator) &&
         field.text_or_null("descriptor_source.rdkit_version", from.rdkit_version) &&
         field.text_or_null("descriptor_source.standardising", from.standardising);
}

}  // namespace

std::optional<PredictionModel> model_from_json(const json& file, const std::string& source,
                                               std::string& error) {
  const FieldReader field(file, source, error);
  int version = 0;
  if (!field.count("format_version", version)) return std::nullopt;
  // Tested ahead of the other fields, so that a file of another version is reported as such and
  // not as one with missing fields.
  if (version != kModelFormatVersion) {
    error = source + ": a model file of format version " + std::to_string(version) +
            "; this velkit reads version " + std::to_string(kModelFormatVersion);
    return std::nullopt;
  }
  PredictionModel model;
  if (!field.text("activity", model.activity) || !field.count("m", model.m) ||
      !field.count("k", model.k))
    return std::nullopt;
  // Leaves at least one degree of freedom, m - k - 1: with k = 3, m must be 5 or more. It also
  // keeps negative sizes from being converted to huge unsigned lengths in the reads that follow.
  if (model.k < 1 || model.m < model.k + 2) {
    field.fail("m", "and 'k' do not make a model (m > k + 1 >= 2)");
    return std::nullopt;
  }
  if (!read_descriptors(field, source, model.k, model.descriptors, error) ||
      !read_domain(field, model) || !read_training(field, model) ||
      !read_provenance(field, model.provenance))
    return std::nullopt;
  return model;
}

// Separates the ways a file can fail, namely not usable as input, not opened, not JSON, or JSON of
// another kind, before model_from_json looks at the fields. Messages from there on begin with the
// path.
std::optional<PredictionModel> read_model_file(const std::string& path, std::string& error) {
  if (!check_input_file(path, "the model file", error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the model file " + path;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  json file;
  try {
    file = json::parse(text.str());
  } catch (const json::parse_error& parse_error) {
    error = path + ": not a model file (not JSON: " + parse_error.what() + ")";
    return std::nullopt;
  }
  // The order of the tests matters: on a json that is not const, operator[] would insert a missing
  // key, and it throws for a value such as a number or a text.
  if (!file.is_object() || !file.contains("format") || file["format"] != "velkit model") {
    error = path + ": not a model file (no \"format\": \"velkit model\")";
    return std::nullopt;
  }
  return model_from_json(file, path, error);
}

}  // namespace velkit
