// The velkor data set writer: the layout byte for byte, values that read back as the same double,
// data refused before a file is written, and velkor's own batch run of a written file.
#include "common/dataset_writer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "test_support.h"

namespace {

using velkit::DataSet;
using velkit::example_parameters;
using velkit::make_data_set;

DataSet three_compounds() {
  return make_data_set({"logP", "MR"}, {1.2, 3.4, 2.0, 4.1, 0.7, 2.9}, {5.1, 6.3, 4.8});
}

TEST(DatasetWriter, WritesTheBatchLayoutLineByLine) {
  velkor::Parameters block = example_parameters();
  block.use = 1;
  block.remove = 1;
  block.min = 0.9;
  std::ostringstream out;
  velkit::write_dataset(out, three_compounds(), block);
  EXPECT_EQ(out.str(),
            "3\n2f\n0.8\n1\n1\n0.9\n1\n"
            "X\nlogP\tMR\n1.2\t3.4\n2\t4.1\n0.7\t2.9\nY\n5.1\n6.3\n4.8\n");
}

TEST(DatasetWriter, WithoutABlockWritesTheDataSectionAlone) {
  std::ostringstream out;
  velkit::write_dataset(out, three_compounds(), std::nullopt);
  EXPECT_EQ(out.str(), "X\nlogP\tMR\n1.2\t3.4\n2\t4.1\n0.7\t2.9\nY\n5.1\n6.3\n4.8\n");
}

TEST(DatasetWriter, ValuesReadBackAsTheSameDouble) {
  const double values[] = {0.1,
                           1.68,
                           1.0 / 3.0,
                           0.1 + 0.2,
                           -9.338,
                           1e-05,
                           6.02214076e23,
                           DBL_MAX,
                           DBL_MIN,
                           5e-324,
                           -0.0,
                           123456789012345678.0,
                           std::nextafter(1.0, 2.0)};
  for (double value : values) {
    const std::string text = velkit::format_value(value);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
  }
  // Short decimals stay short; only values that need them get 16 or 17 digits.
  EXPECT_EQ(velkit::format_value(1.68), "1.68");
  EXPECT_EQ(velkit::format_value(1e-05), "1e-05");
  EXPECT_EQ(velkit::format_value(0.1 + 0.2), "0.30000000000000004");
}

TEST(DatasetWriter, RefusesDataVelkorCannotRead) {
  struct Case {
    const char* what;
    DataSet data;
    const char* message_part;
  };
  const std::string long_name(100, 'a');
  const Case cases[] = {
      {"no compound", make_data_set({"a"}, {}, {}), "no compound"},
      {"no descriptor", make_data_set({}, {}, {1.0}), "no descriptor"},
      {"sizes", make_data_set({"a", "b"}, {1.0}, {1.0}),
       "holds 1 values and 1 activities, not 1 x 2"},
      {"blank in name", make_data_set({"a b"}, {1.0}, {2.0}), "white space in its name"},
      {"empty name", make_data_set({""}, {1.0}, {2.0}), "descriptor 1 has an empty name"},
      {"long name", make_data_set({long_name}, {1.0}, {2.0}), "name of 100 characters"},
      {"nan value", make_data_set({"a", "b"}, {1.0, NAN}, {2.0}), "compound 1, descriptor b"},
      {"inf activity", make_data_set({"a"}, {1.0, 2.0}, {2.0, INFINITY}),
       "compound 2: the activity"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(velkit::check_dataset(c.data, std::nullopt, problem)) << c.what;
    EXPECT_NE(problem.find(c.message_part), std::string::npos) << c.what << ": " << problem;
  }
  velkor::Parameters digit_letter = example_parameters();
  digit_letter.algorithm = '3';
  std::string error;
  EXPECT_FALSE(velkit::check_dataset(three_compounds(), digit_letter, error));
  EXPECT_NE(error, "");
}

TEST(DatasetWriter, ARefusedDataSetLeavesTheOldFileAsItWas) {
  const std::string folder = velkit_test::scratch_folder("writer_refused");
  const std::string path = folder + "/out.txt";
  velkit_test::write_whole_file(path, "old\n");
  const DataSet bad =
      make_data_set({"logP", "M R"}, {1.2, 3.4, 2.0, 4.1, 0.7, 2.9}, {5.1, 6.3, 4.8});
  std::string error;
  EXPECT_FALSE(velkit::write_dataset_file(path, bad, std::nullopt, error));
  EXPECT_NE(error, "");
  EXPECT_EQ(velkit_test::read_whole_file(path), "old\n");
  EXPECT_FALSE(velkit_test::file_exists(path + ".partial"));
}

TEST(DatasetWriter, VelkorRunsTheWrittenFile) {
  const std::string folder = velkit_test::scratch_folder("writer_velkor");
  const std::string path = folder + "/three.txt";
  velkor::Parameters block = example_parameters();
  block.use = 1;
  std::string error;
  ASSERT_TRUE(velkit::write_dataset_file(path, three_compounds(), block, error)) << error;
  const std::string report = velkit_test::velkor_batch_report(path, folder + "/three.vkr");
  EXPECT_NE(report.find("3 - Compounds\n2 - Descriptors\nf - Algorithm\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("Computations ended normally ..."), std::string::npos) << report;
}

}  // namespace
