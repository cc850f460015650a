#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "random.h"
#include "run_state.h"
#include "search_support.h"
#include "strategies.h"

namespace velkor {
namespace {

using velkor_test::Block;
using velkor_test::DataSet;
using velkor_test::parse_blocks;

const std::string save_question =
    "\n\nDo you want to print out the randomized input ?\n[Yes = y][No = n][Defaul = n]\n\n"
    "Your choice: ";

std::string run_nahoda(DataSet& d, int variables, const std::string& answers,
                       const char* seed = "99") {
  dofile = true;
  setenv("VELKOR_SEED", seed, 1);
  velkor_test::ScriptedStdin input(answers);
  testing::internal::CaptureStdout();
  EXPECT_EQ(nahoda(d.names, d.x.data(), d.y.data(), d.m, d.n, variables), 0);
  std::string out = testing::internal::GetCapturedStdout();
  unsetenv("VELKOR_SEED");
  dofile = false;
  return out;
}

TEST(Nahoda, OverwritesEveryValueWithTheSeededNoiseRowByRow) {
  DataSet d = velkor_test::make_data(10, 4, 4000);
  const std::vector<double> y_before = d.y;
  run_nahoda(d, 2, "n\n", "99");
  seed_random_with(99);
  for (std::size_t i = 0; i < d.x.size(); ++i) {
    EXPECT_EQ(d.x[i], random_int() / 32767.0) << i;
    EXPECT_GE(d.x[i], 0.0);
    EXPECT_LE(d.x[i], 1.0);
  }
  EXPECT_EQ(d.y, y_before);
}

TEST(Nahoda, SearchesEveryCombinationOfTheNoiseWithoutACorrelationLimit) {
  DataSet d = velkor_test::make_data(15, 7, 4100);
  const std::string out = run_nahoda(d, 3, "n\n");
  // Brute force on the randomized values, in lexicographic order by three nested loops.
  std::vector<std::string> want;
  long double best = 0;
  for (int a = 0; a < d.n; ++a) {
    for (int b = a + 1; b < d.n; ++b) {
      for (int c = b + 1; c < d.n; ++c) {
        const long double r2 = velkor_test::independent_r2(d, {a, b, c});
        if (r2 > best) {
          best = r2;
          want.push_back(d.name_list[a] + "," + d.name_list[b] + "," + d.name_list[c]);
        }
      }
    }
  }
  const std::vector<Block> got = parse_blocks(out);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(velkor_test::joined(got[i].names), want[i]);
    for (int fields : got[i].fields) EXPECT_EQ(fields, 3);  // no v2 value in the rows
  }
  EXPECT_NEAR(got.back().r2, static_cast<double>(best), 6e-7);
  const std::string title = "\n\t\t\tR A N D O M    A L G O R I T H M\n\n\n";
  EXPECT_EQ(velkor_test::count_of(out, title), static_cast<int>(got.size()));
  EXPECT_NE(out.find("Student t\tv2\n"), std::string::npos);  // the head still names v2
  EXPECT_EQ(out.substr(out.size() - save_question.size() - 2), "\n\n" + save_question);
}

TEST(Nahoda, AllDescriptorsGiveOneReport) {
  DataSet d = velkor_test::make_data(12, 4, 4200);
  EXPECT_EQ(parse_blocks(run_nahoda(d, 4, "n\n")).size(), 1u);
}

TEST(Nahoda, OnlyYesSaves) {
  const std::string path = testing::TempDir() + "velkor_s2_yes.txt";
  for (const std::string& answer :
       std::vector<std::string>{"n\n", "\n", "x\n", "N\n", "yes\n" + path + "\n"}) {
    SCOPED_TRACE(answer);
    DataSet d = velkor_test::make_data(8, 3, 4300);
    const std::string out = run_nahoda(d, 1, answer);
    if (answer[0] == 'y') {
      EXPECT_EQ(out.substr(out.size() - 11), "\nSaved ...\n");
      std::remove(path.c_str());
    } else {
      EXPECT_EQ(out.substr(out.size() - save_question.size()), save_question);
    }
  }
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Nahoda, SavedDataSetReadsBackAndASecondSaveIsAppended) {
  const std::string path = testing::TempDir() + "velkor_s2_randomized.txt";
  std::remove(path.c_str());
  DataSet d = velkor_test::make_data(6, 3, 4400);
  const std::string out = run_nahoda(d, 2, "Y\n" + path + "\n");
  EXPECT_EQ(out.substr(out.size() - 11), "\nSaved ...\n");
  DataSet back;
  ASSERT_TRUE(velkor_test::load_shared(path, 6, 3, back));
  EXPECT_EQ(back.name_list, d.name_list);
  for (std::size_t i = 0; i < d.x.size(); ++i) EXPECT_NEAR(back.x[i], d.x[i], 5e-7);
  for (std::size_t i = 0; i < d.y.size(); ++i) EXPECT_NEAR(back.y[i], d.y[i], 5e-7);
  const std::string once = read_text(path);
  DataSet again = velkor_test::make_data(6, 3, 4400);
  run_nahoda(again, 2, "y\n" + path + "\n");
  EXPECT_EQ(read_text(path), once + once);  // same seed, same noise, appended behind
  std::remove(path.c_str());
}

TEST(Nahoda, UnwritableOrOverlongFileNameSavesNothing) {
  const std::string refusal =
      "Can not write the adjusted data into the file !!!\n"
      "Going on without saving the changed data into the file ...\n";
  DataSet d = velkor_test::make_data(6, 3, 4500);
  const std::string missing_folder = testing::TempDir() + "velkor_s2_no_such_folder/out.txt";
  std::string out = run_nahoda(d, 2, "y\n" + missing_folder + "\n");
  EXPECT_EQ(out.substr(out.size() - refusal.size()), refusal);

  const std::string long_name = testing::TempDir() + std::string(100, 'a');
  out = run_nahoda(d, 2, "y\n" + long_name + "\n");
  EXPECT_NE(out.find("\nThe file name may have at most 99 characters.\n" + refusal),
            std::string::npos);
  EXPECT_FALSE(std::ifstream(long_name).good());
}

}  // namespace
}  // namespace velkor
