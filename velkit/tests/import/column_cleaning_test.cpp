// Constant and duplicate descriptors, and names made usable for velkor.
#include "import/column_cleaning.h"

#include <gtest/gtest.h>

namespace {

TEST(UnusableDescriptors, ConstantAndDuplicateOverTheRowsAsked) {
  // c equals a except in row 2, b is constant except in row 0.
  const velkit::DescriptorColumns table = {{"a", "b", "c", "d"},
                                           {{1, 2, 3}, {9, 4, 4}, {1, 2, 7}, {-0.0, 0.0, 0.0}}};
  std::vector<velkit::Drop> dropped;
  EXPECT_EQ(velkit::drop_unusable_descriptors(table, {0, 1, 2, 3}, {0, 1, 2}, "", dropped),
            (std::vector<std::size_t>{0, 1, 2}));
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].reason, "constant");
  dropped.clear();
  EXPECT_EQ(
      velkit::drop_unusable_descriptors(table, {0, 1, 2}, {1, 0}, " in the training set", dropped),
      (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(dropped[0].reason, "duplicate of a in the training set");
  dropped.clear();
  velkit::drop_unusable_descriptors(table, {0, 1, 2}, {1, 2}, "", dropped);
  EXPECT_EQ(dropped[0].reason, "constant");
}

TEST(UsableNames, WhiteSpaceLengthEmptyAndRepeats) {
  const std::string long_name(120, 'x');
  const std::vector<std::string> names = {"Mol Wt", "a\tb", "", "W", "w", "W", "Mol_Wt", long_name};
  std::vector<velkit::Rename> renamed;
  const std::vector<std::string> usable =
      velkit::usable_names(names, {2, 3, 4, 5, 6, 7, 8, 9}, renamed);
  EXPECT_EQ(usable, (std::vector<std::string>{"Mol_Wt_2", "a_b", "column_5", "W", "w", "W_2",
                                              "Mol_Wt", std::string(99, 'x')}));
  EXPECT_EQ(renamed.size(), 5u);
  EXPECT_EQ(renamed[0].from, "Mol Wt");
}

}  // namespace
