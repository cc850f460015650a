#include "scanner.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace velkor {

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of a decimal number text that read_double accepted (sign, digits with at most one
// point, exponent), when it is exact to find fast: its digits as an integer M of at most 2^53
// and its power of ten t with |t| <= 22. Then M and 10^|t| are both doubles exactly, and the one
// correctly rounded product or quotient is the correctly rounded value of the decimal, which is
// what strtod returns. False for every other text (strtod decides).
bool exact_decimal(std::string_view text, double& value) {
  constexpr unsigned long long kLimit = 1ULL << 53;
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++at;
  unsigned long long mantissa = 0;
  int point_shift = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char ch = text[at];
    if (ch == '.') {
      point = true;
      continue;
    }
    if (ch < '0' || ch > '9') break;
    if (mantissa > (kLimit - 9) / 10) return false;
    mantissa = mantissa * 10 + static_cast<unsigned long long>(ch - '0');
    if (point) --point_shift;
  }
  int exponent = 0;
  if (at < text.size()) {
    if (text[at] != 'e' && text[at] != 'E') return false;
    ++at;
    bool exponent_negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      exponent_negative = text[at] == '-';
      ++at;
    }
    for (; at < text.size(); ++at) {
      if (text[at] < '0' || text[at] > '9' || exponent > 1000) return false;
      exponent = exponent * 10 + (text[at] - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }
  const int power = exponent + point_shift;
  if (power < -22 || power > 22) return false;
  const double digits = static_cast<double>(mantissa);
  value = power < 0 ? digits / kPowersOfTen[-power] : digits * kPowersOfTen[power];
  if (negative) value = -value;
  return true;
}

}  // namespace

int Scanner::raw() {
  if (!back_.empty()) {
    int c = static_cast<unsigned char>(back_.back());
    back_.pop_back();
    return c;
  }
  int c = next();
  if (c == EOF) eof_ = true;
  return c;
}

void Scanner::read_in_blocks() {
  struct stat info {};
  if (!stream_ || fstat(fileno(stream_), &info) != 0 || !S_ISREG(info.st_mode)) return;
  // Blocks of kBlock bytes; a smaller file in one block of one byte more than its size, so that
  // a file that has grown since shows it by filling it. One block is reused for the whole file:
  // it stays in the processor's cache, and no page of memory is mapped per block.
  constexpr std::size_t kBlock = std::size_t{1} << 17;
  const auto size = static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0);
  block_size_ = size < kBlock ? size + 1 : kBlock;
  // One byte more for the NUL behind the text. Not cleared: the reads see only what fread
  // filled, and that NUL.
  block_.reset(new (std::nothrow) unsigned char[block_size_ + 1]);
  if (block_) fill_block();  // without memory for it, the reads take the stream's characters
}

bool Scanner::fill_block() {
  const std::size_t got = std::fread(block_.get(), 1, block_size_, stream_);
  block_[got] = '\0';
  at_ = block_.get();
  end_ = at_ + got;
  return got > 0;
}

int Scanner::next_block() {
  if (block_ && fill_block()) return *at_++;
  return getc_unlocked(stream_);
}

// A character at or below the carriage return (or EOF): line ends, a CR before LF, NUL bytes.
int Scanner::special(int c) {
  if (c == '\r') {
    const bool ended = eof_;
    int next = raw();
    if (next == '\n') {
      c = '\n';
    } else if (next != EOF) {
      back_.push_back(static_cast<char>(next));
    } else {
      eof_ = ended;  // a lone CR is the last character; the read after it meets the end
    }
  }
  if (c == '\n') {
    previous_line_count_ = line_count_;
    line_count_ = 0;
    refused_on_line_ = false;
    ++line_;
  } else if (c != EOF) {
    ++line_count_;
    if (c == '\0' && nul_line_ == 0) nul_line_ = line_;
  }
  return c;
}

void Scanner::unget_special(int c) {
  if (c == EOF) return;
  back_.push_back(static_cast<char>(c));
  if (c == '\n') {
    line_count_ = previous_line_count_;
    --line_;
  } else if (line_count_ > 0) {
    --line_count_;
  }
}

