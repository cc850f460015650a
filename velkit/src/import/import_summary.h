// The cleaning summary of velkit import: as text for the console and as JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "import/import_run.h"

namespace velkit {

// What was read, kept and dropped (each drop with its reason), the renamed names, the split and
// the files written. After a failure (`failure` not empty) it shows what was read and dropped up to
// there; the failure itself is the caller's message.
void print_import_summary(std::ostream& out, const ImportRecord& record,
                          const std::string& failure);

// The same as JSON: {"table", "separator", "columns", "compounds", "descriptors", "renamed",
// "split", "files", "status", "failure"}.
nlohmann::ordered_json import_summary_json(const ImportRecord& record, const std::string& failure);

}  // namespace velkit
