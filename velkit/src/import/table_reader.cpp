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

std::string separator_name(char separator) {
  if (separator == '\t') return "tab";
  return std::string("\"") + separator + "\"";
}

// Whether a line holds a digit, a comma and a digit: a decimal comma, in a comma-separated table
// the likely cause of a row with more fields than the header.
bool decimal_comma_in(std::string_view line) {
  for (std::size_t i = 1; i + 1 < line.size(); ++i)
    if (line[i] == ',' && std::isdigit(static_cast<unsigned char>(line[i - 1])) &&
        std::isdigit(static_cast<unsigned char>(line[i + 1])))
      return true;
  return false;
}

int space_but_not_tab(unsigned char c) { return c == ' '; }

constexpr std::size_t kReadBlock = 1 << 20;

}  // namespace

struct TableRowReader::State {
  // Where the lines come from: `text` is the content in memory, or the part of the stream read
  // and not yet consumed (held in `storage`).
  std::istream* in = nullptr;
  std::string storage;
  std::string_view text;
  std::size_t at = 0;       // the start of the next physical line in `text`
  std::size_t scanned = 0;  // `text` from `at` to here holds no line end
  bool stream_ended = false;

  std::string source;
  char separator = 0;
  csv_parser parser{};
  bool parser_ready = false;
  bool finished = false;

  std::vector<std::string> header;
  bool in_header = true;
  std::size_t line = 0;            // the physical line last fed to the parser
  std::size_t row_start_line = 1;  // the line the current row started on
  bool awaiting_row = true;        // the last row has ended; the next line holding text starts one
  std::string_view line_text;      // the physical line being fed to the parser
  std::string row_text;            // the fields of the row being read, back to back
  std::vector<std::size_t> row_ends;
  bool row_ready = false;
  std::size_t ready_line = 0;
  std::string error;

  ~State() {
    if (parser_ready) csv_free(&parser);
  }

  bool more_text() {
    if (in == nullptr || stream_ended) return false;
    storage.erase(0, at);
    scanned -= at;
    at = 0;
    const std::size_t old = storage.size();
    storage.resize(old + kReadBlock);
    in->read(storage.data() + old, static_cast<std::streamsize>(kReadBlock));
    const auto got = static_cast<std::size_t>(in->gcount());
    storage.resize(old + got);
    if (got == 0) stream_ended = true;
    text = storage;
    return got > 0;
  }

  // The next physical line with its LF, CR LF or lone CR; false after the last.
  bool next_line(std::string_view& out) {
    for (;;) {
      const std::size_t end = text.find_first_of("\r\n", scanned);
      if (end != std::string_view::npos) {
        // A CR at the end of what was read may be the first half of a CR LF.
        if (text[end] == '\r' && end + 1 == text.size() && more_text()) continue;
        std::size_t to = end + 1;
        if (text[end] == '\r' && to < text.size() && text[to] == '\n') ++to;
        out = text.substr(at, to - at);
        at = scanned = to;
        return true;
      }
      scanned = text.size();
      if (more_text()) continue;
      if (at == text.size()) return false;
      out = text.substr(at);
      at = scanned = text.size();
      return true;
    }
  }

  static void on_field(void* field, std::size_t length, void* data) {
    auto& state = *static_cast<State*>(data);
    if (!state.error.empty()) return;
    if (length) state.row_text.append(static_cast<const char*>(field), length);
    state.row_ends.push_back(state.row_text.size());
  }

  static void on_row_end(int, void* data) {
    auto& state = *static_cast<State*>(data);
    if (!state.error.empty()) return;
    if (state.in_header) {
      state.in_header = false;
      for (std::size_t j = 0, from = 0; j < state.row_ends.size(); from = state.row_ends[j++])
        state.header.emplace_back(state.row_text, from, state.row_ends[j] - from);
      state.row_ready = true;
      state.ready_line = state.row_start_line;
    } else if (state.row_ends.size() != state.header.size()) {
      state.error = state.source + ", line " + std::to_string(state.row_start_line) + ": " +
                    std::to_string(state.row_ends.size()) + " fields, but the header has " +
                    std::to_string(state.header.size()) + " (separator " +
                    separator_name(state.separator) + ")";
      if (state.separator == ',' && state.row_ends.size() > state.header.size() &&
          decimal_comma_in(state.line_text))
        state.error +=
            "; decimal commas split the fields of a comma-separated table: save it with "
            "semicolons between the fields and give --sep ';', or write decimal points";
      return;
    } else {
      state.row_ready = true;
      state.ready_line = state.row_start_line;
    }
    state.awaiting_row = true;
  }

