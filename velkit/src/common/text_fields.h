// Small helpers for the fields of a line of text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velkit {

// The fields of a tab-separated line, empty ones included: "a\t\tb" gives "a", "", "b".
std::vector<std::string> split_tabs(const std::string& line);

// The text without its leading and trailing blanks and tabs.
std::string_view trimmed(std::string_view text);

}  // namespace velkit
