// Reading a calculator's descriptor table: comma-, semicolon- or tab-separated text with a header
// row, RFC 4180 quoting (libcsv), LF, CR LF or CR line ends and an optional UTF-8 byte-order mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velkit {

// The cells of a table as read, text only. All data cells live in one buffer, each followed by a
// NUL, so a large table costs its own size plus one offset per cell.
struct Table {
  std::vector<std::string> header;
  std::vector<std::size_t> row_lines;  // the file line each data row starts on (header: line 1)
  char separator = ',';

  std::size_t column_count() const { return header.size(); }
  std::size_t row_count() const { return row_lines.size(); }
  std::string_view cell(std::size_t row, std::size_t column) const {
    const std::size_t index = row * header.size() + column;
    return std::string_view(cell_text.data() + cell_starts[index],
                            cell_starts[index + 1] - 1 - cell_starts[index]);
  }

  std::string cell_text;                   // every data cell, each followed by a NUL
  std::vector<std::uint32_t> cell_starts;  // row-major offsets into cell_text, then its size
};

// The separator of a header line: the most frequent of tab, semicolon and comma outside quotes
// (ties in that order), or 0 when the line holds none of them.
char detect_separator(std::string_view header_line);

// A table read row by row, so that a table of any length costs the memory of one row: the parser
// behind parse_table, fed one physical line at a time from a stream or from text in memory.
class TableRowReader {
 public:
  // Rows from `in` (read in blocks) or from `content` (which must outlive the reader).
  TableRowReader(std::istream& in, char separator, std::string source);
  TableRowReader(std::string_view content, char separator, std::string source);
  ~TableRowReader();
  TableRowReader(const TableRowReader&) = delete;
  TableRowReader& operator=(const TableRowReader&) = delete;

  // Reads the header row: false when it cannot, with error() naming the source and the line.
  bool read_header();
  const std::vector<std::string>& header() const;
  char separator() const;

  // Reads the next data row: true when there is one; false at the end of the table or on an
  // error, which error() then names (with the line).
  bool next_row();
  std::size_t field_count() const;
  std::string_view field(std::size_t column) const;
  std::size_t line() const;  // the file line the row starts on
  const std::string& error() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Parses a whole table held in `content`. `separator` 0 detects it from the header line. False
// when it cannot, with `error` naming `source` and the line.
bool parse_table(std::string_view content, char separator, const std::string& source, Table& table,
                 std::string& error);

// Reads the file `path` and parses it as parse_table does.
bool read_table_file(const std::string& path, char separator, Table& table, std::string& error);

}  // namespace velkit
