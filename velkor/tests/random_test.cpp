#include "random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

namespace velkor {
namespace {

TEST(Random, ValuesCoverZeroTo32767Uniformly) {
  seed_random_with(7);
  std::vector<int> per_bucket(8, 0);
  bool low = false, high = false;
  const int draws = 400000;
  for (int i = 0; i < draws; ++i) {
    const int r = random_int();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
    low = low || r == 0;
    high = high || r == 32767;
    ++per_bucket[r / 4096];
  }
  EXPECT_TRUE(low);
  EXPECT_TRUE(high);
  // Each eighth expects 50000 draws; 5 standard deviations is about 1100.
  for (int count : per_bucket) EXPECT_NEAR(count, draws / 8, 1100);
}

TEST(Random, SameSeedSameSequenceOtherSeedOtherSequence) {
  auto first_draws = [](std::uint64_t seed) {
    seed_random_with(seed);
    std::vector<int> v;
    for (int i = 0; i < 20; ++i) v.push_back(random_int());
    return v;
  };
  EXPECT_EQ(first_draws(1766300000), first_draws(1766300000));
  EXPECT_NE(first_draws(1766300000), first_draws(1766300001));  // neighbouring seconds
}

TEST(Random, DescriptorIsTheRoundedScaledDraw) {
  // Second method: the same draw scaled in floating point and rounded half away from zero.
  for (int n : {1, 2, 3, 10, 53, 150, 40000}) {
    SCOPED_TRACE(n);
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
      seed_random_with(seed);
      const int r = random_int();
      seed_random_with(seed);
      const int d = random_descriptor(n);
      EXPECT_EQ(d, static_cast<int>(std::round(r * static_cast<double>(n - 1) / 32767.0)) + 1);
      EXPECT_GE(d, 1);
      EXPECT_LE(d, n);
    }
  }
}

TEST(Random, EndDescriptorsComeUpHalfAsOften) {
  seed_random_with(11);
  std::vector<int> count(5, 0);
  const int draws = 200000;
  for (int i = 0; i < draws; ++i) ++count[random_descriptor(4) - 1];
  // 1 and 4 each cover 1/6 of the draws, 2 and 3 each 1/3.
  EXPECT_NEAR(count[0], draws / 6.0, 1000);
  EXPECT_NEAR(count[1], draws / 3.0, 1200);
  EXPECT_NEAR(count[2], draws / 3.0, 1200);
  EXPECT_NEAR(count[3], draws / 6.0, 1000);
}

struct SeedText {
  const char* text;
  std::optional<std::uint64_t> seed;
};

TEST(Random, SeedTextMustBeOneInteger) {
  const SeedText cases[] = {
      {"42", 42},
      {"  42", 42},
      {"-1", static_cast<std::uint64_t>(-1LL)},
      {"0", 0},
      {"9223372036854775807", 9223372036854775807ULL},
      {"", std::nullopt},
      {"42x", std::nullopt},
      {"4 2", std::nullopt},
      {"x", std::nullopt},
      {"1.5", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const SeedText& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(seed_from_text(c.text), c.seed);
  }
  EXPECT_EQ(seed_from_text(nullptr), std::nullopt);
}

TEST(Random, EnvironmentSeedIsUsedOtherwiseTheCalendarTime) {
  auto first_draws = [] {
    std::vector<int> v;
    for (int i = 0; i < 10; ++i) v.push_back(random_int());
    return v;
  };
  setenv("VELKOR_SEED", "123456", 1);
  seed_random();
  const std::vector<int> from_env = first_draws();
  seed_random_with(123456);
  EXPECT_EQ(from_env, first_draws());

  for (const char* not_a_seed : {"abc", ""}) {
    setenv("VELKOR_SEED", not_a_seed, 1);
    for (int attempt = 0; attempt < 3; ++attempt) {  // retried when a second ends in between
      const std::time_t before = std::time(nullptr);
      seed_random();
      const std::vector<int> from_time = first_draws();
      if (std::time(nullptr) != before) continue;
      seed_random_with(static_cast<std::uint64_t>(before));
      EXPECT_EQ(from_time, first_draws());
      break;
    }
  }
  unsetenv("VELKOR_SEED");
}

}  // namespace
}  // namespace velkor
