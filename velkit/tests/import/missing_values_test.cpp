// Which cells hold numbers, and what goes when values are missing.
#include "import/missing_values.h"

#include <gtest/gtest.h>

#include <cmath>

#include "import/activity_column.h"

namespace {

TEST(CellNumber, NumbersMissingMarksAndText) {
  struct Case {
    const char* text;
    std::optional<double> number;
  };
  const Case cases[] = {
      {"1.68", 1.68},
      {" -9.338 ", -9.338},
      {"1e-05", 1e-05},
      {"+2", 2.0},
      {"True", 1.0},
      {"FALSE", 0.0},
      {"", std::nullopt},
      {"NaN", std::nullopt},
      {"nan", std::nullopt},
      {"NA", std::nullopt},
      {"N/A", std::nullopt},
      {"None", std::nullopt},
      {"null", std::nullopt},
      {"inf", std::nullopt},
      {"-Infinity", std::nullopt},
      {"1e400", std::nullopt},
      {"0x1p3", std::nullopt},
      {"1.5abc", std::nullopt},
      {"float division by zero (MDEC-14)", std::nullopt},
      {"c1ccccc1O", std::nullopt},
      {"1,5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(velkit::cell_number(c.text, false), c.number) << c.text;
  EXPECT_EQ(velkit::cell_number("1,5", true), 1.5);
  EXPECT_EQ(velkit::cell_number("-0,34", true), -0.34);
  EXPECT_EQ(velkit::cell_number("1,234,5", true), std::nullopt);
  // An underflow keeps the nearest double.
  EXPECT_EQ(velkit::cell_number("1e-400", false), 0.0);
}

// Four compounds; descriptor a is complete, b misses compound 1, c misses compounds 1 and 2.
velkit::DescriptorColumns three_descriptors() {
  return {{"a", "b", "c"}, {{1, 2, 3, 4}, {1, NAN, 3, 5}, {2, NAN, NAN, 1}}};
}

std::vector<std::size_t> dropped_indices(const std::vector<velkit::Drop>& drops) {
  std::vector<std::size_t> indices;
  for (const velkit::Drop& drop : drops) indices.push_back(drop.index);
  return indices;
}

TEST(ResolveMissing, EachPolicyDropsWhatItSays) {
  const std::vector<double> activities = {1, 2, 3, 4};
  using velkit::MissingPolicy;
  const auto by_descriptor =
      velkit::resolve_missing(three_descriptors(), activities, MissingPolicy::drop_descriptors, 0);
  EXPECT_EQ(by_descriptor.kept_descriptors, (std::vector<std::size_t>{0}));
  EXPECT_EQ(by_descriptor.dropped_descriptors[1].reason, "missing in 2 compounds");
  const auto by_compound =
      velkit::resolve_missing(three_descriptors(), activities, MissingPolicy::drop_compounds, 0);
  EXPECT_EQ(by_compound.kept_compounds, (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(by_compound.dropped_compounds[0].reason, "missing b, c");
  // 0.25 of 4 compounds: b (missing in 1, not more than 1) stays, c (2) goes, then compound 1.
  const auto by_fraction =
      velkit::resolve_missing(three_descriptors(), activities, MissingPolicy::max_fraction, 0.25);
  EXPECT_EQ(by_fraction.kept_descriptors, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(dropped_indices(by_fraction.dropped_compounds), (std::vector<std::size_t>{1}));
}

TEST(ResolveMissing, ActivityAndEmptyCompoundsGoFirst) {
  velkit::DescriptorColumns table = {{"a", "b"}, {{1, NAN, 3, 4}, {5, NAN, 7, NAN}}};
  const auto outcome =
      velkit::resolve_missing(table, {1, 2, NAN, 4}, velkit::MissingPolicy::drop_descriptors, 0);
  ASSERT_EQ(outcome.dropped_compounds.size(), 2u);
  EXPECT_EQ(outcome.dropped_compounds[0].reason, "no descriptor value");
  EXPECT_EQ(outcome.dropped_compounds[1].reason, "activity missing");
  EXPECT_EQ(outcome.kept_compounds, (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(outcome.dropped_descriptors[0].reason, "missing in 1 compound");
}

}  // namespace

namespace {

TEST(QualifiedNumber, ARelationBeforeANumber) {
  struct Case {
    const char* text;
    std::optional<double> number;
  };
  const Case cases[] = {
      {"<5.48", 5.48},      {">10", 10.0},          {"<= 4.9", 4.9},         {" >=-1e-3", -1e-3},
      {"~6.6", 6.6},        {"5.48", std::nullopt}, {"=5.48", std::nullopt}, {"<", std::nullopt},
      {"<x", std::nullopt}, {"<<5", std::nullopt},  {"=<5", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(velkit::qualified_number(c.text, false), c.number) << c.text;
  EXPECT_EQ(velkit::qualified_number("<5,48", true), 5.48);
}

}  // namespace
