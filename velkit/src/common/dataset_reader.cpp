/*
 * Parses a data set from text by cutting it into tokens that remember their line, then walking an
 * index over them: an optional block of seven parameters, the marker X with the names, the values,
 * the marker Y and the activities. Line ends matter only for the names; elsewhere the tokens
 * simply follow one another. The counts are derived from the tokens and compared with the block
 * when there is one, and the numbers are converted last. Every refusal is thrown as DataSetError,
 * so a caller gets a whole table or none.
 */
#include "common/dataset_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velkit {

namespace {

struct Token {
  std::string text;
  int line;
};

// White space and commas separate the values (velkor drops the one character after a value, so
// "1.2, 3.4" is a valid row there too).
std::vector<Token> split_tokens(std::istream& in) {
  // Separators in a row yield no empty token: "1.2,,3.4" gives two tokens, not three, so a
  // left-out value shows up later as a wrong count.
  std::vector<Token> tokens;
  std::string line;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    std::string current;
    for (char c : line) {
      if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
        if (!current.empty()) tokens.push_back({current, line_no});
        current.clear();
      } else {
        current.push_back(c);
      }
    }
    if (!current.empty()) tokens.push_back({current, line_no});
  }
  return tokens;
}

[[noreturn]] void refuse(const std::string& source, int line, const std::string& what) {
  throw DataSetError(source + ", line " + std::to_string(line) + ": " + what);
}

// The whole token must be one finite number. strtod also accepts "nan" and "inf", which isfinite
// turns away, and ERANGE catches values too large or too small for a double.
double parse_value(const Token& token, const std::string& source, const char* what) {
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(token.text.c_str(), &end);
  if (end == token.text.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
    refuse(source, token.line,
           std::string("'") + token.text + "' is not a usable number (" + what + ")");
  return value;
}

// An integer as velkor's "%i" reads it (leading 0 octal, 0x hexadecimal); `rest` receives what
// follows the digits.
long parse_integer(const Token& token, const std::string& source, const char* what,
                   std::string* rest) {
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(token.text.c_str(), &end, 0);
  if (end == token.text.c_str() || errno == ERANGE || (rest == nullptr && *end != '\0'))
    refuse(source, token.line,
           std::string("'") + token.text + "' is not an integer (" + what + ")");
  if (rest != nullptr) *rest = end;
  return value;
}

// Tells a parameter block from a data section by the first token alone. Indexing text[0] relies on
// split_tokens never storing an empty token.
bool is_integer_start(const std::string& text) {
  const char c = text[0];
  return (c >= '0' && c <= '9') || ((c == '+' || c == '-') && text.size() > 1);
}

// Consumes exactly seven tokens however they are spread over lines, and leaves `at` on the token
// after them, where the caller expects the marker X.
velkor::Parameters read_block(const std::vector<Token>& tokens, std::size_t& at,
                              const std::string& source) {
  // The order must match the cases of the switch below, since the same index picks the name for
  // the messages and the member to fill.
  const char* fields[] = {"number of compounds",
                          "number of descriptors and algorithm letter",
                          "max. correlation coefficient for the model",
                          "descriptors for the model",
                          "removing flag",
                          "min. correlation coefficient for removing",
                          "starting descriptor"};
  velkor::Parameters block;
  for (int field = 0; field < 7; ++field) {
    if (at >= tokens.size())
      throw DataSetError(source + ": the parameter block ends before the " + fields[field]);
    const Token& token = tokens[at++];
    switch (field) {
      case 0:
        block.no_compounds = static_cast<int>(parse_integer(token, source, fields[field], nullptr));
        break;
      case 1: {
        std::string letter;
        block.no_descriptors =
            static_cast<int>(parse_integer(token, source, fields[field], &letter));
        // "20 f" arrives as two tokens, which leaves the letter empty here and is refused; so is
        // "20fg", with two letters.
        if (letter.size() != 1)
          refuse(source, token.line,
                 "the algorithm letter must follow the descriptor count directly, as in 20f");
        block.algorithm = letter[0];
        break;
      }
      case 2:
        block.max = parse_value(token, source, fields[field]);
        break;
      case 3:
        block.use = static_cast<int>(parse_integer(token, source, fields[field], nullptr));
        break;
      case 4:
        block.remove = static_cast<int>(parse_integer(token, source, fields[field], nullptr));
        break;
      case 5:
        block.min = parse_value(token, source, fields[field]);
        break;
      default:
        block.start_no = static_cast<int>(parse_integer(token, source, fields[field], nullptr));
        break;
    }
  }
  return block;
}

bool starts_with_marker(const std::string& text, char marker) {
  // In ASCII the distance from 'A' to 'a' is added to the capital marker, so 'X' also matches 'x'.
  // Only the first character counts, which lets a name or value be joined to the marker.
  return !text.empty() && (text[0] == marker || text[0] == marker + ('a' - 'A'));
}

}  // namespace

