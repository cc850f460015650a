#include "predict/compound_source.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "common/compound_ids.h"
#include "common/output_file.h"
#include "common/text_fields.h"
#include "common/velkor_data_set.h"
#include "import/column_cleaning.h"
#include "import/column_selection.h"
#include "import/missing_values.h"
#include "import/table_reader.h"

namespace velkit {

namespace {

// An id as it goes into the outputs: without surrounding blanks, tabs and line ends made blanks.
std::string clean_id(std::string_view cell) {
  std::string id(trimmed(cell));
  std::replace_if(
      id.begin(), id.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
  return id;
}

// Why a cell that is not a number cannot be used.
std::string cell_problem(const std::string& name, std::string_view cell) {
  const std::string_view text = trimmed(cell);
  if (text.empty()) return name + " is empty";
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  const std::string shown = copy.size() > 40 ? copy.substr(0, 40) + "..." : copy;
  if (end != copy.c_str() && *end == '\0' && std::isinf(value))
    return name + " is infinite ('" + shown + "')";
  return name + " is not a number ('" + shown + "')";
}

std::string missing_list(const std::vector<std::string>& missing) {
  std::string list;
  for (const std::string& name : missing) list += (list.empty() ? "" : ", ") + name;
  return list;
}

class TableSource : public CompoundSource {
 public:
  explicit TableSource(const std::string& path)
      : in_(path, std::ios::binary), reader_(in_, 0, path), path_(path) {}

  // Reads the header and finds the model's descriptors and the id and activity columns. False
  // when the table cannot be used, with `error` listing every model descriptor it lacks at once,
  // or naming the column or file.
  bool open(const PredictionModel& model, const SourceOptions& options, std::string& error) {
    const std::string& path = path_;
    if (!in_) {
      error = "cannot open the table " + path;
      return false;
    }
    if (!reader_.read_header()) {
      error = reader_.error();
      return false;
    }
    decimal_comma_ = reader_.separator() == ';';
    Table header_only;
    header_only.header = reader_.header();
    const std::vector<std::string>& header = reader_.header();
    // A descriptor is found by the name the source table gave it (when one column has it), by
    // velkor's name, or by the name velkit import makes of a header velkor cannot read ("Mol
    // Weight" becomes "Mol_Weight", a second blank header "column_5").
    std::vector<std::size_t> all_columns(header.size());
    for (std::size_t j = 0; j < header.size(); ++j) all_columns[j] = j;
    std::vector<Rename> renamed;
    const std::vector<std::string> velkor_names = usable_names(header, all_columns, renamed);
    std::vector<std::string> missing;
    for (const ModelDescriptor& descriptor : model.descriptors) {
      auto at = std::find(header.begin(), header.end(), descriptor.source_name);
      if (at != header.end() &&
          std::find(at + 1, header.end(), descriptor.source_name) != header.end())
        at = header.end();  // two columns of that name: velkor's names tell them apart
      if (at == header.end()) at = std::find(header.begin(), header.end(), descriptor.name);
      if (at == header.end()) {
        const auto renamed_at =
            std::find(velkor_names.begin(), velkor_names.end(), descriptor.name);
        at = header.begin() + (renamed_at - velkor_names.begin());
      }
      if (at == header.end()) {
        missing.push_back(descriptor.name);
        continue;
      }
      columns_.push_back(static_cast<std::size_t>(at - header.begin()));
      names_.push_back(descriptor.name);
    }
    if (!missing.empty()) {
      error = path + ": the table lacks the model's descriptor" +
              (missing.size() > 1 ? "s " : " ") + missing_list(missing);
      return false;
    }
    std::string column_error;
    if (options.activity_column) {
      activity_ = find_column(header_only, *options.activity_column, "--activity", column_error);
      if (!activity_) {
        error = path + ": " + column_error;
        return false;
      }
    }
    has_first_ = reader_.next_row();
    if (options.id_column) {
      id_ = find_column(header_only, *options.id_column, "--id", column_error);
      if (!id_) {
        error = path + ": " + column_error;
        return false;
      }
    } else if (!header.empty() &&
               std::find(columns_.begin(), columns_.end(), 0) == columns_.end() &&
               activity_ != 0u) {
      // As velkit import chooses it: the first column, when its header is a usual id header or
      // its (first) cell is not a number.
      if (usual_id_header(header[0]) ||
          (has_first_ && !cell_number(reader_.field(0), decimal_comma_)))
        id_ = 0;
    }
    description_ =
        "table " + path + " (separator " +
        (reader_.separator() == '\t' ? std::string("tab") : std::string(1, reader_.separator())) +
        "); ids: " + (id_ ? header[*id_] : std::string("row numbers"));
    if (activity_) description_ += "; observed: " + header[*activity_];
    return true;
  }

  bool next(CompoundRow& row) override {
    if (has_first_) {
      has_first_ = false;
    } else if (!reader_.next_row()) {
      return false;
    }
    ++rows_;
    row.line = reader_.line();
    row.id = id_ ? clean_id(reader_.field(*id_)) : std::string();
    if (row.id.empty()) row.id = std::to_string(rows_);
    row.descriptors.resize(columns_.size());
    row.problem.clear();
    for (std::size_t j = 0; j < columns_.size(); ++j) {
      const std::string_view cell = reader_.field(columns_[j]);
      const std::optional<double> value = cell_number(cell, decimal_comma_);
      row.descriptors[j] = value ? *value : std::nan("");
      if (!value) row.problem += (row.problem.empty() ? "" : "; ") + cell_problem(names_[j], cell);
    }
    row.observed.reset();
    if (activity_) row.observed = cell_number(reader_.field(*activity_), decimal_comma_);
    return true;
  }

  const std::string& error() const override { return reader_.error(); }
  std::string description() const override { return description_; }

 private:
  std::ifstream in_;
  TableRowReader reader_;
  std::string path_;
  bool decimal_comma_ = false;
  std::vector<std::size_t> columns_;
  std::vector<std::string> names_;
  std::optional<std::size_t> id_;
  std::optional<std::size_t> activity_;
  bool has_first_ = false;
  std::size_t rows_ = 0;
  std::string description_;
};

// Whether `path` exists; false when the file system cannot tell (a name too long, a folder that
// cannot be searched), with its message in `error`.
bool look_for(const std::string& path, bool& exists, std::string& error) {
  std::error_code failed;
  exists = std::filesystem::exists(path, failed);
  if (!failed) return true;
  error = std::filesystem::filesystem_error("status", path, failed).what();
  return false;
}

// The ids of a data set written by velkit import: OUT.txt has its training ids in
// OUT.compounds.tsv, OUT.test.txt its test ids there. nullopt when the file system cannot tell
// whether a list is there, with the reason in `error`.
std::optional<std::vector<std::string>> data_set_ids(const std::string& path, std::size_t count,
                                                     std::string& list_used, std::string& error) {
  // A list that cannot be read gives no ids: the compounds go by their row numbers.
  std::string unread;
  bool exists = false;
  if (!look_for(compound_ids_path_for(path), exists, error)) return std::nullopt;
  if (exists) {
    std::optional<CompoundIds> ids = read_compound_ids(compound_ids_path_for(path), unread);
    if (!ids) {
      list_used.clear();
      return std::vector<std::string>();
    }
    list_used = compound_ids_path_for(path);
    if (ids->training.size() == count) return ids->training;
  }
  const std::string stem = data_set_stem(path);
  if (stem.size() > 5 && stem.ends_with(".test")) {
    const std::string list = stem.substr(0, stem.size() - 5) + ".compounds.tsv";
    if (!look_for(list, exists, error)) return std::nullopt;
    if (exists) {
      std::optional<CompoundIds> ids = read_compound_ids(list, unread);
      if (ids) {
        list_used = list + " (test)";
        if (ids->test.size() == count) return ids->test;
      }
    }
  }
  list_used.clear();
  return std::vector<std::string>();
}

class DataSetSource : public CompoundSource {
 public:
  DataSetSource(DataSet data, const SourceOptions& options)
      : data_(std::move(data)), observed_(options.activity_column.has_value()) {}

  // False when the data set lacks a model descriptor, with `error` listing every one it lacks.
  bool open(const std::string& path, const PredictionModel& model, std::string& error) {
    std::vector<std::string> missing;
    for (const ModelDescriptor& descriptor : model.descriptors) {
      std::optional<int> column = column_of(data_, descriptor.name);
      if (!column) column = column_of(data_, descriptor.source_name);
      if (!column)
        missing.push_back(descriptor.name);
      else
        columns_.push_back(*column);
    }
    if (!missing.empty()) {
      error = path + ": the data set lacks the model's descriptor" +
              (missing.size() > 1 ? "s " : " ") + missing_list(missing);
      return false;
    }
    std::string list;
    std::optional<std::vector<std::string>> ids =
        data_set_ids(path, static_cast<std::size_t>(data_.m), list, error);
    if (!ids) return false;
    ids_ = std::move(*ids);
    description_ = "velkor data set " + path + "; ids: " + (ids_.empty() ? "row numbers" : list);
    if (observed_) description_ += "; observed: its activities";
    return true;
  }

  bool next(CompoundRow& row) override {
    if (next_ >= static_cast<std::size_t>(data_.m)) return false;
    const std::size_t i = next_++;
    row.line = i + 1;
    row.id = ids_.empty() ? std::to_string(i + 1) : clean_id(ids_[i]);
    row.descriptors.resize(columns_.size());
    row.problem.clear();
    for (std::size_t j = 0; j < columns_.size(); ++j)
      row.descriptors[j] = data_.value(static_cast<int>(i), columns_[j]);
    row.observed.reset();
    if (observed_) row.observed = data_.y[i];
    return true;
  }

  const std::string& error() const override { return error_; }
  std::string description() const override { return description_; }
  const char* place() const override { return "row"; }

 private:
  DataSet data_;
  bool observed_;
  std::vector<int> columns_;
  std::vector<std::string> ids_;
  std::size_t next_ = 0;
  std::string error_;
  std::string description_;
};

}  // namespace

bool looks_like_velkor_data_set(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const std::string_view text = trimmed(line);
    std::string_view word = text.substr(0, text.find_first_of(" \t\r"));
    if (word.empty()) continue;
    if (word == "X") return true;
    return std::all_of(word.begin(), word.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
  }
  return false;
}

std::unique_ptr<CompoundSource> open_compound_source(const std::string& path,
                                                     const PredictionModel& model,
                                                     const SourceOptions& options,
                                                     std::string& error) {
  if (!check_input_file(path, "the table", error)) return nullptr;
  if (looks_like_velkor_data_set(path)) {
    if (options.id_column) {
      error = path +
              ": a velkor data set has no id column; its ids come from the compound list beside it";
      return nullptr;
    }
    std::optional<DataSet> data = read_data_set_file(path, nullptr, error);
    if (!data) return nullptr;
    auto source = std::make_unique<DataSetSource>(std::move(*data), options);
    if (!source->open(path, model, error)) return nullptr;
    return source;
  }
  auto source = std::make_unique<TableSource>(path);
  if (!source->open(model, options, error)) return nullptr;
  return source;
}

}  // namespace velkit
