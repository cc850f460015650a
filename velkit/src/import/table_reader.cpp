#include "import/table_reader.h"

#include <csv.h>

#include <cctype>
#include <fstream>
#include <limits>
#include <memory>

#include "common/output_file.h"
#include "import/structure_file.h"

namespace velkit {

char detect_separator(std::string_view header_line) {
  std::size_t tabs = 0, semicolons = 0, commas = 0;
  bool quoted = false;
  for (char c : header_line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    tabs += c == '\t';
    semicolons += c == ';';
    commas += c == ',';
  }
  if (tabs == 0 && semicolons == 0 && commas == 0) return 0;
  if (tabs >= semicolons && tabs >= commas) return '\t';
  return semicolons >= commas ? ';' : ',';
}

namespace {

// What libcsv's callbacks fill while the table is parsed.
struct ParseState {
  Table* table = nullptr;
  const std::string* source = nullptr;
  bool in_header = true;
  std::size_t line = 1;            // the physical line being fed to the parser
  std::size_t row_start_line = 1;  // the line the current row started on
  bool awaiting_row = true;        // the last row has ended; the next line holding text starts one
  std::size_t fields_in_row = 0;
  std::string_view line_text;  // the physical line being fed to the parser
  std::string error;
};

// Whether a line holds a digit, a comma and a digit: a decimal comma, in a comma-separated table
// the likely cause of a row with more fields than the header.
bool decimal_comma_in(std::string_view line) {
  for (std::size_t i = 1; i + 1 < line.size(); ++i)
    if (line[i] == ',' && std::isdigit(static_cast<unsigned char>(line[i - 1])) &&
        std::isdigit(static_cast<unsigned char>(line[i + 1])))
      return true;
  return false;
}

std::string separator_name(char separator) {
  if (separator == '\t') return "tab";
  return std::string("\"") + separator + "\"";
}

void on_field(void* text, std::size_t length, void* data) {
  auto& state = *static_cast<ParseState*>(data);
  if (!state.error.empty()) return;
  Table& table = *state.table;
  const std::string_view field(length ? static_cast<const char*>(text) : "", length);
  if (state.in_header) {
    table.header.emplace_back(field);
  } else if (state.fields_in_row < table.column_count()) {
    if (table.cell_text.size() + length + 1 > std::numeric_limits<std::uint32_t>::max()) {
      state.error = *state.source + ": the table holds more than 4 GB of cell text";
      return;
    }
    table.cell_text.append(field);
    table.cell_text.push_back('\0');
    table.cell_starts.push_back(static_cast<std::uint32_t>(table.cell_text.size()));
  }
  ++state.fields_in_row;
}

void on_row_end(int, void* data) {
  auto& state = *static_cast<ParseState*>(data);
  if (!state.error.empty()) return;
  Table& table = *state.table;
  if (state.in_header) {
    state.in_header = false;
  } else if (state.fields_in_row != table.column_count()) {
    state.error = *state.source + ", line " + std::to_string(state.row_start_line) + ": " +
                  std::to_string(state.fields_in_row) + " fields, but the header has " +
                  std::to_string(table.column_count()) + " (separator " +
                  separator_name(table.separator) + ")";
    if (table.separator == ',' && state.fields_in_row > table.column_count() &&
        decimal_comma_in(state.line_text))
      state.error +=
          "; decimal commas split the fields of a comma-separated table: save it with "
          "semicolons between the fields and give --sep ';', or write decimal points";
    return;
  } else {
    table.row_lines.push_back(state.row_start_line);
  }
  state.fields_in_row = 0;
  state.awaiting_row = true;
}

int space_but_not_tab(unsigned char c) { return c == ' '; }

std::string_view first_line(std::string_view content) {
  return content.substr(0, content.find_first_of("\r\n"));
}

// The end of the physical line that starts at `from`: after its LF, CR LF or lone CR.
std::size_t line_end(std::string_view content, std::size_t from) {
  const std::size_t end = content.find_first_of("\r\n", from);
  if (end == std::string_view::npos) return content.size();
  if (content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n') return end + 2;
  return end + 1;
}

}  // namespace

std::string parse_table(std::string_view content, char separator, const std::string& source,
                        Table& table) {
  table = Table{};
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  if (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF"))
    return source + ": the table is UTF-16 text; save it as UTF-8 (or plain) text";
  if (first_line(content).find_first_not_of(" \t") == std::string_view::npos)
    return source + ": the first line must be the header row, and it is empty";
  if (separator == 0) separator = detect_separator(first_line(content));
  if (separator == 0) {
    if (std::string hint = structure_file_hint(content, source); !hint.empty()) return hint;
    return source +
           ": no comma, semicolon or tab in the header line; give the separator "
           "with --sep";
  }
  table.separator = separator;
  table.cell_starts.push_back(0);

  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) return "out of memory";
  std::unique_ptr<csv_parser, decltype(&csv_free)> owner(&parser, csv_free);
  csv_set_delim(&parser, static_cast<unsigned char>(separator));
  csv_set_space_func(&parser, space_but_not_tab);

  ParseState state;
  state.table = &table;
  state.source = &source;
  for (std::size_t from = 0; from < content.size() && state.error.empty(); ++state.line) {
    const std::size_t to = line_end(content, from);
    state.line_text = content.substr(from, to - from);
    if (state.awaiting_row && content.find_first_not_of("\r\n", from) < to) {
      state.row_start_line = state.line;
      state.awaiting_row = false;
    }
    if (csv_parse(&parser, content.data() + from, to - from, on_field, on_row_end, &state) !=
        to - from) {
      return source + ", line " + std::to_string(state.line) + ": " +
             (csv_error(&parser) == CSV_EPARSE
                  ? std::string("a quote mark out of place (a quoted field must be quoted "
                                "whole, and a quote inside it doubled)")
                  : std::string(csv_strerror(csv_error(&parser))));
    }
    from = to;
  }
  if (state.error.empty() && csv_fini(&parser, on_field, on_row_end, &state) != 0)
    return source + ", line " + std::to_string(state.row_start_line) +
           ": a quoted field is not closed before the end of the file";
  if (!state.error.empty()) return state.error;
  table.cell_starts.back() = static_cast<std::uint32_t>(table.cell_text.size());
  return {};
}

std::string read_table_file(const std::string& path, char separator, Table& table) {
  if (std::string problem = input_file_problem(path, "the table"); !problem.empty()) return problem;
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot open the table " + path;
  // Read straight into one string of the file's size: the text is held once.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  std::string content(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size < 0 || !in.read(content.data(), size)) return "cannot read the table " + path;
  return parse_table(content, separator, path, table);
}

}  // namespace velkit
