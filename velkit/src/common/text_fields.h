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

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_utf8(std::string_view text);

// The text as UTF-8: unchanged when it is UTF-8 already, otherwise read as Latin-1 (the usual
// encoding of calculators' tables with a "µ" or a "°" in a header) and converted.
std::string as_utf8(std::string_view text);

// The longest start of the UTF-8 `text` of at most `bytes` bytes that ends between characters.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes);

}  // namespace velkit
