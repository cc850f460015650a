/*
 * Decides whether the models file beside a batch report can be used instead of the report's text.
 * The tests run one after another: the file is there, opens, parses, carries this report's
 * fingerprint and size, was made from this training set, and names the same descriptors block by
 * block. The first that fails returns nullopt, mostly with the reason in note.
 */
#include "validate/run_models.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace velkit {

std::optional<velkor::ModelsFile> read_run_models(const std::string& report_path,
                                                  const velkor::ParsedReport& report,
                                                  const DataSet& train, std::string& note) {
  note.clear();
  const std::string path = velkor::models_file_name(report_path);
  // The overload with an error_code does not throw, so a path that cannot be examined counts as
  // absent and leaves note empty.
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return std::nullopt;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "r"), std::fclose);
  if (!in) {
    note = path + " can not be opened; the report's text is used";
    return std::nullopt;
  }
  std::string error;
  std::optional<velkor::ModelsFile> file = velkor::read_models_file(in.get(), error);
  if (!file) {
    note = path + ", " + error + "; the report's text is used";
    return std::nullopt;
  }
  std::uint64_t bytes = 0;
  if (velkor::file_fingerprint(report_path, &bytes) != file->report_fingerprint ||
      bytes != file->report_bytes) {
    note = path + " was written with another report; the report's text is used";
    return std::nullopt;
  }
  if (velkor::data_set_fingerprint(train) != file->data_fingerprint) {
    note = path +
           " was written from another data set than the training set; the report's text "
           "is used";
    return std::nullopt;
  }
  // Counts are compared before elements, which keeps both indexes in range; the first difference
  // ends both loops.
  bool same = file->models.size() == report.models.size();
  for (std::size_t b = 0; same && b < report.models.size(); ++b) {
    const std::vector<velkor::ParsedCoefficient>& printed = report.models[b].descriptors;
    same = printed.size() == file->models[b].names.size();
    for (std::size_t z = 0; same && z < printed.size(); ++z) {
      const std::string& exact = file->models[b].names[z];
      // A marked "logP" also matches an exact "logP*", since the star may be part of the name.
      same = exact == printed[z].name || (printed[z].marked && exact == printed[z].name + "*");
    }
  }
  if (!same) {
    note = path + " holds other models than the report's blocks; the report's text is used";
    return std::nullopt;
  }
  return file;
}

}  // namespace velkit
