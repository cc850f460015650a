#include "scanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using velkor_test::TextStream;

TEST(Scanner, IntegerReadsFollowTheCLibrary) {
  struct Case {
    const char* text;
    int value;
    int next;  // the character left unread
  };
  const Case cases[] = {
      {"42\n", 42, '\n'}, {"  \n\t-7x", -7, 'x'}, {"010 ", 8, ' '},
      {"0x1F;", 31, ';'}, {"0X1f\n", 31, '\n'},   {"+5", 5, EOF},
      {"09", 0, '9'},     {"0xg", 0, 'g'},        {"20f\n", 20, 'f'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextStream in(c.text);
    std::optional<int> value = in.scanner.read_int();
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, c.value);
    EXPECT_EQ(in.scanner.get(), c.next);
  }
}

// The C library itself is the second method: every text that fscanf converts must give the
// same value and leave the same characters unread; every text it refuses must be refused.
// Two known differences are left out: "0x." (glibc reads 0 from it, the scanner refuses a hex
// prefix without a digit) and integers beyond the int range (clamped instead of wrapped).
TEST(Scanner, ConversionsAgreeWithFscanf) {
  const char* texts[] = {
      "42\n",   "-7x",      "010 ",       "09",    "0x1F;",   "0xg",    "0x",         "-0x",
      "0x-1",   "+",        "-x",         "- 5",   "077",     "1e",     "1e+",        "1e+x",
      "2ex",    "0e",       "1E3",        "1.e2",  ".5.5",    "-.5",    "-.",         ".",
      ".e5",    "7.",       "1,5",        "12abc", "inf",     "infx",   "infi",       "infix",
      "infinx", "infinity", "INFINITY x", "-inf",  "+inf",    "in",     "nan",        "NAN",
      "-nan",   "nanx",     "nan(12)",    "na",    "0x1p3 ",  "0x1P-2", "0x1p",       "0x1p+x",
      "0x1.8",  "0x.8p1",   "0xp1",       "00x1",  "5.1\r\n", "3\r",    "\r\n 8\r\n",
  };
  for (const char* text : texts) {
    for (bool floating : {false, true}) {
      SCOPED_TRACE(std::string(text) + (floating ? " %lf" : " %i"));
      std::string bytes(text);
      std::FILE* f = fmemopen(bytes.data(), bytes.size(), "r");
      int int_value = 0;
      double double_value = 0.0;
      int converted =
          floating ? std::fscanf(f, "%lf", &double_value) : std::fscanf(f, "%i", &int_value);
      std::string c_rest;
      for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
        c_rest.push_back(static_cast<char>(c));
      }
      std::fclose(f);
      // Texts are read as binary here, so the C library sees a CR; the scanner does not see
      // one directly before a LF.
      std::string::size_type cr;
      while ((cr = c_rest.find("\r\n")) != std::string::npos) c_rest.erase(cr, 1);

      TextStream in(text);
      std::optional<double> read;
      if (floating) {
        read = in.scanner.read_double();
      } else if (std::optional<int> i = in.scanner.read_int()) {
        read = *i;
      }
      ASSERT_EQ(read.has_value(), converted == 1);
      if (!read) continue;
      const double expected = floating ? double_value : int_value;
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(*read));
      } else {
        EXPECT_EQ(*read, expected);
      }
      std::string rest;
      for (int c = in.scanner.get(); c != EOF; c = in.scanner.get()) {
        rest.push_back(static_cast<char>(c));
      }
      EXPECT_EQ(rest, c_rest);
    }
  }
}

TEST(Scanner, LoneCarriageReturnAtTheEndIsACharacter) {
  // The value is followed by one character, so the end of the stream is not met by its read.
  TextStream in("4.8\r");
  EXPECT_DOUBLE_EQ(*in.scanner.read_double(), 4.8);
  EXPECT_FALSE(in.scanner.eof());
  EXPECT_EQ(in.scanner.get(), '\r');
  EXPECT_EQ(in.scanner.get(), EOF);
  EXPECT_TRUE(in.scanner.eof());
}

