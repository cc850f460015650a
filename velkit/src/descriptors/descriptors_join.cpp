#include "descriptors/descriptors_join.h"

#include <csv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "common/output_file.h"
#include "common/text_fields.h"

namespace velkit {

namespace {

using Record = std::vector<std::string>;

struct ParseState {
  Record record;
  std::vector<Record> records;
};

void end_field(void* text, std::size_t length, void* state) {
  static_cast<ParseState*>(state)->record.emplace_back(static_cast<const char*>(text), length);
}

void end_record(int, void* state) {
  auto* parse = static_cast<ParseState*>(state);
  parse->records.push_back(std::move(parse->record));
  parse->record.clear();
}

// The separator the header line holds most of: comma, semicolon or tab.
unsigned char separator_of(const std::string& text) {
  const std::string header = text.substr(0, text.find('\n'));
  unsigned char best = ',';
  std::size_t most = 0;
  for (unsigned char candidate : {',', ';', '\t'}) {
    const std::size_t count = static_cast<std::size_t>(
        std::count(header.begin(), header.end(), static_cast<char>(candidate)));
    if (count > most) {
      most = count;
      best = candidate;
    }
  }
  return best;
}

bool parse_records(const std::string& path, std::vector<Record>* records, std::string& error) {
  if (!check_input_file(path, "the activity table", error)) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "can not open the activity table " + path;
    return false;
  }
  std::ostringstream contents;
  contents << file.rdbuf();
  std::string text = contents.str();
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  csv_parser parser;
  if (csv_init(&parser, CSV_APPEND_NULL) != 0) {
    error = "no memory for the CSV reader";
    return false;
  }
  csv_set_delim(&parser, separator_of(text));
  ParseState state;
  const bool parsed =
      csv_parse(&parser, text.data(), text.size(), end_field, end_record, &state) == text.size() &&
      csv_fini(&parser, end_field, end_record, &state) == 0;
  if (!parsed) error = path + ": " + csv_strerror(csv_error(&parser));
  csv_free(&parser);
  *records = std::move(state.records);
  return parsed;
}

// The 0-based index of `wanted` (a header name, else a 1-based number), or -1.
int column_index(const Record& header, const std::string& wanted) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (trimmed(header[i]) == wanted) return static_cast<int>(i);
  }
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(wanted.c_str(), &end, 10);
  if (errno == 0 && end != wanted.c_str() && *end == '\0' && number >= 1 &&
      number <= static_cast<long>(header.size())) {
    return static_cast<int>(number - 1);
  }
  return -1;
}

bool parse_activity(const std::string& text, double* value) {
  const std::string number(trimmed(text));
  if (number.empty()) return false;
  char* end = nullptr;
  errno = 0;
  *value = std::strtod(number.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(*value);
}

}  // namespace

bool read_activity_table(const std::string& path, const std::string& id_column,
                         const std::string& activity_column, ActivityTable* table,
                         std::string& error) {
  std::vector<Record> records;
  if (!parse_records(path, &records, error)) return false;
  if (records.empty()) {
    error = "the activity table " + path + " is empty";
    return false;
  }
  const int id = column_index(records[0], id_column);
  const int activity = column_index(records[0], activity_column);
  for (const auto& [index, name] :
       {std::pair{id, id_column}, std::pair{activity, activity_column}}) {
    if (index < 0) {
      error = "the activity table " + path + " has no column " + name;
      return false;
    }
  }
  std::map<std::string, std::size_t> row_of_id;
  for (std::size_t r = 1; r < records.size(); ++r) {
    const Record& record = records[r];
    const std::string row = "row " + std::to_string(r + 1);
    if (record.size() == 1 && trimmed(record[0]).empty()) continue;  // a blank line
    if (static_cast<int>(record.size()) <= std::max(id, activity)) {
      table->problems.push_back(row + " has only " + std::to_string(record.size()) + " fields");
      continue;
    }
    const std::string compound(trimmed(record[static_cast<std::size_t>(id)]));
    double value = 0;
    if (!parse_activity(record[static_cast<std::size_t>(activity)], &value)) {
      table->problems.push_back(row + " (" + compound + "): the activity '" +
                                record[static_cast<std::size_t>(activity)] + "' is not a number");
      continue;
    }
    if (const auto [at, fresh] = row_of_id.emplace(compound, r + 1); !fresh) {
      error = "the id " + compound + " stands in rows " + std::to_string(at->second) + " and " +
              std::to_string(r + 1) + " of the activity table " + path;
      return false;
    }
    table->activities.push_back({compound, value});
  }
  return true;
}

JoinedSet join_activities(const DescriptorTable& descriptors, const ActivityTable& activities) {
  JoinedSet joined;
  std::map<std::string, double> activity_of;
  for (const Activity& activity : activities.activities) activity_of[activity.id] = activity.value;
  std::map<std::string, bool> has_row;
  for (const DescriptorRow& row : descriptors.rows) {
    has_row[row.id] = true;
    const auto found = activity_of.find(row.id);
    if (found == activity_of.end()) {
      joined.without_activity.push_back(row.id);
      continue;
    }
    joined.rows.push_back(&row);
    joined.activities.push_back(found->second);
  }
  for (const Activity& activity : activities.activities) {
    if (!has_row.count(activity.id)) joined.without_row.push_back(activity.id);
  }
  return joined;
}

}  // namespace velkit
