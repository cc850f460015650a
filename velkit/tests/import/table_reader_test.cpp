// Reading descriptor tables: the separator from the header line, quoting, line ends, the
// byte-order mark, and tables refused with the line they fail on.
#include "import/table_reader.h"

#include <gtest/gtest.h>

namespace {

TEST(TableReader, DetectsTheSeparatorOutsideQuotes) {
  EXPECT_EQ(velkit::detect_separator("name,a,b"), ',');
  EXPECT_EQ(velkit::detect_separator("name;a;b"), ';');
  EXPECT_EQ(velkit::detect_separator("No.\tNAME\tMW"), '\t');
  EXPECT_EQ(velkit::detect_separator("\"Chi(1,v)\";\"x,y,z\";b"), ';');
  EXPECT_EQ(velkit::detect_separator("single"), 0);
}

TEST(TableReader, ReadsQuotesCrLfAndAByteOrderMark) {
  velkit::Table table;
  std::string error;
  ASSERT_TRUE(
      velkit::parse_table("\xEF\xBB\xBFid;\"a;b\";c\r\n"
                          "\"x \"\"1\"\"\";1,5;\r\n"
                          "\r\n"
                          "\"two\r\nlines\"; 2 ;3\r\n",
                          0, "t.csv", table, error))
      << error;
  EXPECT_EQ(table.separator, ';');
  EXPECT_EQ(table.header, (std::vector<std::string>{"id", "a;b", "c"}));
  ASSERT_EQ(table.row_count(), 2u);
  EXPECT_EQ(table.cell(0, 0), "x \"1\"");
  EXPECT_EQ(table.cell(0, 1), "1,5");
  EXPECT_EQ(table.cell(0, 2), "");
  EXPECT_EQ(table.cell(1, 0), "two\r\nlines");
  EXPECT_EQ(table.cell(1, 1), "2");
  EXPECT_EQ(table.row_lines, (std::vector<std::size_t>{2, 4}));
}

TEST(TableReader, TabSeparatedCellsKeepTheirEmptyFields) {
  velkit::Table table;
  std::string error;
  ASSERT_TRUE(velkit::parse_table("a\tb\tc\n1\t\t3\n", 0, "t.tsv", table, error)) << error;
  EXPECT_EQ(table.cell(0, 1), "");
  EXPECT_EQ(table.cell(0, 2), "3");
}

TEST(TableReader, RefusesBrokenTablesNamingTheLine) {
  struct Case {
    const char* content;
    const char* message;
  };
  const Case cases[] = {
      {"a,b\n1,2\n3\n", "t.csv, line 3: 1 fields, but the header has 2 (separator \",\")"},
      {"a,b\n1,2,3\n", "t.csv, line 2: 3 fields, but the header has 2"},
      {"a,b\n1,x\"y\n", "t.csv, line 2: a quote mark out of place"},
      {"a,b\n1,\"open\n2,3\n", "t.csv, line 2: a quoted field is not closed"},
      {"\xFF\xFE"
       "a\0,\0b\0",
       "t.csv: the table is UTF-16 text"},
      {"\n1,2\n", "t.csv: the first line must be the header row"},
      {"alone\n1\n", "t.csv: no comma, semicolon or tab in the header line"},
  };
  for (const Case& c : cases) {
    velkit::Table table;
    std::string error;
    EXPECT_FALSE(velkit::parse_table(c.content, 0, "t.csv", table, error)) << c.content;
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.content << " -> " << error;
  }
}

}  // namespace