TEST(Scanner, RefusedIntegerLeavesTheTokenUnread) {
  TextStream in("  abc\n");
  EXPECT_FALSE(in.scanner.read_int().has_value());
  EXPECT_FALSE(in.scanner.eof());
  EXPECT_TRUE(in.scanner.line_touched());
  EXPECT_EQ(in.scanner.get(), 'a');
}

TEST(Scanner, NumberReadsFollowTheCLibrary) {
  struct Case {
    const char* text;
    double value;
    int next;
  };
  const Case cases[] = {
      {"1.25\n", 1.25, '\n'}, {"-3e2,", -300.0, ','}, {"1e-05\t", 1e-05, '\t'},
      {".5 ", 0.5, ' '},      {"7.", 7.0, EOF},       {"2ex", 2.0, 'x'},
      {"0x1p3 ", 8.0, ' '},   {"1,2", 1.0, ','},      {"5.1\r\n", 5.1, '\n'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextStream in(c.text);
    std::optional<double> value = in.scanner.read_double();
    ASSERT_TRUE(value.has_value());
    EXPECT_DOUBLE_EQ(*value, c.value);
    EXPECT_EQ(in.scanner.get(), c.next);
  }
}

// Numbers of few digits and a small power of ten are read by a faster route than strtod's; the
// value must be strtod's to the bit, on either side of that route's limits: 2^53 as the digits,
// 10^22 as the power, leading zeros, points, signs, exponents with and without digits.
TEST(Scanner, EveryDecimalReadsAsStrtodReadsIt) {
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "+0.000",
                                    "1e-05",
                                    "9007199254740992",
                                    "9007199254740993",
                                    "1e22",
                                    "1e23",
                                    "-1e-22",
                                    "1e-23",
                                    "0.1",
                                    "123.456e-3",
                                    "1.e5",
                                    ".5e1",
                                    "4.35E+2",
                                    "007.250",
                                    "3.14159265358979",
                                    "0.000000000000000000001234",
                                    "1e000",
                                    "2e-0",
                                    "6.02e23",
                                    "1.7976931348623157e308"};
  velkor_test::TestRandom rnd{77};
  for (int i = 0; i < 3000; ++i) {
    const int digits = 1 + static_cast<int>(rnd.uniform() * 18);
    std::string text = rnd.uniform() < 0.3 ? "-" : "";
    const int point = static_cast<int>(rnd.uniform() * (digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + static_cast<int>(rnd.uniform() * 10));
    }
    if (rnd.uniform() < 0.5)
      text += "e" + std::to_string(static_cast<int>(rnd.uniform() * 60) - 30);
    texts.push_back(text);
  }
  std::string all;  // the same texts in one regular file, read in blocks
  const char* separators[] = {"\t", "\n", " ", "\r\n", "\t\n"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    TextStream in(text + " ");
    const std::optional<double> value = in.scanner.read_double();
    ASSERT_TRUE(value.has_value());
    const double expected = std::strtod(text.c_str(), nullptr);
    EXPECT_EQ(std::memcmp(&*value, &expected, sizeof expected), 0) << *value << " " << expected;
    all += text + separators[all.size() % 5];
  }
  const std::string path = testing::TempDir() + "/scanner_decimals.txt";
  velkor_test::write_file(path, all);
  std::FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  velkor::Scanner whole(file);
  whole.read_in_blocks();
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const std::optional<double> value = whole.read_double();
    ASSERT_TRUE(value.has_value());
    const double expected = std::strtod(text.c_str(), nullptr);
    EXPECT_EQ(std::memcmp(&*value, &expected, sizeof expected), 0) << *value << " " << expected;
  }
  EXPECT_FALSE(whole.read_double().has_value());
  std::fclose(file);
  std::remove(path.c_str());
}

TEST(Scanner, NonFiniteNumbers) {
  TextStream inf_text("-inf nan infinity ");
  EXPECT_EQ(*inf_text.scanner.read_double(), -HUGE_VAL);
  EXPECT_TRUE(std::isnan(*inf_text.scanner.read_double()));
  EXPECT_EQ(*inf_text.scanner.read_double(), HUGE_VAL);
  EXPECT_EQ(inf_text.scanner.get(), ' ');
}

