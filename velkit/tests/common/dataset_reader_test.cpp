// velkit's reader of velkor data sets, which counts the compounds and descriptors itself.
#include "common/dataset_reader.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/dataset_writer.h"

namespace velkit {
namespace {

// Parses text held in memory. The name "set.txt" is passed along because the refusal messages
// checked below quote it. With block left null, the caller gets only the data set.
DataSet read(const std::string& text, std::optional<velkor::Parameters>* block = nullptr) {
  std::istringstream in(text);
  return read_data_set(in, "set.txt", block);
}

TEST(DataSetReader, WithAndWithoutParameterBlock) {
  std::optional<velkor::Parameters> block;
  const DataSet batch = read(
      "3\n2f\n0.8\n1\n1\n0.9\n1\nX logP MR\n1.2 3.4\n2.0 4.1\n0.7 2.9\nY\n5.1\n6.3\n4.8\n", &block);
  // An ASSERT, because the lines below dereference block and must not run on an empty optional.
  ASSERT_TRUE(block);
  EXPECT_EQ(block->algorithm, 'f');
  EXPECT_DOUBLE_EQ(block->min, 0.9);
  EXPECT_EQ(batch.compound_count(), 3u);
  EXPECT_EQ(batch.descriptor_count(), 2u);
  // Indices count from zero, compound first: (2, 1) is the third row, "0.7 2.9", second column.
  EXPECT_DOUBLE_EQ(batch.value(2, 1), 2.9);
  EXPECT_DOUBLE_EQ(batch.activities[1], 6.3);
  // The names on the line after a lone marker, CR LF line ends, values separated by a comma.
  const DataSet plain =
      read("X\r\nMR\tlogP\r\n3.4, 1.2\r\n4.1, 2.0\r\nY\r\n5.1\r\n6.3\r\n", &block);
  // block still holds the parameters of the first read, so this passes only if the reader empties
  // it when the text has no block.
  EXPECT_FALSE(block);
  EXPECT_EQ(plain.names, (std::vector<std::string>{"MR", "logP"}));
  EXPECT_EQ(plain.column_of("logP"), 1);
  EXPECT_DOUBLE_EQ(plain.value(1, 1), 2.0);
}

// What the import writes, validate reads back bit for bit, with the parameter block's fields.
TEST(DataSetReader, ReadsBackWhatTheWriterWrites) {
  DataSet written;
  written.names = {"logP", "sigma_p", "E_HOMO"};
  // Six values make two rows of three descriptors, matching the two activities. Sums and quotients
  // such as 0.1 + 0.2 need 17 significant digits to survive the trip through text.
  written.values = {0.1 + 0.2, -1e-300, 123456.789, 1.0 / 3.0, 2.5e17, -0.0};
  written.activities = {4.0 / 7.0, -2.75};
  velkor::Parameters block = example_parameters();
  block.algorithm = 'h';
  block.use = 2;
  block.max = 0.95;
  block.start_no = 3;
  std::ostringstream text;
  write_dataset(text, written, block);
  std::optional<velkor::Parameters> read_block;
  const DataSet back = read(text.str(), &read_block);
  EXPECT_EQ(back.names, written.names);
  // Vector equality has no tolerance, so one lost digit fails here.
  EXPECT_EQ(back.values, written.values);
  EXPECT_EQ(back.activities, written.activities);
  ASSERT_TRUE(read_block);
  EXPECT_EQ(read_block->no_compounds, 2);
  EXPECT_EQ(read_block->no_descriptors, 3);
  EXPECT_EQ(read_block->algorithm, 'h');
  EXPECT_EQ(read_block->use, 2);
  EXPECT_DOUBLE_EQ(read_block->max, 0.95);
  EXPECT_EQ(read_block->start_no, 3);
}

TEST(DataSetReader, RefusalsNameTheLineOrTheCounts) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"X a b\n1 2\n3 x4\nY\n1\n2\n", "set.txt, line 3: 'x4' is not a usable number"},
      {"X a b\n1 2\n3\nY\n1\n2\n", "3 values are not whole rows of 2 descriptors"},
      {"X a b\n1 2\n3 4\nY\n1\n", "1 activities for 2 compounds"},
      {"X a b\n1 2\n3 4\n", "no marker Y"},
      {"a b\n1 2\nY\n1\n", "must begin with the marker X"},
      {"3\n2f\n0.8\n1\n0\n0.9\n1\nX a b\n1 2\n3 4\nY\n1\n2\n",
       "says 3 compounds and 2 descriptors, the data hold 2 and 2"},
      {"3\n2\nf\n0.8\n1\n0\n0.9\n1\nX a b\n",
       "the algorithm letter must follow the descriptor count directly"},
      {"X a\n1\n2\nY\n1\nnan\n", "'nan' is not a usable number (activity)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // No block is requested, yet the cases with a faulty block must still be refused.
      read(c.text);
      ADD_FAILURE() << "read without complaint";
    } catch (const DataSetError& error) {
      // Only a part of the message has to match.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace velkit
