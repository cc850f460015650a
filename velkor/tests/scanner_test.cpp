#include "scanner.h"

#include <gtest/gtest.h>

#include "test_support.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using velkor_test::TextStream;

TEST(Scanner, IntegerReadsFollowTheCLibrary) {
  struct Case {
    const char* text;
    int value;
    int next;  // the character left unread
  };
  const Case cases[] = {
      {"42\n", 42, '\n'},   {"  \n\t-7x", -7, 'x'}, {"010 ", 8, ' '},   {"0x1F;", 31, ';'},
      {"0X1f\n", 31, '\n'}, {"+5", 5, EOF},         {"09", 0, '9'},     {"0xg", 0, 'x'},
      {"20f\n", 20, 'f'},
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
      {".5 ", 0.5, ' '},      {"7.", 7.0, EOF},       {"2ex", 2.0, 'e'},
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
