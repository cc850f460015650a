#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "conditioning.h"
#include "names.h"
#include "run_program.h"
#include "run_state.h"

namespace {

using velkor::NameList;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

NameList make_names(const std::vector<std::string>& names) {
  NameList list;
  for (const std::string& name : names) velkor::append_name(list, name);
  return list;
}

std::vector<std::string> names_of(const NameList& list, int n) {
  std::vector<std::string> names;
  for (int j = 0; j < n; ++j) names.emplace_back(velkor::name_at(list, j));
  return names;
}

// A name as prdesc shows it: left-aligned in 20 characters.
std::string padded(const std::string& name) {
  return name + std::string(name.size() < 20 ? 20 - name.size() : 0, ' ');
}

std::string deleted_line(const std::string& name) {
  return "\nDeleted descriptor due to zero values: " + padded(name);
}

class ColumnConditioning : public testing::Test {
 protected:
  void SetUp() override { velkor::dofile = true; }
};

TEST_F(ColumnConditioning, CentringSubtractsEachColumnMean) {
  // Columns 1, 2, 3 (mean 2) and 10, 20, 60 (mean 30).
  std::vector<double> x = {1, 10, 2, 20, 3, 60};
  testing::internal::CaptureStdout();
  EXPECT_EQ(velkor::centring(x.data(), 3, 2), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\nData of the X - matrix centered ...\n");
  EXPECT_EQ(x, (std::vector<double>{-1, -20, 0, -10, 1, 30}));
}

TEST_F(ColumnConditioning, MinimaxMapsEachColumnOntoZeroToOne) {
  // Columns 2, 4, 6 and 6, 4, 2: the smallest value becomes 0, the largest 1.
  std::vector<double> x = {2, 6, 4, 4, 6, 2};
  testing::internal::CaptureStdout();
  EXPECT_EQ(velkor::minimax(x.data(), 3, 2), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\nData of the X - matrix minimaxed ...\n");
  EXPECT_EQ(x, (std::vector<double>{0, 1, 0.5, 0.5, 1, 0}));
}

TEST_F(ColumnConditioning, MinimaxOfAConstantColumnGivesZerosThatAreThenDeleted) {
  // Column "flat" is 5, 5, 5; column "slope" is 1, 2, 3.
  std::vector<double> x = {5, 1, 5, 2, 5, 3};
  NameList names = make_names({"flat", "slope"});
  testing::internal::CaptureStdout();
  velkor::minimax(x.data(), 3, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nThe max value set to 1 + min ... \n\n\nData of the X - matrix minimaxed ...\n");
  EXPECT_EQ(x, (std::vector<double>{0, 0, 0, 0.5, 0, 1}));

  std::vector<double> vystup(x.size());
  int n = 2;
  testing::internal::CaptureStdout();
  EXPECT_EQ(velkor::remove_zero_descriptors(names, x.data(), vystup, 3, n), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), deleted_line("flat"));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(names_of(names, n), std::vector<std::string>{"slope"});
  EXPECT_EQ((std::vector<double>(x.begin(), x.begin() + 3)), (std::vector<double>{0, 0.5, 1}));
}

TEST_F(ColumnConditioning, MinimaxPassesOverValuesThatAreNotNumbers) {
  // A NaN in the first row does not become the minimum or the maximum of 1 and 3.
  std::vector<double> x = {kNaN, 1, 1, kNaN, 3, 3};
  testing::internal::CaptureStdout();
  velkor::minimax(x.data(), 3, 2);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(std::isnan(x[0]));
  EXPECT_EQ(x[2], 0.0);
  EXPECT_EQ(x[4], 1.0);
  EXPECT_EQ(x[1], 0.0);
  EXPECT_TRUE(std::isnan(x[3]));
  EXPECT_EQ(x[5], 1.0);
}

TEST_F(ColumnConditioning, CentringMakesAConstantColumnZeroOnlyWhenItsMeanIsExact) {
  // Columns 2.0 x3 (mean exactly 2), 0.1 x3 and 1, 2, 3. In doubles (0.1 + 0.1 + 0.1) / 3 is
  // 0.1 + 2^-56, so the 0.1 column keeps residues of -2^-56 (about -1.4e-17) and stays.
  std::vector<double> x = {2.0, 0.1, 1, 2.0, 0.1, 2, 2.0, 0.1, 3};
  NameList names = make_names({"two", "tenth", "rising"});
  testing::internal::CaptureStdout();
  velkor::centring(x.data(), 3, 3);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(x[1], -0x1p-56);

  std::vector<double> vystup(x.size());
  int n = 3;
  testing::internal::CaptureStdout();
  EXPECT_EQ(velkor::remove_zero_descriptors(names, x.data(), vystup, 3, n), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), deleted_line("two"));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(names_of(names, n), (std::vector<std::string>{"tenth", "rising"}));
  EXPECT_EQ((std::vector<double>(x.begin(), x.begin() + 6)),
            (std::vector<double>{-0x1p-56, -1, -0x1p-56, 0, -0x1p-56, 1}));
}

TEST_F(ColumnConditioning, NeighbouringZeroColumnsAreAllDeletedInColumnOrder) {
  // Columns a, z1 (zeros), z2 (zeros, one of them -0.0), b, z3 (zeros, last column).
  std::vector<double> x = {1, 0, 0,    4, 0,  //
                           2, 0, -0.0, 5, 0,  //
                           3, 0, 0,    6, 0};
  NameList names = make_names({"a", "z1", "z2", "b", "z3"});
  std::vector<double> vystup(x.size());
  int n = 5;
  testing::internal::CaptureStdout();
  EXPECT_EQ(velkor::remove_zero_descriptors(names, x.data(), vystup, 3, n), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            deleted_line("z1") + deleted_line("z2") + deleted_line("z3"));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(names_of(names, n), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ((std::vector<double>(x.begin(), x.begin() + 6)),
            (std::vector<double>{1, 4, 2, 5, 3, 6}));
}

TEST_F(ColumnConditioning, ColumnsThatAreNotAllZeroStay) {
  // Zeros with one NaN, zeros with one tiny value, and an ordinary column: nothing is deleted.
  std::vector<double> x = {0, 0, 7, kNaN, 0, 8, 0, 1e-300, 9};
  const std::vector<double> before = x;
  NameList names = make_names({"nan", "tiny", "plain"});
  const NameList names_before = names;
  std::vector<double> vystup(x.size());
  int n = 3;
  testing::internal::CaptureStdout();
  EXPECT_EQ(velkor::remove_zero_descriptors(names, x.data(), vystup, 3, n), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(n, 3);
  EXPECT_EQ(names, names_before);
  EXPECT_EQ(x[0], 0.0);
  EXPECT_TRUE(std::isnan(x[3]));
  EXPECT_EQ(x[7], 1e-300);
  EXPECT_EQ(x[8], before[8]);
}

TEST_F(ColumnConditioning, TheLastDescriptorIsNeverDeleted) {
  // Every column zero: the first goes with its line, the last one is refused and the run ends.
  std::vector<double> x = {0, 0, 0, 0};
  NameList names = make_names({"z1", "z2"});
  std::vector<double> vystup(x.size());
  int n = 2;
  testing::internal::CaptureStdout();
  EXPECT_EQ(velkor::remove_zero_descriptors(names, x.data(), vystup, 2, n), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            deleted_line("z1") +
                "\nEvery descriptor has only zero values: no descriptor would remain for the model.\n");
  EXPECT_EQ(n, 1);
  EXPECT_EQ(names_of(names, n), std::vector<std::string>{"z2"});
}

TEST(ColumnConditioningProgram, AnAllZeroDataSetEndsTheRunWithAnError) {
  std::string dir = velkor_test::scratch_dir("cond_all_zero");
  velkor_test::write_file(
      dir + "/zero.txt",
      velkor_test::read_file(std::string(VELKOR_FIXTURES) + "/conditioning/all_zero.txt"));
  // 3 compounds, 2 descriptors, forward selection of 1, no adjusting.
  velkor_test::Outcome run = velkor_test::run_velkor(dir, {"zero.txt"}, "3\n2\nf\n1\nn\n");
  EXPECT_EQ(run.status, 1);
  const std::string tail =
      deleted_line("Z1") +
      "\nEvery descriptor has only zero values: no descriptor would remain for the model.\n";
  ASSERT_GE(run.out.size(), tail.size()) << run.out;
  EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
}

}  // namespace
