// Formatted reading over a C stream with the semantics of the C library's "%i", "%lf", "%s"
// and "%c" conversions. A carriage return directly before a line feed is not seen, as text
// files were read on the platform the data files come from. Owns nothing but its pushback and,
// after read_in_blocks, a block of the file's text.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace velkor {

class Scanner {
 public:
  explicit Scanner(std::FILE* stream) : stream_(stream) {}
  Scanner(const Scanner&) = delete;  // its reads point into its own copy of the text
  Scanner& operator=(const Scanner&) = delete;

  // Next character, EOF at the end. A tab and every character above the carriage return are
  // plain: counted on their line and returned at once.
  int get() {
    if (back_.empty()) {
      const int c = next();
      if (plain(c)) {
        ++line_count_;
        return c;
      }
      if (c == EOF) eof_ = true;
      return special(c);
    }
    const int c = static_cast<unsigned char>(back_.back());
    if (plain(c)) {
      back_.pop_back();
      ++line_count_;
      return c;
    }
    return special(raw());
  }
  // Pushes c back (any number of characters).
  void unget(int c) {
    if (plain(c)) {  // only its count on the line changes
      back_.push_back(static_cast<char>(c));
      if (line_count_ > 0) --line_count_;
      return;
    }
    unget_special(c);
  }
  int peek();

  std::optional<int> read_int();           // "%i"
  std::optional<double> read_double();     // "%lf"
  std::optional<std::string> read_word();  // "%s"
  int read_char() { return get(); }        // "%c"

  // read_double's fast path alone: true with the value for a decimal number that lies whole in
  // the block read into memory (see read_decimal_in_memory); false, with nothing taken, for
  // everything else, which read_double then takes.
  bool read_decimal_in_block(double& value) {
    return back_.empty() && at_ < end_ && read_decimal_in_memory(value);
  }

  // True once a read has met the end of the stream (the C library's end-of-file indicator).
  bool eof() const { return eof_; }

  // True when something of the current line has been consumed, or a conversion has looked at
  // a character of it and refused it.
  bool line_touched() const { return line_count_ > 0 || refused_on_line_; }

  // Drops the rest of the current line including its line end.
  void drop_rest_of_line();

  // Skips a UTF-8 byte-order mark when the next three bytes are one; call at the start of a
  // file only.
  void skip_byte_order_mark();

  // When the stream is a regular file, reads the rest of it into memory in large blocks, and the
  // reads take their characters from there: the same characters as from the stream, at less
  // cost per character. Other streams (pipes, terminals) are left to be read as they come, a
  // character at a time. Call before the first read.
  void read_in_blocks();

  // The stream read (null for none).
  std::FILE* stream() const { return stream_; }

  // Number (from 1) of the line the next character belongs to.
  long line() const { return line_; }

  // Number of the first line on which a NUL byte has been read; 0 while none has.
  long nul_line() const { return nul_line_; }

  // Forgets the characters pushed back (used before flushing a terminal's type-ahead).
  void forget_pushback() { back_.clear(); }
  bool has_pushback() const { return !back_.empty(); }

 private:
  static bool plain(int c) { return c > '\r' || c == '\t'; }
  // The next character of the input, ahead of the pushback: from the blocks read into memory
  // while the file has any left, then from the stream (one reader per stream).
  int next() { return at_ < end_ ? *at_++ : next_block(); }
  int next_block();   // at the end of a block: the next block's first character, or the stream's
  bool fill_block();  // reads the next block of the file; false at its end
  int raw();
  int special(int c);  // what get does with c from raw(): line ends, a CR before LF, NUL
  void skip_space();
  int skip_space_get();  // skip_space, then get: the first character that is no space
  void unget_special(int c);
  void refuse(const std::string& looked_at);
  bool read_decimal_in_memory(double& value);
  std::optional<double> read_named_number(int c, std::string& text);
  bool take_word(int c, const char* word, std::string& text);
  int take_digits(int& c, int base, std::string& text);
  int take_exponent(int mark, std::string& text);

  std::FILE* stream_;
  std::unique_ptr<unsigned char[]> block_;  // a block of the file (read_in_blocks), NUL after it
  std::size_t block_size_ = 0;              // the most that block_ holds, the NUL not counted
  const unsigned char* at_ = nullptr;       // the next character of block_ not yet read
  const unsigned char* end_ = nullptr;      // the end of the text in block_
  std::string back_;                        // pushed-back characters, last one on top
  bool eof_ = false;
  long line_count_ = 0;  // characters consumed on the current line
  long previous_line_count_ = 0;
  bool refused_on_line_ = false;
  long line_ = 1;
  long nul_line_ = 0;
};

}  // namespace velkor
