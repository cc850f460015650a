#include "pattern.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.hpp"

namespace karvent {
namespace {

// The row up to and including its end mark.
std::vector<float> row_of(const std::vector<float>& input, int row) {
  std::vector<float> values;
  for (int s = 0; s < kRowSlots; ++s) {
    values.push_back(input[static_cast<std::size_t>(row * kRowSlots + s)]);
    if (values.back() == -1.0f) break;
  }
  return values;
}

TEST(Pattern, WordsBecomeRows) {
  struct Case {
    const char* word;
    std::vector<float> row;
  };
  const Case cases[] = {
      {"N,Cl", {7, 17, -1}},
      {"C", {6, -1}},
      {"X", {0, -1}},
      {"A", {500, -1}},
      {"O,H,H", {8, 1, 1, -1}},
      {"Cl", {17, -1}},
      {"C,Cl", {6, 17, -1}},
      {"N,P", {7, 15, -1}},
      {"Na,K,Se,Br,I,F,S", {11, 19, 34, 35, 53, 9, 16, -1}},
      {"H,H,H,H,H,H,H,H,H", {1, 1, 1, 1, 1, 1, 1, 1, 1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    std::vector<float> input;
    std::string printed;
    bool ok = false;
    printed =
        karvent_test::capture([&](std::FILE* out) { ok = build_vector({c.word}, &input, out); });
    ASSERT_TRUE(ok) << printed;
    EXPECT_EQ(printed, "");
    EXPECT_EQ(row_of(input, 0), c.row);
  }
}

TEST(Pattern, UnrecognisableWordsAreRefused) {
  for (const char* word :
       {"ClH", "Cl,", "C,,H", "C,X", "A,C", "help", "", "c", "Ca", "H C", ",H", "Brr", "Si"}) {
    SCOPED_TRACE(word);
    std::vector<float> input;
    bool ok = true;
    const std::string printed = karvent_test::capture([&](std::FILE* out) {
      ok = build_vector({"C", word}, &input, out);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(printed, std::string("I can not recognize atoms in this argument: ") + word + "\n");
  }
}

TEST(Pattern, TenthSymbolIsTooManyAndNamesTheWordCount) {
  std::vector<float> input;
  bool ok = true;
  const std::string printed = karvent_test::capture([&](std::FILE* out) {
    ok = build_vector({"C", "O", "H,H,H,H,H,H,H,H,H,H", "N"}, &input, out);
  });
  EXPECT_FALSE(ok);
  // Four pattern words in all, whatever the position of the long one.
  EXPECT_EQ(printed, "Too many (i.e. more than 9) atoms in '4' - string: H,H,H,H,H,H,H,H,H,H\n");
}

TEST(Pattern, EveryWordGetsItsOwnRow) {
  std::vector<float> input;
  ASSERT_TRUE(build_vector({"C", "O", "N,Cl", "H"}, &input, stdout));
  ASSERT_EQ(input.size(), 4u * kRowSlots);
  EXPECT_EQ(row_of(input, 0), (std::vector<float>{6, -1}));
  EXPECT_EQ(row_of(input, 1), (std::vector<float>{8, -1}));
  EXPECT_EQ(row_of(input, 2), (std::vector<float>{7, 17, -1}));
  EXPECT_EQ(row_of(input, 3), (std::vector<float>{1, -1}));
}

}  // namespace
}  // namespace karvent