int Scanner::peek() {
  int c = get();
  unget(c);
  return c;
}

// A digit is never a space, in any locale: the test is then left out.
int Scanner::skip_space_get() {
  int c;
  do {
    c = get();
  } while (c != EOF && !(c >= '0' && c <= '9') && std::isspace(c));
  return c;
}

void Scanner::skip_space() { unget(skip_space_get()); }

// A refused conversion leaves its characters unread but marks the line as looked at, so that
// discarding pending input drops the bad answer instead of keeping it for ever.
void Scanner::refuse(const std::string& looked_at) {
  for (auto it = looked_at.rbegin(); it != looked_at.rend(); ++it) unget(*it);
  if (!looked_at.empty() || (peek() != '\n' && peek() != EOF)) refused_on_line_ = true;
}

static int digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

std::optional<int> Scanner::read_int() {
  skip_space();
  std::string seen;
  int c = get();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = (c == '-');
    seen.push_back(static_cast<char>(c));
    c = get();
  }
  int base = 10;
  long long value = 0;
  bool any_digit = false;
  if (c == '0') {
    any_digit = true;
    base = 8;
    c = get();
    if (c == 'x' || c == 'X') {
      int after = get();
      if (digit_value(after) < 16) {
        base = 16;
        c = after;
      } else {  // "0x" without a hex digit reads as 0 with the x taken, as glibc does
        unget(after);
        return 0;
      }
    }
  }
  while (c != EOF && digit_value(c) < base) {
    any_digit = true;
    if (value <= static_cast<long long>(INT_MAX) + 1) value = value * base + digit_value(c);
    c = get();
  }
  unget(c);
  if (!any_digit) {
    refuse(seen);
    return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return static_cast<int>(value);
}

// Takes the longest prefix that a C floating-point conversion accepts: decimal with optional
// exponent, hexadecimal with optional binary exponent, inf, infinity and nan.
std::optional<double> Scanner::read_double() {
  if (back_.empty() && at_ < end_) {
    double value = 0.0;
    if (read_decimal_in_memory(value)) return value;
  }
  std::string text;
  int c = skip_space_get();
  if (c == '+' || c == '-') {
    text.push_back(static_cast<char>(c));
    c = get();
  }
  // tolower changes letters only: a digit or a point is no start of inf or nan in any locale.
  if (c != EOF && !(c >= '0' && c <= '9') && c != '.' &&
      (std::tolower(c) == 'i' || std::tolower(c) == 'n'))
    return read_named_number(c, text);
  bool hex = false;
  int leading = 0;  // a leading 0 taken while looking for an x behind it
  if (c == '0') {
    int next = get();
    if (next == 'x' || next == 'X') {
      int after = get();
      if (digit_value(after) < 16 || after == '.') {
        hex = true;
        text.push_back('0');
        text.push_back(static_cast<char>(next));
        c = after;
      } else {  // "0x" without a hex digit is no number
        unget(after);
        refuse(text + '0' + static_cast<char>(next));
        return std::nullopt;
      }
    } else {  // the 0 is the first digit: the digits go on from the character after it
      text.push_back('0');
      leading = 1;
      c = next;
    }
  }
  if (leading + take_digits(c, hex ? 16 : 10, text) == 0) {
    unget(c);
    refuse(text);
    return std::nullopt;
  }
  // Below 'A' no character is a letter, so none lower-cases to an exponent mark.
  if (c != EOF && c >= 'A' && std::tolower(c) == (hex ? 'p' : 'e')) c = take_exponent(c, text);
  unget(c);
  double value = 0.0;
  if (!hex && exact_decimal(text, value)) return value;
  return std::strtod(text.c_str(), nullptr);
}