DataSet read_data_set(std::istream& in, const std::string& source,
                      std::optional<velkor::Parameters>* block) {
  const std::vector<Token> tokens = split_tokens(in);
  if (tokens.empty()) throw DataSetError(source + ": the file is empty");
  DataSet table;
  std::optional<velkor::Parameters> parameters;
  std::size_t at = 0;
  if (is_integer_start(tokens[0].text)) parameters = read_block(tokens, at, source);

  // When the tokens have run out there is no token to blame, so the last one gives the line for
  // the message.
  if (at >= tokens.size() || !starts_with_marker(tokens[at].text, 'X'))
    refuse(source, at < tokens.size() ? tokens[at].line : tokens.back().line,
           "the data section must begin with the marker X");
  // The names stand on the marker's line, or on the next line when the marker stands alone.
  std::string first_name = tokens[at].text.substr(1);
  // "Xa b" gives the names a and b from the marker's line. With "X" alone, the line of the next
  // token is taken, which may be the same line, as in "X a b", or a later one.
  int names_line = tokens[at].line;
  ++at;
  if (!first_name.empty())
    table.names.push_back(first_name);
  else if (at < tokens.size())
    names_line = tokens[at].line;
  // Names are bounded by their line and not by a marker, so a descriptor name may begin with Y.
  // After this loop a token beginning with Y ends the values.
  while (at < tokens.size() && tokens[at].line == names_line)
    table.names.push_back(tokens[at++].text);
  if (table.names.empty()) refuse(source, names_line, "no descriptor names after the marker X");

  std::vector<Token> values;
  while (at < tokens.size() && !starts_with_marker(tokens[at].text, 'Y'))
    values.push_back(tokens[at++]);
  if (at >= tokens.size()) throw DataSetError(source + ": no marker Y before the end of the file");
  const int y_line = tokens[at].line;
  std::vector<Token> activities;
  // An activity joined to the marker, as in "Y1.5", is the first one; its text is taken without
  // the marker.
  if (tokens[at].text.size() > 1) activities.push_back({tokens[at].text.substr(1), y_line});
  for (++at; at < tokens.size(); ++at) activities.push_back(tokens[at]);

  const std::size_t n = table.names.size();
  // n is at least 1 here because an empty list of names was refused above. With 3 names, 12 values
  // make 4 rows, while 13 are refused.
  if (values.size() % n != 0)
    refuse(source, y_line,
           std::to_string(values.size()) + " values are not whole rows of " + std::to_string(n) +
               " descriptors");
  const std::size_t m = values.size() / n;
  if (parameters) {
    if (parameters->no_descriptors != static_cast<int>(n) ||
        parameters->no_compounds != static_cast<int>(m))
      throw DataSetError(
          source + ": the parameter block says " + std::to_string(parameters->no_compounds) +
          " compounds and " + std::to_string(parameters->no_descriptors) +
          " descriptors, the data hold " + std::to_string(m) + " and " + std::to_string(n));
    // velkor reads m activities and nothing after them.
    if (activities.size() > m) activities.resize(m);
  }
  if (activities.size() != m)
    refuse(
        source, y_line,
        std::to_string(activities.size()) + " activities for " + std::to_string(m) + " compounds");
  table.values.reserve(values.size());
  for (const Token& value : values)
    table.values.push_back(parse_value(value, source, "descriptor value"));
  for (const Token& value : activities)
    table.activities.push_back(parse_value(value, source, "activity"));
  // Assigned only once everything has been read, so the caller's variable is untouched when an
  // exception is thrown.
  if (block) *block = parameters;
  return table;
}

DataSet read_data_set_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw DataSetError("Can not open the data set file '" + path + "'");
  return read_data_set(in, path);
}

}  // namespace velkit
