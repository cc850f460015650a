#include "keyword_lines.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "shard.h"

namespace velkor {

KeywordLineReader::KeywordLineReader(std::FILE* in)
    : in_(in), hash_(fnv1a_start), before_line_(fnv1a_start) {}

bool KeywordLineReader::next_line() {
  std::string line;
  int c;
  while ((c = std::fgetc(in_)) != EOF && c != '\n') line += static_cast<char>(c);
  if (c == EOF && line.empty()) return false;
  if (c == '\n') line += '\n';
  before_line_ = hash_;
  hash_ = fnv1a(line.data(), line.size(), hash_);
  ++line_no_;
  words_.clear();
  std::istringstream split(line);
  for (std::string w; split >> w;) words_.push_back(w);
  return true;
}

bool parse_count(const std::string& text, std::uint64_t& value, int base) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text.c_str(), &end, base);
  return !text.empty() && text[0] != '-' && *end == '\0' && errno == 0;
}

bool parse_int(const std::string& text, int& value) {
  char* end = nullptr;
  errno = 0;
  const long read = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || read < -2147483647L || read > 2147483647L) {
    return false;
  }
  value = static_cast<int>(read);
  return true;
}

bool parse_double(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0';
}

}  // namespace velkor