// read_double for a decimal number that lies whole in the block read into memory, with its
// white space before it and the character after it, while nothing is pushed back: the same
// characters taken, the same state after and the same value as the reads character by
// character. False, with nothing taken, for every other input, which those reads then take:
// other white space, hexadecimal numbers, inf and nan, refusals, an exponent mark without
// digits, a number followed by a NUL or by the end of the block.
bool Scanner::read_decimal_in_memory(double& value) {
  // The block ends in a NUL, which is no digit, no space, no sign and no point: the scans stop
  // at the end without testing for it.
  const unsigned char* p = at_;
  const unsigned char* const end = end_;
  const auto digit = [](const unsigned char* at) { return *at >= '0' && *at <= '9'; };
  long line = line_;
  long count = line_count_;
  long previous = previous_line_count_;
  bool refused = refused_on_line_;
  for (;; ++p) {
    if (*p == ' ' || *p == '\t') {
      ++count;
    } else if (*p == '\n') {
      previous = count;
      count = 0;
      refused = false;
      ++line;
    } else {
      break;
    }
  }
  if (p == end) return false;
  // The value is found in the same pass, as exact_decimal finds it where it can: the digits as
  // an integer (at most 19 of them cannot overflow it), the count of those after the point and
  // the exponent (held below 10^6, far beyond where it can be exact). Where the value cannot
  // be found exactly so, strtod finds it, as it finds every value exact_decimal finds.
  unsigned long long mantissa = 0;
  int point_shift = 0;
  int exponent = 0;
  const unsigned char* const start = p;
  if (*p == '+' || *p == '-') ++p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return false;
  int digits = 0;
  for (; digit(p); ++p) {
    ++digits;
    mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  }
  if (*p == '.') {
    for (++p; digit(p); ++p) {
      ++digits;
      --point_shift;
      mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
  }
  if (digits == 0 || p == end) return false;
  if (*p == 'e' || *p == 'E') {
    const unsigned char* q = p + 1;
    const bool exponent_negative = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    if (!digit(q)) return false;
    for (; digit(q); ++q) {
      if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
    }
    if (exponent_negative) exponent = -exponent;
    p = q;
  } else if (*p >= 'A' && std::tolower(*p) == 'e') {
    return false;
  }
  // The character after the number is left unread. Taking it and giving it back, as the reads
  // character by character do, changes nothing that shows, but for the end of the input (met)
  // and a NUL (its line noted).
  if (p == end || *p == '\0') return false;
  const std::string_view text(reinterpret_cast<const char*>(start),
                              static_cast<std::size_t>(p - start));
  const int power = exponent + point_shift;
  if (digits <= 19 && mantissa <= (1ULL << 53) && power >= -22 && power <= 22) {
    const double whole = static_cast<double>(mantissa);
    value = power < 0 ? whole / kPowersOfTen[-power] : whole * kPowersOfTen[power];
    if (*start == '-') value = -value;
  } else {
    value = std::strtod(std::string(text).c_str(), nullptr);
  }
  at_ = p;
  line_ = line;
  line_count_ = count + (p - start);
  previous_line_count_ = previous;
  refused_on_line_ = refused;
  return true;
}

// "inf", "infinity" or "nan" in any case, starting at c, after the sign in `text`.
std::optional<double> Scanner::read_named_number(int c, std::string& text) {
  bool ok = std::tolower(c) == 'n' ? take_word(c, "nan", text) : take_word(c, "inf", text);
  if (!ok) {
    refuse(text);
    return std::nullopt;
  }
  if (text.back() == 'f' || text.back() == 'F') {
    c = get();
    if (c != EOF && std::tolower(c) == 'i') {
      // Once "inf" is followed by an i, only the whole "infinity" is a number.
      if (!take_word(c, "inity", text)) {
        refuse(text);
        return std::nullopt;
      }
    } else {
      unget(c);  // "inf" alone is complete
    }
  }
  return std::strtod(text.c_str(), nullptr);
}

// Takes `word` (lower case) case-insensitively from c on, all or nothing: on a mismatch every
// character goes back, c included.
bool Scanner::take_word(int c, const char* word, std::string& text) {
  std::string got;
  int ch = c;
  for (const char* w = word; *w; ++w) {
    if (ch == EOF || std::tolower(ch) != *w) {
      unget(ch);
      for (auto it = got.rbegin(); it != got.rend(); ++it) unget(*it);
      return false;
    }
    got.push_back(static_cast<char>(ch));
    ch = get();
  }
  unget(ch);
  text += got;
  return true;
}

// The digits of the given base with at most one point, from c on; c is left at the first
// character after them. Returns the count of digits taken.
int Scanner::take_digits(int& c, int base, std::string& text) {
  int digits = 0;
  if (base == 10 && back_.empty()) {
    // Nothing pushed back, so get() would read the input: the digits and the point are plain
    // characters, read here straight from it and counted on their line at the end;
    // only the character after them is taken as get() takes it.
    char held[32];
    int length = 0;
    long taken = 0;
    int ch = c;
    const auto hold = [&](int character) {
      if (length == static_cast<int>(sizeof held)) {
        text.append(held, static_cast<std::size_t>(length));
        length = 0;
      }
      held[length++] = static_cast<char>(character);
    };
    while (ch >= '0' && ch <= '9') {
      hold(ch);
      ++digits;
      ch = next();
      ++taken;
    }
    if (ch == '.') {
      hold(ch);
      ch = next();
      ++taken;
      while (ch >= '0' && ch <= '9') {
        hold(ch);
        ++digits;
        ch = next();
        ++taken;
      }
    }
    text.append(held, static_cast<std::size_t>(length));
    if (taken > 0) {
      line_count_ += taken - 1;  // the characters read before the last are plain
      if (plain(ch)) {
        ++line_count_;
      } else {
        if (ch == EOF) eof_ = true;
        ch = special(ch);
      }
    }
    c = ch;
    return digits;
  }
  if (base == 10) {  // the same steps, with the digit test written out
    while (c >= '0' && c <= '9') {
      text.push_back(static_cast<char>(c));
      ++digits;
      c = get();
    }
    if (c == '.') {
      text.push_back(static_cast<char>(c));
      c = get();
      while (c >= '0' && c <= '9') {
        text.push_back(static_cast<char>(c));
        ++digits;
        c = get();
      }
    }
    return digits;
  }
  while (c != EOF && digit_value(c) < base) {
    text.push_back(static_cast<char>(c));
    ++digits;
    c = get();
  }
  if (c == '.') {
    text.push_back(static_cast<char>(c));
    c = get();
    while (c != EOF && digit_value(c) < base) {
      text.push_back(static_cast<char>(c));
      ++digits;
      c = get();
    }
  }
  return digits;
}

// An exponent from its mark `mark` on; returns the character after it. An exponent mark (and
// sign) without digits is taken and adds nothing.
int Scanner::take_exponent(int mark, std::string& text) {
  std::string exponent(1, static_cast<char>(mark));
  int e = get();
  if (e == '+' || e == '-') {
    exponent.push_back(static_cast<char>(e));
    e = get();
  }
  if (e != EOF && std::isdigit(e)) {
    while (e != EOF && std::isdigit(e)) {
      exponent.push_back(static_cast<char>(e));
      e = get();
    }
    text += exponent;
  }
  return e;
}

std::optional<std::string> Scanner::read_word() {
  skip_space();
  std::string word;
  int c = get();
  while (c != EOF && !std::isspace(c)) {
    word.push_back(static_cast<char>(c));
    c = get();
  }
  unget(c);
  if (word.empty()) return std::nullopt;
  return word;
}

void Scanner::skip_byte_order_mark() {
  static constexpr unsigned char kMark[] = {0xEF, 0xBB, 0xBF};
  std::string seen;
  for (unsigned char expected : kMark) {
    int c = raw();
    if (c == EOF) break;
    seen.push_back(static_cast<char>(c));
    if (static_cast<unsigned char>(c) != expected) break;
  }
  if (seen.size() == 3 && static_cast<unsigned char>(seen[2]) == kMark[2]) return;
  for (auto it = seen.rbegin(); it != seen.rend(); ++it) back_.push_back(*it);
  eof_ = false;
}

void Scanner::drop_rest_of_line() {
  int c;
  do {
    c = get();
  } while (c != EOF && c != '\n');
}

}  // namespace velkor
