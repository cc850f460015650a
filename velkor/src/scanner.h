// Formatted reading over a C stream with the semantics of the C library's "%i", "%lf", "%s"
// and "%c" conversions. A carriage return directly before a line feed is not seen, as text
// files were read on the platform the data files come from. Owns nothing but its pushback.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace velkor {

class Scanner {
 public:
  explicit Scanner(std::FILE* stream) : stream_(stream) {}

  // Next character, EOF at the end. A tab and every character above the carriage return are
  // plain: counted on their line and returned at once.
  int get() {
    if (back_.empty()) {
      const int c = getc_unlocked(stream_);  // one reader per stream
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
  int raw();
  int special(int c);  // what get does with c from raw(): line ends, a CR before LF, NUL
  void skip_space();
  int skip_space_get();  // skip_space, then get: the first character that is no space
  void unget_special(int c);
  void refuse(const std::string& looked_at);
  std::optional<double> read_named_number(int c, std::string& text);
  bool take_word(int c, const char* word, std::string& text);
  int take_digits(int& c, int base, std::string& text);
  int take_exponent(int mark, std::string& text);

  std::FILE* stream_;
  std::string back_;  // pushed-back characters, last one on top
  bool eof_ = false;
  long line_count_ = 0;  // characters consumed on the current line
  long previous_line_count_ = 0;
  bool refused_on_line_ = false;
  long line_ = 1;
  long nul_line_ = 0;
};

}  // namespace velkor
