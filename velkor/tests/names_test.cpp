#include "names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

velkor::NameList list_of(std::initializer_list<const char*> names) {
  velkor::NameList list;
  for (const char* name : names) velkor::append_name(list, name);
  return list;
}

TEST(NameList, BufferHoldsConsecutiveTerminatedNames) {
  velkor::NameList list = list_of({"logP", "MR", "W"});
  EXPECT_EQ(list, std::string("logP\0MR\0W\0", 10));
  EXPECT_EQ(velkor::name_at(list, 1), "MR");
  EXPECT_EQ(velkor::name_at(list, 3), "");
}

TEST(NameList, PrdescPadsToTwentyAndNeverCuts) {
  velkor::NameList list = list_of({"abc", "ABCDEFGHIJKLMNOPQRSTUVWXY"});
  testing::internal::CaptureStdout();
  velkor::prdesc(list, 0);
  velkor::prdesc(list, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string("abc") + std::string(17, ' ') + "ABCDEFGHIJKLMNOPQRSTUVWXY");
}

TEST(NameList, DeldescMovesLaterNamesUp) {
  velkor::NameList first = list_of({"a", "bb", "ccc"});
  EXPECT_EQ(velkor::deldesc(first, 0, 3), 0);
  EXPECT_EQ(first, list_of({"bb", "ccc"}));

  velkor::NameList last = list_of({"a", "bb", "ccc"});
  EXPECT_EQ(velkor::deldesc(last, 2, 3), 0);
  EXPECT_EQ(last, list_of({"a", "bb"}));

  velkor::NameList middle = list_of({"a", "bb", "ccc"});
  EXPECT_EQ(velkor::deldesc(middle, 1, 3), 0);
  EXPECT_EQ(middle, list_of({"a", "ccc"}));
}

TEST(NameList, DeldescOutsideTheListChangesNothing) {
  velkor::NameList list = list_of({"a", "bb"});
  EXPECT_EQ(velkor::deldesc(list, 2, 2), -1);
  EXPECT_EQ(velkor::deldesc(list, -1, 2), -1);
  EXPECT_EQ(list, list_of({"a", "bb"}));
}

}  // namespace
