// The reader of the line-per-field files velkor writes beside a report (the shard sidecar and
// the models file): a keyword and its values on each line, every line fingerprinted as it is
// read, so that a file's last line can be checked against the fingerprint of those before it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace velkor {

class KeywordLineReader {
 public:
  explicit KeywordLineReader(std::FILE* in);

  // The next line split into words; false at the end of the file.
  bool next_line();

  const std::vector<std::string>& words() const { return words_; }
  int line_no() const { return line_no_; }
  // The fingerprint (FNV-1a) of the lines before the current one.
  std::uint64_t fingerprint_before_line() const { return before_line_; }

 private:
  std::FILE* in_;
  std::vector<std::string> words_;
  int line_no_ = 0;
  std::uint64_t hash_;
  std::uint64_t before_line_;
};

// A whole word read as a number; false when anything of it is left over or out of range.
bool parse_count(const std::string& text, std::uint64_t& value, int base = 10);
bool parse_int(const std::string& text, int& value);
bool parse_double(const std::string& text, double& value);

}  // namespace velkor
