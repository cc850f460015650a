// The models file velkor writes beside a batch report (REPORT.models): the run's models and
// settings as exact values. validate takes the run's parameter block and answers from it when
// it belongs to the report and the training set; otherwise the report's text is all there is.
#pragma once

#include <optional>
#include <string>

#include "common/velkor_data_set.h"
#include "models_file.h"
#include "report_reader.h"

namespace velkit {

// The models file beside `report_path` when it is there, reads, and belongs to this report
// (its fingerprint), to this training set (the data's fingerprint) and to the report's blocks
// (the same models by name); nullopt otherwise, with `note` saying why a file that is there is
// not used (empty when there is none).
std::optional<velkor::ModelsFile> read_run_models(const std::string& report_path,
                                                  const velkor::ParsedReport& report,
                                                  const DataSet& train, std::string& note);

}  // namespace velkit
