#include "report_name.h"

namespace velkor {

// A "." in the first character does not count, so ./data.txt gives ./data.vkr.
std::string derived_report_name(const std::string& data_file) {
  std::size_t dot = data_file.size() > 1 ? data_file.find('.', 1) : std::string::npos;
  if (dot == std::string::npos) return data_file + ".vkr";
  return data_file.substr(0, dot + 1) + "vkr";
}

}  // namespace velkor
