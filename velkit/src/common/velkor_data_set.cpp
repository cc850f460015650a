#include "common/velkor_data_set.h"

#include <cstdio>
#include <utility>

#include "checked_file.h"
#include "failure_line.h"
#include "names.h"

namespace velkit {

std::optional<DataSet> read_data_set_file(const std::string& path,
                                          std::optional<velkor::Parameters>* block,
                                          std::string& error) {
  // velkor prints its refusals; they go nowhere but the last lines, kept for the message.
  velkor::CheckedFile messages("/dev/null", false);
  if (messages.stream() == nullptr) {
    error = "Can not open /dev/null: " + messages.reason();
    return std::nullopt;
  }
  std::optional<velkor::Parameters> read_block;
  DataSet data;
  if (!velkor::read_data_set_file(path, messages.stream(), false, read_block, data)) {
    std::fflush(messages.stream());
    std::string message = velkor::message_first_line(messages.tail());
    if (message.empty()) message = "velkor's reader refuses the file";
    // velkor's messages name the file but not always; ours always do.
    if (message.find(path) == std::string::npos) message = path + ": " + message;
    error = message;
    return std::nullopt;
  }
  if (block) *block = read_block;
  return data;
}

std::vector<std::string> descriptor_names(const DataSet& data) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(data.n));
  for (int j = 0; j < data.n; ++j) names.emplace_back(velkor::name_at(data.names, j));
  return names;
}

std::optional<int> column_of(const DataSet& data, const std::string& name) {
  for (int j = 0; j < data.n; ++j)
    if (velkor::name_at(data.names, j) == name) return j;
  return std::nullopt;
}

DataSet make_data_set(const std::vector<std::string>& names, std::vector<double> values,
                      std::vector<double> activities) {
  DataSet data;
  for (const std::string& name : names) velkor::append_name(data.names, name);
  data.n = static_cast<int>(names.size());
  data.m = static_cast<int>(activities.size());
  data.x = std::move(values);
  data.y = std::move(activities);
  return data;
}

}  // namespace velkit
