#include "dataset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "models_file.h"
#include "test_support.h"

namespace {

using velkor_test::MemoryRun;
using velkor_test::TextStream;

const char kWorkedExample[] =
    "3\n2f\n0.8\n1\n1\n0.9\n1\nX logP MR\n1.2 3.4\n2.0 4.1\n0.7 2.9\nY\n5.1\n6.3\n4.8\n";

TEST(ParameterBlock, WorkedExampleEchoesEveryField) {
  TextStream in(kWorkedExample);
  MemoryRun mem;
  velkor::Parameters params;
  ASSERT_TRUE(velkor::read_parameter_block(in.scanner, "data.txt", mem.out, params));
  EXPECT_EQ(mem.take(),
            "data.txt - File\n3 - Compounds\n2 - Descriptors\nf - Algorithm\n"
            "0.800000 - Max correl. coef for model\n1 - Descriptors for model\n"
            "1 - Removing bad descriptors\n"
            "0.900000 - Min correl. coef for removing bad descriptors\n"
            "1 - Starting no. of descriptor\n\nReading parameters OK ...\n");
  EXPECT_EQ(params.no_compounds, 3);
  EXPECT_EQ(params.no_descriptors, 2);
  EXPECT_EQ(params.algorithm, 'f');
  EXPECT_EQ(params.use, 1);
  EXPECT_EQ(params.remove, 1);
  EXPECT_DOUBLE_EQ(params.min, 0.9);
  EXPECT_EQ(params.start_no, 1);

  velkor::DataSet data;
  ASSERT_TRUE(velkor::read_data_section(in.scanner, "data.txt", mem.out, nullptr, 3, 2, data));
  EXPECT_EQ(mem.take(), "");
  EXPECT_EQ(data.names, std::string("logP\0MR\0", 8));
  EXPECT_EQ(data.x, (std::vector<double>{1.2, 3.4, 2.0, 4.1, 0.7, 2.9}));
  EXPECT_EQ(data.y, (std::vector<double>{5.1, 6.3, 4.8}));
  EXPECT_EQ(data.m, 3);
  EXPECT_EQ(data.n, 2);
  EXPECT_EQ(data.file_name, "data.txt");
}

TEST(ParameterBlock, FieldThatIsNotANumberIsRefused) {
  // The letter on a line of its own: the letter read is the line end and "f" meets the
  // numeric field behind it.
  TextStream in("3\n2\nf\n0.8\n1\n0\n0.9\n1\nX a b\n");
  MemoryRun mem;
  velkor::Parameters params;
  EXPECT_FALSE(velkor::read_parameter_block(in.scanner, "d.txt", mem.out, params));
  std::string out = mem.take();
  EXPECT_NE(out.find("2 - Descriptors\n\n - Algorithm\n"), std::string::npos) << out;
  EXPECT_NE(out.find("field 4 of the parameter block of 'd.txt'): 'f' is not a number.\n"),
            std::string::npos)
      << out;
}

TEST(ParameterBlock, BlockCutShortNamesTheMissingField) {
  struct Case {
    const char* text;
    const char* printed;  // the last line printed
  };
  const Case cases[] = {
      {"", "The parameter block of 'd.txt' ends before field 1, the number of compounds.\n"},
      {"3\n2", "The parameter block of 'd.txt' ends before field 3, the algorithm letter.\n"},
      {"3\n2f\n0.8\n1\n1\n0.9\n",
       "The parameter block of 'd.txt' ends before field 8, the starting number of "
       "descriptor.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextStream in(c.text);
    MemoryRun mem;
    velkor::Parameters params;
    EXPECT_FALSE(velkor::read_parameter_block(in.scanner, "d.txt", mem.out, params));
    std::string out = mem.take();
    std::string last = c.printed;
    ASSERT_GE(out.size(), last.size()) << out;
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
  }
}

struct SectionCase {
  const char* name;
  const char* text;
  int m, n;
  bool batch;
  bool ok;
  const char* printed;
};

TEST(DataSection, MessagesForEveryFault) {
  const SectionCase cases[] = {
      {"dialogue layout", "X logP MR\n1.2 3.4\n2.0 4.1\n0.7 2.9\nY\n5.1\n6.3\n4.8\n", 3, 2, false,
       true, ""},
      {"comma separated values", "X a b\n1.2, 3.4\n2, 4\nY\n1\n2\n", 2, 2, false, true, ""},
      {"CR LF line ends", "X a b\r\n1 2\r\n3 4\r\nY\r\n1\r\n2\r\n", 2, 2, false, true, ""},
      {"empty file", "", 2, 2, false, false,
       "The file including your data must begin with 'X' letter.\nSee the the input.example file "
       "in the current directory so as to see how a correct\ninput file should look like.\n"},
      {"no X marker", "a b\n", 1, 2, false, false,
       "The file including your data must begin with 'X' letter.\nSee the the input.example file "
       "in the current directory so as to see how a correct\ninput file should look like.\n"},
      {"names cut off", "X a b", 1, 2, false, false,
       "The end of the input file has been riched.\n"},
      {"blank after last name, batch", "X a b \n1 2\n3 4\nY\n1\n2\n", 2, 2, true, false,
       "\n!!!\nMore or less names for descriptors than the number of decriptors [2, 4]\n"
       "It is recommended to start again the program with correct numbers entered.\n"
       "Otherwise, the program is going on ...\n\n"},
      {"too few values", "X a b\n1 2\n3", 2, 2, false, false,
       "The end of the input file has been riched. You have entered incorrect numbers: 2 2\n"},
      {"non-number value", "X a b\n1 2\n3 q\nY\n1\n2\n", 2, 2, false, false,
       "Can not read value no. 2 of compound no. 2 in 'd.txt': 'q' is not a number.\n"
       "Please, check the entered numbers of compounds and descriptors [2,2]\n"},
      {"blank after the last value", "X a b\n1 2\n3 4 \nY\n1\n2\n", 2, 2, false, false,
       "The section of y-variables must begin with 'Y' letter.\n"
       "Please, check the entered numbers of compounds and descriptors [2,2]"},
      {"no line end after last activity", "X a b\n1 2\n3 4\nY\n1\n2", 2, 2, false, false,
       "The end of the input file has been riched. Maybe you have entered incorrect numbers: "
       "[2,2]\n"},
      {"non-number activity", "X a b\n1 2\n3 4\nY\n1\nx2\n", 2, 2, false, false,
       "Can not read activity no. 2 in 'd.txt': 'x2' is not a number.\n"},
  };
  for (const SectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextStream in(c.text);
    MemoryRun mem;
    velkor::DataSet data;
    bool ok = velkor::read_data_section(in.scanner, "d.txt", mem.out,
                                        c.batch ? nullptr : &mem.console, c.m, c.n, data);
    EXPECT_EQ(mem.take(), c.printed);
    EXPECT_EQ(ok, c.ok);
  }
}

// The fingerprint made while the section is read is the one made afterwards over the data read
// (the counts, the names, the X values and the activities as stored), for sections read from
// a stream and from a file in memory, with every kind of number text the reader takes: those
// converted exactly in one pass, those left to strtod, exponents, signs, CR LF line ends and a
// name count that the dialogue lets pass.
TEST(DataSection, FingerprintMadeWhileReadingIsThatOfTheDataRead) {
  struct Case {
    const char* name;
    const char* text;
    int m;
    int n;
  };
  const Case cases[] = {
      {"short decimals", "X logP MR\n1.2 3.4\n2.0 4.1\n0.7 2.9\nY\n5.1\n6.3\n4.8\n", 3, 2},
      {"long mantissas and exponents",
       "X a b\n0.12345678901234567890 -3e-30\n+7.5E+2 -0\nY\n1e308\n-.5\n", 2, 2},
      {"hexadecimal and CR LF", "X a b\r\n0x1p-3 2\r\n3 0x.8\r\nY\r\n1\r\n2\r\n", 2, 2},
      {"more names than descriptors", "X a b c\n1 2\n3 4\nY\n1\n2\n", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool from_file : {false, true}) {
      SCOPED_TRACE(from_file ? "file in memory" : "stream");
      const std::string path = velkor_test::scratch_dir("fingerprint") + "/d.txt";
      velkor_test::write_file(path, c.text);
      std::FILE* file = from_file ? std::fopen(path.c_str(), "r") : nullptr;
      TextStream stream(c.text);
      velkor::Scanner on_file(file);
      velkor::Scanner& in = from_file ? on_file : stream.scanner;
      if (from_file) in.read_in_blocks();
      MemoryRun mem("\n");
      velkor::DataSet data;
      std::uint64_t fingerprint = 0;
      ASSERT_TRUE(velkor::read_data_section(in, "d.txt", mem.out, &mem.console, c.m, c.n, data,
                                            &fingerprint));
      if (file) std::fclose(file);
      EXPECT_EQ(fingerprint, velkor::data_set_fingerprint(data));
    }
  }
  for (const char* set : {"phenet", "fish_toxicity", "aquatictox", "meltingpoint"}) {
    SCOPED_TRACE(set);
    const std::string stem = std::string(QSAR_SHARED_DATA) + "/qsar/" + set + "/" + set;
    std::ifstream counts(stem + ".counts");
    int m = 0;
    int n = 0;
    if (!(counts >> m >> n)) continue;  // the shared data is absent
    std::FILE* file = std::fopen((stem + ".txt").c_str(), "r");
    ASSERT_NE(file, nullptr);
    velkor::Scanner in(file);
    in.read_in_blocks();
    in.skip_byte_order_mark();
    MemoryRun mem;
    velkor::DataSet data;
    std::uint64_t fingerprint = 0;
    const bool read =
        velkor::read_data_section(in, set, mem.out, nullptr, m, n, data, &fingerprint);
    std::fclose(file);
    ASSERT_TRUE(read) << mem.take();
    EXPECT_EQ(fingerprint, velkor::data_set_fingerprint(data));
  }
}

TEST(DataSection, NameLongerThanNinetyNineIsRefused) {
  std::string text = "X " + std::string(99, 'a') + " " + std::string(100, 'b') + "\n1 2\nY\n1\n";
  TextStream in(text);
  MemoryRun mem;
  velkor::DataSet data;
  EXPECT_FALSE(velkor::read_data_section(in.scanner, "d.txt", mem.out, &mem.console, 1, 2, data));
  EXPECT_EQ(mem.take(), "Descriptor name no. 2 in 'd.txt' is longer than 99 characters.\n");
}

TEST(WrittenForm, ReadsBackAsADialogueDataSection) {
  std::string path = testing::TempDir() + "velkor_written_form.txt";
  std::remove(path.c_str());
  velkor::DataSet data;
  velkor::append_name(data.names, "logP");
  velkor::append_name(data.names, "MR");
  data.x = {1.2, 3.4, 2.0, 4.1, 0.7, 0.0000004};
  data.y = {5.1, 6.3, 4.8};
  data.m = 3;
  data.n = 2;
  ASSERT_EQ(velkor::write_dataset(path.c_str(), data), 0);
  std::ifstream written(path);
  std::stringstream text;
  text << written.rdbuf();
  EXPECT_EQ(text.str(),
            "X\nlogP\tMR\n1.200000\t3.400000\n2.000000\t4.100000\n0.700000\t0.000000\n"
            "Y\n5.100000\n6.300000\n4.800000\n");

  // Appending adds a second block after the old content.
  ASSERT_EQ(velkor::write_dataset(path.c_str(), data), 0);
  std::ifstream twice(path);
  std::stringstream both;
  both << twice.rdbuf();
  EXPECT_EQ(both.str(), text.str() + text.str());

  std::FILE* f = std::fopen(path.c_str(), "r");
  velkor::Scanner in(f);
  MemoryRun mem;
  velkor::DataSet read_back;
  EXPECT_TRUE(velkor::read_data_section(in, path.c_str(), mem.out, &mem.console, 3, 2, read_back));
  EXPECT_EQ(mem.take(), "");
  std::fclose(f);
  EXPECT_EQ(read_back.names, data.names);
  EXPECT_EQ(read_back.x, (std::vector<double>{1.2, 3.4, 2.0, 4.1, 0.7, 0.0}));
  std::remove(path.c_str());
}

TEST(WrittenForm, UnwritablePathFails) {
  velkor::DataSet data;
  velkor::append_name(data.names, "a");
  data.x = {1.0};
  data.y = {1.0};
  data.m = 1;
  data.n = 1;
  EXPECT_EQ(velkor::write_dataset("/nonexistent-dir/x.txt", data), -1);
}

TEST(DataFile, ReadsWithAndWithoutTheParameterBlock) {
  const std::string path = testing::TempDir() + "velkor_data_file.txt";
  velkor_test::write_file(path, kWorkedExample);
  MemoryRun mem;
  velkor::Parameters params;
  velkor::DataSet data;
  ASSERT_TRUE(velkor::read_data_file(path, true, mem.out, params, data));
  EXPECT_EQ(params.use, 1);
  EXPECT_EQ(data.file_name, path);
  EXPECT_EQ(data.x, (std::vector<double>{1.2, 3.4, 2.0, 4.1, 0.7, 2.9}));
  EXPECT_NE(mem.take().find("Reading parameters OK"), std::string::npos);

  // The data section alone, with the counts given.
  const std::string text = kWorkedExample;
  velkor_test::write_file(path, text.substr(text.find('X')));
  velkor::Parameters counts;
  counts.no_compounds = 3;
  counts.no_descriptors = 2;
  velkor::DataSet section;
  ASSERT_TRUE(velkor::read_data_file(path, false, mem.out, counts, section));
  EXPECT_EQ(section.y, (std::vector<double>{5.1, 6.3, 4.8}));
  EXPECT_EQ(mem.take(), "");

  EXPECT_FALSE(velkor::read_data_file(path + ".missing", false, mem.out, counts, section));
  EXPECT_EQ(mem.take(), "Can not open the data set file '" + path + ".missing'.\n");
  std::remove(path.c_str());
}

}  // namespace

// A data section without its counts (a test set) is counted as read_data_section reads it.
TEST(DataSetFile, SectionWithoutCountsIsCountedAsTheReaderReadsIt) {
  struct Case {
    const char* what;
    std::string text;
    int m;  // 0: refused
    int n;
  };
  const std::vector<Case> cases = {
      {"names on the X line", "X\ta\tb(1,2)\n1 2\n3 4\n5 6\nY\n1\n2\n3\n", 3, 2},
      {"names below the X", "\xEF\xBB\xBFX\na b c\n1 2 3\nY\n7\n", 1, 3},
      {"a block in front", "2\n1f\n0.8\n1\n0\n0.8\n1\nX\nq\n1\n2\nY\n1\n2\n", 2, 1},
      {"no whole rows", "X\na b\n1 2 3\nY\n1\n", 0, 0},
      {"no X", "a b\n1 2\nY\n1\n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = velkor_test::scratch_dir("counted_section");
    velkor_test::write_file(dir + "/set.txt", c.text);
    velkor_test::MemoryRun messages;
    std::optional<velkor::Parameters> block;
    velkor::DataSet data;
    const bool read =
        velkor::read_data_set_file(dir + "/set.txt", messages.out, false, block, data);
    EXPECT_EQ(read, c.m > 0) << messages.text();
    if (!read) continue;
    EXPECT_EQ(data.m, c.m);
    EXPECT_EQ(data.n, c.n);
    EXPECT_EQ(block.has_value(), c.text[0] == '2');
    EXPECT_EQ(messages.text(), "");  // no echo
  }
}
