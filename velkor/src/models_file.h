// The models file a batch run writes beside its report (REPORT.models): the models of the
// report's blocks as exact values, with what they were found from, for programs that go on
// working with them. Lines of words, doubles in "%a" (exact to the bit), a fingerprint of the
// report it belongs to and of the data set as read, and a fingerprint of its own lines last, so
// that an edited file or one beside another report is refused:
//
//   velkor-models 1
//   report-bytes 4417
//   report-fingerprint 5a0e...        FNV-1a of the whole report
//   data-fingerprint 91c2...          data_set_fingerprint of the data set as read
//   parameters f 0x1.999999999999ap-1 4 0 0x1.999999999999ap-1 1
//                                     letter, max, model size, removal, min, heavy start
//   seed 1734800000                   (a search that draws at random)
//   certain 1 3                       (certain regression: the descriptors typed)
//   genes-kept 2                      (genetic algorithm)
//   mutation-period 0x1.9p+5          (genetic algorithm)
//   model 908 4 r2 q2|undefined r se f t-crit f-crit r-max|none
//   constant c error
//   descriptor first-column column c error name
//   ...                               (k descriptor lines; then the next model)
//   fingerprint 0f3b...
//   end
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "candidate.h"
#include "dataset.h"
#include "report.h"

namespace velkor {

struct ModelsFile {
  std::uint64_t report_bytes = 0;
  std::uint64_t report_fingerprint = 0;
  std::uint64_t data_fingerprint = 0;
  Parameters parameters;  // no_compounds and no_descriptors are not recorded
  SearchAnswers answers;
  std::vector<ModelSummary> models;  // in report order; first_columns name the data as read
};

// The models file's name for a report file.
std::string models_file_name(const std::string& report_file);

// FNV-1a of the data set's counts, names, X values and activities, to the bit.
std::uint64_t data_set_fingerprint(const DataSet& data);

// FNV-1a of the file's bytes; nullopt when it cannot be read.
std::optional<std::uint64_t> file_fingerprint(const std::string& path, std::uint64_t* bytes);

// Writes the file's text; false when the stream reports a write error.
bool write_models_file(std::FILE* out, const ModelsFile& file);

// Reads a models file; on failure `error` says what is wrong with it and nothing is returned.
std::optional<ModelsFile> read_models_file(std::FILE* in, std::string& error);

// After a batch run's closing line (the report flushed): the models file of `result` beside
// the report, written under a temporary name and renamed, so that it is whole or absent.
// `data_fingerprint` is that of the data set as read, before conditioning. False when it
// cannot be written (`error` says why).
bool put_models_file(const std::string& report_file, std::uint64_t data_fingerprint,
                     const Parameters& params, const SearchResult& result, std::string& error);

}  // namespace velkor