TEST(Scanner, RefusedNumberAndEndOfInput) {
  TextStream bad("Y\n");
  EXPECT_FALSE(bad.scanner.read_double().has_value());
  EXPECT_EQ(bad.scanner.get(), 'Y');

  // A value that runs into the end of the stream sets the end-of-file indicator, as the
  // C library does: the data reader needs a line end after the last activity.
  TextStream last("4.8");
  EXPECT_DOUBLE_EQ(*last.scanner.read_double(), 4.8);
  EXPECT_TRUE(last.scanner.eof());

  TextStream empty("  \n ");
  EXPECT_FALSE(empty.scanner.read_double().has_value());
  EXPECT_TRUE(empty.scanner.eof());
}

TEST(Scanner, WordsAndCharacters) {
  TextStream in("X logP\tMR\r\n1.2");
  EXPECT_EQ(in.scanner.read_char(), 'X');
  EXPECT_EQ(*in.scanner.read_word(), "logP");
  EXPECT_EQ(in.scanner.read_char(), '\t');
  EXPECT_EQ(*in.scanner.read_word(), "MR");
  EXPECT_EQ(in.scanner.read_char(), '\n');  // CR LF is one line end
  EXPECT_EQ(in.scanner.read_char(), '1');
}

TEST(Scanner, LineTouchedDecidesWhatDiscardingDrops) {
  TextStream in("5 6\n\nf\n");
  EXPECT_FALSE(in.scanner.line_touched());
  EXPECT_EQ(*in.scanner.read_int(), 5);
  EXPECT_TRUE(in.scanner.line_touched());
  in.scanner.drop_rest_of_line();
  EXPECT_FALSE(in.scanner.line_touched());
  EXPECT_EQ(in.scanner.read_char(), '\n');  // Enter alone
  EXPECT_FALSE(in.scanner.line_touched());
  EXPECT_EQ(in.scanner.read_char(), 'f');
}

}  // namespace

namespace {

// A number's characters count on their line as if each had been taken by get(): line and
// line_touched after read_double equal those of a scanner that took the same characters one by
// one, for numbers that end at a tab, a space, a line end (LF or CR LF), a NUL and the end.
TEST(Scanner, NumbersCountTheirCharactersOnTheirLine) {
  const char* texts[] = {"12.5\t3", "  -0.25e-3 7", "\n\n 8\r\n9", "0.40000001\n",
                         "7",       "5.\t",         "\t.5x",       "010\r\n"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    TextStream all(text);
    int total = 0;
    while (all.scanner.get() != EOF) ++total;
    TextStream in(text);
    ASSERT_TRUE(in.scanner.read_double().has_value());
    const long line = in.scanner.line();
    const bool touched = in.scanner.line_touched();
    int rest = 0;
    while (in.scanner.get() != EOF) ++rest;
    TextStream by_hand(text);
    for (int i = 0; i < total - rest; ++i) by_hand.scanner.get();
    EXPECT_EQ(line, by_hand.scanner.line());
    EXPECT_EQ(touched, by_hand.scanner.line_touched());
  }
}

}  // namespace

