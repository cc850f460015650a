/*
 * Reads SMILES files, tables and SD files into one list of text records, each with an id and the
 * place it came from. A file is first loaded whole and unzipped, then cut into lines that are
 * views into that one string. The first line decides whether SMILES input is handled as a table or
 * as plain lines, while SD input is cut at its record delimiters. Activities are kept both as text
 * and as a parsed number, so that later steps can tell a missing value from an unreadable one.
 */
#include "structures/structure_input.h"

#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>

#include "common/text_fields.h"
#include "import/column_selection.h"
#include "import/table_reader.h"

namespace velkit {

namespace {

// The lines of `content` without their line ends (LF, CR LF), the last one even without one.
std::vector<std::string_view> lines_of(std::string_view content) {
  // The views point into `content`, so the caller must keep that string alive and unchanged while
  // it uses them.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes above 127 have where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The blank-separated words of a line.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Blanks at the end of the line leave start at the end with nothing after it; the test keeps
    // that from becoming an empty word.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// True when one of the first line's fields, split at tab, comma or semicolon, is `name` in any
// case (quotes around it allowed).
bool header_names(std::string_view first_line, const std::string& name) {
  const std::string wanted = lower(name);
  std::size_t start = 0;
  // With <= the empty field after a final separator is looked at too, and start then becomes size
  // + 1, which ends the loop.
  while (start <= first_line.size()) {
    std::size_t end = first_line.find_first_of("\t,;", start);
    if (end == std::string_view::npos) end = first_line.size();
    std::string field = lower(trimmed(first_line.substr(start, end - start)));
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
      field = field.substr(1, field.size() - 2);
    if (field == wanted) return true;
    start = end + 1;
  }
  return false;
}

// The usual headers of an id column, in the order they are looked for.
constexpr const char* kIdHeaders[] = {"id",    "name",      "molecule",          "compound",
                                      "title", "chembl_id", "molecule_chembl_id"};

// A column named in the options must exist or the read fails, but the id column is merely guessed
// when it is not named, and finding none is no error.
bool read_table_records(const std::string& path, std::string_view content,
                        const SmilesInputOptions& options, StructureInput* input,
                        std::string& error) {
  Table table;
  if (!parse_table(content, 0, path, table, error)) return false;
  const std::string smiles_choice =
      options.smiles_column.empty() ? "SMILES" : options.smiles_column;
  const auto smiles = find_column(table, smiles_choice, "--smiles-column", error);
  if (!smiles) return false;
  std::optional<std::size_t> id;
  if (!options.id_column.empty()) {
    id = find_column(table, options.id_column, "--id", error);
    if (!id) return false;
  } else {
    // The outer loop runs over the headers, so their order beats the column order: in a table with
    // the columns Name, SMILES, ID the third one is taken. The SMILES column itself is never used
    // as the id.
    for (const char* header : kIdHeaders) {
      for (std::size_t j = 0; j < table.column_count() && !id; ++j)
        if (j != *smiles && lower(table.header[j]) == header) id = j;
    }
  }
  std::optional<std::size_t> activity;
  if (!options.activity_column.empty()) {
    activity = find_column(table, options.activity_column, "--activity", error);
    if (!activity) return false;
  }
  input->where_word = "line";
  input->layout = std::string("table (separator ") +
                  (table.separator == '\t' ? std::string("tab") : std::string(1, table.separator)) +
                  ")";
  for (std::size_t i = 0; i < table.row_count(); ++i) {
    StructureRecord record;
    record.where = table.row_lines[i];
    record.text = std::string(trimmed(table.cell(i, *smiles)));
    record.id = id ? std::string(trimmed(table.cell(i, *id))) : std::string();
    // Covers both a table without an id column and an empty cell, so each record has an id to be
    // reported and joined by.
    if (record.id.empty()) record.id = "line" + std::to_string(record.where);
    if (activity) {
      record.activity_text = std::string(trimmed(table.cell(i, *activity)));
      // Text that is no number leaves activity unset while activity_text keeps it, so the message
      // about the compound can quote it.
      record.activity = parse_number(record.activity_text);
    }
    input->records.push_back(std::move(record));
  }
  return true;
}

}  // namespace

std::optional<double> parse_number(const std::string& text) {
  const std::string value(trimmed(text));
  if (value.empty()) return std::nullopt;
  // strtod reports a range error only through errno and does not clear it on success, so an old
  // value would reject a good number.
  errno = 0;
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  // The whole text must be used up: "7.1" passes, "7.1 nM" stops at the blank and is refused.
  // Overflow such as 1e999 and the words inf and nan, which strtod accepts, are refused as well.
  if (end != value.c_str() + value.size() || errno == ERANGE || !std::isfinite(number))
    return std::nullopt;
  return number;
}

bool read_possibly_gzipped(const std::string& path, std::string* content, std::string& error) {
  // zlib reads a file that is not gzip-compressed as it is.
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  content->clear();
  char buffer[1 << 16];
  for (;;) {
    const int got = gzread(file, buffer, sizeof buffer);
    if (got < 0) {
      int code = 0;
      const char* message = gzerror(file, &code);
      // The message is copied before gzclose, which frees the memory it lies in.
      error = "cannot read " + path + ": " +
              (code == Z_ERRNO ? std::string(std::strerror(errno)) : std::string(message));
      gzclose(file);
      return false;
    }
    if (got == 0) break;
    content->append(buffer, static_cast<std::size_t>(got));
  }
  // A gzip stream that ends too early can still read without an error; zlib then reports it on
  // closing, so this result must be checked.
  if (gzclose(file) != Z_OK) {
    error = "cannot read " + path + ": the compressed data are damaged or cut short";
    return false;
  }
  // Removes a UTF-8 byte order mark, which would otherwise stick to the first header or SMILES and
  // keep it from being recognised.
  if (content->rfind("\xEF\xBB\xBF", 0) == 0) content->erase(0, 3);
  return true;
}

bool read_smiles_input(const std::string& path, const SmilesInputOptions& options,
                       StructureInput* input, std::string& error) {
  std::string content;
  if (!read_possibly_gzipped(path, &content, error)) return false;
  if (content.find('\0') != std::string::npos) {
    error = path + " holds NUL bytes: not a SMILES file or table (UTF-16 text is not read)";
    return false;
  }
  const std::vector<std::string_view> lines = lines_of(content);
  std::size_t first = 0;
  while (first < lines.size() && trimmed(lines[first]).empty()) ++first;
  if (first == lines.size()) {
    error = path + " holds no structure";
    return false;
  }
  const std::string smiles_name = options.smiles_column.empty() ? "SMILES" : options.smiles_column;
  // Only the very first line can be a header. A SMILES column given by name sends the file to the
  // table reader without looking at the header, and the column search there decides whether it
  // exists.
  if (first == 0 && (!options.smiles_column.empty() || header_names(lines[0], smiles_name)))
    return read_table_records(path, content, options, input, error);
  if (!options.id_column.empty() || !options.activity_column.empty()) {
    error = path +
            " is a SMILES file without a header line: --id and --activity name columns "
            "of a table with a SMILES column (or use --activities TABLE)";
    return false;
  }
  input->where_word = "line";
  input->layout = "SMILES file";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string_view> words = words_of(lines[i]);
    // Skipped lines still count, so `where` and the made-up ids match what an editor shows: a
    // SMILES alone on the third line becomes line3 even if the first two are comments.
    if (words.empty() || words[0].front() == '#') continue;
    StructureRecord record;
    record.where = i + 1;
    record.text = std::string(words[0]);
    record.id = words.size() > 1 ? std::string(words[1]) : "line" + std::to_string(i + 1);
    input->records.push_back(std::move(record));
  }
  return true;
}

bool read_sd_input(const std::string& path, const SdInputOptions& options, StructureInput* input,
                   std::vector<std::string>* notes, std::string& error) {
  std::string content;
  if (!read_possibly_gzipped(path, &content, error)) return false;
  const std::vector<std::string_view> lines = lines_of(content);
  input->where_word = "record";
  input->layout = "SD file";
  std::size_t start = 0;
  std::size_t record_number = 0;
  while (start < lines.size()) {
    // Stops at the delimiter or at the end of the file, so a last record without "$$$$" is read as
    // well.
    std::size_t end = start;
    while (end < lines.size() && lines[end].substr(0, 4) != "$$$$") ++end;
    bool blank = true;
    for (std::size_t i = start; i < end && blank; ++i) blank = trimmed(lines[i]).empty();
    // Skipped before the counter goes up, so blank stretches take no record number.
    if (blank) {  // trailing blank lines after the last "$$$$"
      start = end + 1;
      continue;
    }
    ++record_number;
    StructureRecord record;
    record.molblock = true;
    record.where = record_number;
    std::size_t block_end = start;
    while (block_end < end && lines[block_end].substr(0, 6) != "M  END") ++block_end;
    std::string block;
    // Takes in the "M  END" line itself. Without one, block_end equals end, so the whole record
    // becomes the molblock and no data items are looked for.
    for (std::size_t i = start; i < std::min(block_end + 1, end); ++i) {
      block.append(lines[i]);
      block.push_back('\n');
    }
    record.text = std::move(block);
    std::string title(trimmed(lines[start]));
    // The data items: "> <NAME>" (or ">  <NAME> (1)"), then value lines up to a blank line.
    std::string id_value;
    bool id_found = false;
    bool activity_found = false;
    for (std::size_t i = block_end + 1; i < end; ++i) {
      const std::string_view line = lines[i];
      if (line.empty() || line[0] != '>') continue;
      const std::size_t open = line.find('<');
      // The search starts at '<' because the line itself begins with '>'. In ">  <IC50> (1)" open
      // is 3 and close is 8, which gives the four characters IC50.
      const std::size_t close = line.find('>', open == std::string_view::npos ? 0 : open);
      if (open == std::string_view::npos || close == std::string_view::npos) continue;
      const std::string name(line.substr(open + 1, close - open - 1));
      std::string value;
      std::size_t j = i + 1;
      for (; j < end && !trimmed(lines[j]).empty(); ++j) {
        if (!value.empty()) value.push_back('\n');
        value.append(lines[j]);
      }
      if (!options.id_property.empty() && name == options.id_property) {
        id_value = std::string(trimmed(value));
        id_found = true;
      }
      if (!options.activity_property.empty() && name == options.activity_property) {
        record.activity_text = std::string(trimmed(value));
        record.activity = parse_number(record.activity_text);
        activity_found = true;
      }
      // Goes on from the blank line that ended the value, so a value line starting with '>' is not
      // taken for a new item.
      i = j;
    }
    const std::string fallback = "record" + std::to_string(record_number);
    if (!options.id_property.empty()) {
      // A property that is present but blank counts as missing: the record number becomes the id
      // and a note says so. `notes` must therefore not be null when an id property is set.
      record.id = id_found && !id_value.empty() ? id_value : fallback;
      if (!id_found || id_value.empty())
        notes->push_back(fallback + " has no " + options.id_property + " property; its id is " +
                         fallback);
    } else {
      record.id = title.empty() ? fallback : title;
    }
    if (!options.activity_property.empty() && !activity_found) record.activity_text.clear();
    input->records.push_back(std::move(record));
    start = end + 1;
  }
  if (input->records.empty()) {
    error = path + " holds no SD record";
    return false;
  }
  return true;
}

}  // namespace velkit