  // Feeds physical lines until a row has ended; false at the end of the text or on an error.
  bool parse_until_row_end() {
    row_ready = false;
    row_text.clear();
    row_ends.clear();
    std::string_view piece;
    while (error.empty() && !row_ready && !finished) {
      if (!next_line(piece)) {
        finished = true;
        if (csv_fini(&parser, on_field, on_row_end, this) != 0 && error.empty())
          error = source + ", line " + std::to_string(row_start_line) +
                  ": a quoted field is not closed before the end of the file";
        break;
      }
      ++line;
      line_text = piece;
      if (awaiting_row && piece.find_first_not_of("\r\n") != std::string_view::npos) {
        row_start_line = line;
        awaiting_row = false;
      }
      if (csv_parse(&parser, piece.data(), piece.size(), on_field, on_row_end, this) !=
          piece.size())
        error = source + ", line " + std::to_string(line) + ": " +
                (csv_error(&parser) == CSV_EPARSE
                     ? std::string("a quote mark out of place (a quoted field must be quoted "
                                   "whole, and a quote inside it doubled)")
                     : std::string(csv_strerror(csv_error(&parser))));
    }
    return error.empty() && row_ready;
  }
};

TableRowReader::TableRowReader(std::istream& in, char separator, std::string source)
    : state_(std::make_unique<State>()) {
  state_->in = &in;
  state_->separator = separator;
  state_->source = std::move(source);
}

TableRowReader::TableRowReader(std::string_view content, char separator, std::string source)
    : state_(std::make_unique<State>()) {
  state_->text = content;
  state_->separator = separator;
  state_->source = std::move(source);
}

TableRowReader::~TableRowReader() = default;

bool TableRowReader::read_header() {
  State& s = *state_;
  const std::string& source = s.source;
  while (s.text.size() < 3 && s.more_text()) {
  }
  if (s.text.starts_with("\xEF\xBB\xBF")) s.at = s.scanned = 3;
  if (s.text.starts_with("\xFF\xFE") || s.text.starts_with("\xFE\xFF")) {
    s.error = source + ": the table is UTF-16 text; save it as UTF-8 (or plain) text";
    return false;
  }
  // The first physical line, without taking it: the separator is found from it.
  std::size_t end;
  while ((end = s.text.find_first_of("\r\n", s.at)) == std::string_view::npos && s.more_text()) {
  }
  const std::string_view first =
      s.text.substr(s.at, end == std::string_view::npos ? end : end - s.at);
  if (first.find_first_not_of(" \t") == std::string_view::npos) {
    s.error = source + ": the first line must be the header row, and it is empty";
    return false;
  }
  if (s.separator == 0) s.separator = detect_separator(first);
  if (s.separator == 0) {
    // What was read so far (the whole of a file in memory, the first block of a stream).
    if (std::string hint = structure_file_hint(s.text.substr(s.at), source); !hint.empty()) {
      s.error = hint;
      return false;
    }
  }
  if (s.separator == 0) {
    s.error =
        source + ": no comma, semicolon or tab in the header line; give the separator with --sep";
    return false;
  }
  if (csv_init(&s.parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    s.error = "out of memory";
    return false;
  }
  s.parser_ready = true;
  csv_set_delim(&s.parser, static_cast<unsigned char>(s.separator));
  csv_set_space_func(&s.parser, space_but_not_tab);
  s.parse_until_row_end();
  s.in_header = false;
  return s.error.empty();
}

const std::vector<std::string>& TableRowReader::header() const { return state_->header; }
char TableRowReader::separator() const { return state_->separator; }
bool TableRowReader::next_row() { return state_->parse_until_row_end(); }
std::size_t TableRowReader::field_count() const { return state_->row_ends.size(); }
std::string_view TableRowReader::field(std::size_t column) const {
  const std::size_t from = column == 0 ? 0 : state_->row_ends[column - 1];
  return std::string_view(state_->row_text).substr(from, state_->row_ends[column] - from);
}
std::size_t TableRowReader::line() const { return state_->ready_line; }
const std::string& TableRowReader::error() const { return state_->error; }

bool parse_table(std::string_view content, char separator, const std::string& source, Table& table,
                 std::string& error) {
  table = Table{};
  TableRowReader reader(content, separator, source);
  if (!reader.read_header()) {
    error = reader.error();
    return false;
  }
  table.header = reader.header();
  table.separator = reader.separator();
  table.cell_starts.push_back(0);
  while (reader.next_row()) {
    for (std::size_t j = 0; j < reader.field_count(); ++j) {
      const std::string_view cell = reader.field(j);
      if (table.cell_text.size() + cell.size() + 1 > std::numeric_limits<std::uint32_t>::max()) {
        error = source + ": the table holds more than 4 GB of cell text";
        return false;
      }
      table.cell_text.append(cell);
      table.cell_text.push_back('\0');
      table.cell_starts.push_back(static_cast<std::uint32_t>(table.cell_text.size()));
    }
    table.row_lines.push_back(reader.line());
  }
  if (!reader.error().empty()) {
    error = reader.error();
    return false;
  }
  return true;
}

bool read_table_file(const std::string& path, char separator, Table& table, std::string& error) {
  if (!check_input_file(path, "the table", error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the table " + path;
    return false;
  }
  // Read straight into one string of the file's size: the text is held once.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  std::string content(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size < 0 || !in.read(content.data(), size)) {
    error = "cannot read the table " + path;
    return false;
  }
  return parse_table(content, separator, path, table, error);
}

}  // namespace velkit
