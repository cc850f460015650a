#include "elements.hpp"

#include <gtest/gtest.h>

namespace karvent {
namespace {

TEST(Elements, ThirteenSymbolsWithTheirProtonNumbers) {
  struct Case {
    const char* symbol;
    float value;
  };
  // Proton numbers from the periodic table.
  const Case cases[] = {{"H", 1},   {"C", 6},  {"O", 8},   {"N", 7},  {"S", 16},
                        {"Cl", 17}, {"F", 9},  {"Br", 35}, {"I", 53}, {"P", 15},
                        {"Se", 34}, {"K", 19}, {"Na", 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(element_value(c.symbol), c.value);
    float value = 0;
    ASSERT_TRUE(pattern_word_value(c.symbol, &value));
    EXPECT_EQ(value, c.value);
  }
}

TEST(Elements, CodesOnlyInPatternsAndCaseCounts) {
  float value = -7;
  ASSERT_TRUE(pattern_word_value("X", &value));
  EXPECT_EQ(value, 0.0f);
  ASSERT_TRUE(pattern_word_value("A", &value));
  EXPECT_EQ(value, 500.0f);
  for (const char* other : {"X", "A", "cl", "CL", "Si", "", "h"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(element_value(other), kUnknownElement);
  }
  EXPECT_FALSE(pattern_word_value("cl", &value));
}

TEST(Elements, UnknownValueIsNoTableOrReservedValue) {
  for (float reserved : {kEndMark, kNoAtom, kAnyAtom, 1.0f, 6.0f, 8.0f, 7.0f, 16.0f, 17.0f, 9.0f,
                         35.0f, 53.0f, 15.0f, 34.0f, 19.0f, 11.0f}) {
    EXPECT_NE(kUnknownElement, reserved);
  }
}

}  // namespace
}  // namespace karvent
