// Where predict's compounds come from: a source hands over one compound at a time with the
// model's descriptor values, found by name. A calculator's table (anything velkit import reads)
// is read as a stream, a row at a time; a velkor data set is read whole. Another source (the
// descriptors of structures, say) plugs in by implementing CompoundSource.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "predict/model_file.h"

namespace velkit {

struct CompoundRow {
  std::string id;
  std::size_t line = 0;             // the line its row starts on (a data set: its row)
  std::vector<double> descriptors;  // the model's descriptors, in model order
  std::optional<double> observed;   // with an activity column, when the cell holds a number
  std::string problem;              // why it cannot be predicted; empty when it can
  std::string smiles;               // the structure, when the compounds came as structures
};

class CompoundSource {
 public:
  virtual ~CompoundSource() = default;
  // The next compound; false at the end of the source or when it cannot be read on (error()).
  virtual bool next(CompoundRow& row) = 0;
  virtual const std::string& error() const = 0;
  // What was read, for the summary: "table new.csv (separator ,); ids: name" ...
  virtual std::string description() const = 0;
  // "line" or "row", the word for CompoundRow::line.
  virtual const char* place() const { return "line"; }
};

struct SourceOptions {
  std::optional<std::string> id_column;        // default: as velkit import chooses it
  std::optional<std::string> activity_column;  // the observed activities, when given
};

// Opens a table or a velkor data set for the model. Null when it cannot be used at all, with
// `error` listing every model descriptor the table lacks at once, or naming the column or file.
std::unique_ptr<CompoundSource> open_compound_source(const std::string& path,
                                                     const PredictionModel& model,
                                                     const SourceOptions& options,
                                                     std::string& error);

// True when the file begins as a velkor data set does (a parameter block or the line "X").
bool looks_like_velkor_data_set(const std::string& path);

}  // namespace velkit
