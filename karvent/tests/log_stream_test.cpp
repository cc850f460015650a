#include "log_stream.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_support.hpp"

namespace karvent {
namespace {

// Opens `text` as a stream; the caller closes it.
std::FILE* open_text(const std::string& text) {
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  return file;
}

// The C library is the independent reference for every read below.
TEST(LogStream, IntegerReadsAsFscanfDoes) {
  const char* const cases[] = {"  42 rest", "-7,3", "+12x",         "010 ",      "0x1F ", "0",
                               "  abc",     "- 5",  "99999999999 ", "\n\n  3\n", "",      "0x"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    int expected = -12345;
    std::FILE* file = open_text(text);
    const int expected_count = std::fscanf(file, "%i", &expected);
    const int expected_next = std::fgetc(file);
    std::fclose(file);

    file = open_text(text);
    LogStream log(file);
    int value = -12345;
    const bool read = log.read_int(&value);
    EXPECT_EQ(read, expected_count == 1);
    // Overflow is clamped here; the C library leaves that value unspecified.
    if (read && std::string(text) != "99999999999 ") {
      EXPECT_EQ(value, expected);
    }
    EXPECT_EQ(log.get(), expected_next);
    std::fclose(file);
  }
}

TEST(LogStream, DoubleReadsAsFscanfDoes) {
  const char* const cases[] = {
      "  -0.69929   0.1",   "2S   ", "3D+1",        "1.5e-3x", "-.5 ",   ".x", "  inf ", "nan)",
      "-10.02021-10.02016", "12\n",  "0.00000\r\n", "7.",      "*******"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    double expected = -1;
    std::FILE* file = open_text(text);
    const int expected_count = std::fscanf(file, "%lf", &expected);
    const int expected_next = std::fgetc(file);
    std::fclose(file);

    file = open_text(text);
    LogStream log(file);
    double value = -1;
    const bool read = log.read_double(&value);
    EXPECT_EQ(read, expected_count == 1);
    if (read && expected == expected) {
      EXPECT_EQ(value, expected);
    }
    // A CR before LF is folded away by the stream, so compare with LF there.
    EXPECT_EQ(log.get(), expected_next == '\r' ? '\n' : expected_next);
    std::fclose(file);
  }
}

TEST(LogStream, TokenOfLimitedWidthIsReadInPieces) {
  std::FILE* file = open_text("  EIGENVALUES --  x\n");
  LogStream log(file);
  std::string token;
  ASSERT_TRUE(log.read_token(&token, 8));
  EXPECT_EQ(token, "EIGENVAL");
  ASSERT_TRUE(log.read_token(&token, 8));
  EXPECT_EQ(token, "UES");
  ASSERT_TRUE(log.read_token(&token, 2));
  EXPECT_EQ(token, "--");
  ASSERT_TRUE(log.read_token(&token, 0));
  EXPECT_EQ(token, "x");
  EXPECT_FALSE(log.at_end());
  EXPECT_FALSE(log.read_token(&token, 0));
  EXPECT_TRUE(log.at_end());
  std::fclose(file);
}

TEST(LogStream, CarriageReturnBeforeLineFeedIsNotSeen) {
  std::FILE* file = open_text("12\r\nab\rc\r\n");
  LogStream log(file);
  int value = 0;
  int c = 0;
  ASSERT_TRUE(log.read_int(&value));
  ASSERT_TRUE(log.read_char(&c));
  EXPECT_EQ(c, '\n');
  EXPECT_EQ(log.read_piece(80), "ab\rc\n");  // a lone CR stays
  std::fclose(file);
}

TEST(LogStream, PieceEndsAfterNewlineOrAtWidth) {
  std::FILE* file = open_text(" NAtoms=    3\nshort\n");
  LogStream log(file);
  EXPECT_EQ(log.read_piece(8), " NAtoms=");
  EXPECT_EQ(log.read_piece(8), "    3\n");
  EXPECT_EQ(log.read_piece(8), "short\n");
  EXPECT_FALSE(log.at_end());
  EXPECT_EQ(log.read_piece(8), "");
  EXPECT_TRUE(log.at_end());
  std::fclose(file);
}

TEST(LogStream, RewindStartsAgainAndClearsTheEnd) {
  std::FILE* file = open_text("a\nb");
  LogStream log(file);
  log.skip_line();
  log.skip_line();
  EXPECT_TRUE(log.at_end());
  log.rewind();
  EXPECT_FALSE(log.at_end());
  EXPECT_EQ(log.get(), 'a');
  std::fclose(file);
}

}  // namespace
}  // namespace karvent