namespace {

// Every read the scanner offers, in turn until the end, each logged with its result and the
// scanner's state after it (line, end of input, line touched, line of the first NUL).
std::string read_log(velkor::Scanner& in, bool byte_order_mark) {
  std::string log;
  if (byte_order_mark) in.skip_byte_order_mark();
  const auto state = [&] {
    log += " " + std::to_string(in.line()) + (in.eof() ? "E" : "-") +
           (in.line_touched() ? "T" : "-") + std::to_string(in.nul_line()) + "\n";
  };
  int after_end = 0;
  for (int step = 0; after_end < 8 && step < 100000; ++step) {
    switch (step % 6) {
      case 0:
      case 3: {
        const std::optional<double> value = in.read_double();
        char bits[32] = "none";
        if (value) std::snprintf(bits, sizeof bits, "%a", *value);
        log += std::string("d ") + bits;
        break;
      }
      case 1: {
        const std::optional<int> value = in.read_int();
        log += "i " + (value ? std::to_string(*value) : std::string("none"));
        break;
      }
      case 2: {
        const std::optional<std::string> word = in.read_word();
        log += "w " + (word ? *word : std::string("none"));
        break;
      }
      case 4:
        log += "c " + std::to_string(in.read_char());
        break;
      default: {
        const int c = in.peek();
        log += "p " + std::to_string(c) + " " + std::to_string(in.get());
        in.unget(c);
        log += " " + std::to_string(in.get());
        break;
      }
    }
    state();
    if (in.eof()) ++after_end;
  }
  return log;
}

// A regular file read into memory in blocks gives every read the same characters, values and
// states as the same bytes read from a stream character by character.
TEST(Scanner, AWholeFileReadsAsTheStreamReadsIt) {
  std::string long_digits(40, '7');
  std::vector<std::string> texts = {
      "",
      "\xEF\xBB\xBF"
      "5\n3f\n0.99\n2\n0\n0.8\n1\nX\ta\tb\nY\n",
      "\xEF\xBB",
      "42 -7x 010 09 0x1F; 0xg 0x -0x 0x-1 + -x - 5 077 1e 1e+ 1e+x 2ex 0e 1E3 1.e2 .5.5 -.5 -. . "
      ".e5 7. 1,5 12abc inf infx infi infix infinx infinity INFINITY x -inf +inf in nan NAN -nan "
      "nanx nan(12) na 0x1p3 0x1P-2 0x1p 0x1p+x 0x1.8 0x.8p1 0xp1 00x1 1e999 -1e-999",
      "X\ta\tb\r\n1.5\t2\r\n3\t4e-2\r\nY\r\n1\r2\r\n3\r",
      "1\t2\0003\n4\n" + long_digits + "." + long_digits + "\t" + long_digits + "\n5",
      "\n\n 8\r\n9\t\t0.40000001\n5.\t\t.5x\n010\r\n7",
  };
  // Tokens and separators of every kind in random order.
  const std::string tokens[] = {"0.25",  "-3",  "+1e-5", "7e", "1E+", "12345678901234567890",
                                "0x1p3", "inf", "nan",   "x",  ".",   "-",
                                "4.",    "09",  "1e400"};
  const std::string separators[] = {" ", "\t", "\n", "\r\n", "\r", "\v", std::string(1, '\0')};
  velkor_test::TestRandom rnd{5};
  for (int t = 0; t < 20; ++t) {
    std::string text;
    for (int i = 0; i < 40; ++i) {
      text += tokens[static_cast<int>(rnd.uniform() * 15)];
      text += separators[static_cast<int>(rnd.uniform() * (t < 10 ? 4 : 7))];
    }
    if (t % 2 == 1) text.pop_back();  // the last token at the end of the file
    texts.push_back(text);
  }
  // Files of about one block of the reads (128 KiB) and of many blocks: every kind of token is
  // cut by the end of a block somewhere, and the smaller files fill their one block or not.
  for (const std::size_t size : {std::size_t{1} << 17, (std::size_t{1} << 17) - 1,
                                 (std::size_t{1} << 17) + 1, (std::size_t{1} << 21) + 5}) {
    std::string text;
    while (text.size() < size) {
      text += tokens[static_cast<int>(rnd.uniform() * 15)];
      text += separators[static_cast<int>(rnd.uniform() * 4)];
    }
    text.resize(size);
    texts.push_back(text);
  }
  const std::string path = testing::TempDir() + "/scanner_whole_file.txt";
  for (const std::string& text : texts) {
    for (bool mark : {false, true}) {
      SCOPED_TRACE(text.size() > 200 ? text.substr(0, 200) + "..." : text);
      velkor_test::write_file(path, text);
      std::FILE* file = std::fopen(path.c_str(), "r");
      ASSERT_NE(file, nullptr);
      velkor::Scanner whole(file);
      whole.read_in_blocks();
      const std::string got = read_log(whole, mark);
      std::fclose(file);
      TextStream stream(text);
      EXPECT_EQ(got, read_log(stream.scanner, mark));
    }
  }
  std::remove(path.c_str());
}

}  // namespace
