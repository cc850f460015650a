#include "command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.hpp"

namespace karvent {
namespace {

TEST(CommandLine, ArgumentFormsSelectTheMode) {
  using Words = std::vector<std::string>;
  struct Case {
    Words args;
    bool usage, help, print, sume, single;
    Words pattern;
  };
  const Case cases[] = {
      {{}, true, false, false, false, false, {}},
      {{"help"}, false, true, false, false, false, {}},
      {{"f.log"}, false, false, false, false, false, {}},
      {{"f.log", "print"}, false, false, true, false, false, {}},
      {{"f.log", "print", "sume"}, false, false, true, true, false, {}},
      {{"f.log", "print", "sume", "5"}, false, false, true, true, false, {}},
      {{"f.log", "print", "10"}, false, false, true, false, true, {}},
      {{"f.log", "print", "10", "20"}, false, false, true, false, false, {}},
      {{"f.log", "C", "O", "N,Cl", "H"},
       false,
       false,
       false,
       false,
       false,
       {"C", "O", "N,Cl", "H"}},
      {{"f.log", "help"}, false, false, false, false, false, {"help"}},
      {{"f.log", "Print"}, false, false, false, false, false, {"Print"}},
      {{"f.log", "print", "Sume"}, false, false, true, false, true, {}},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    const CommandLine line = parse_command_line(c.args);
    EXPECT_EQ(line.usage, c.usage);
    EXPECT_EQ(line.help, c.help);
    EXPECT_EQ(line.print, c.print);
    EXPECT_EQ(line.sume, c.sume);
    EXPECT_EQ(line.single, c.single);
    EXPECT_EQ(line.pattern_words, c.pattern);
  }
}

TEST(CommandLine, AtomNumberIsALeadingDecimalInteger) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      {"10", 10}, {"  7", 7}, {"+3", 3},   {"-2", -2},  {"12abc", 12},
      {"abc", 0}, {"", 0},    {"010", 10}, {"0x10", 0}, {"99999999999", 2147483647}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(atom_number(c.text), c.value);
  }
}

TEST(CommandLine, UsageLine) {
  EXPECT_EQ(karvent_test::capture(print_usage), "Enter the file (e.g. karvent example.txt)\n");
}

TEST(CommandLine, HelpTextPiecesInOrder) {
  const std::string help = karvent_test::capture(print_help);
  const std::string expected_start =
      "\n\nThis program computes SUPERDOLOCALIZABILITY including energies of orbitals of an atom "
      "from an optimized Gaussian output file.\n"
      "The program reads Mullikan charges as well.\n"
      "Enter name of a Gaussian output file (e.g. karvent alanin.log).\n"
      "Enter a vector (yes, a vector :-O) after the name of the file.\n"
      "The vector should look like this, for example: 'C O N,Cl H'\ni.e. \"karvent alanin.log C O "
      "N,Cl H\"\n"
      "That means look up the superdelocalizibility on 'C' which is connected to 'O' and 'N' and "
      "'H'\n"
      "'N,Cl' means that an 'N' connected to 'Cl' is to be considered when traying whether the "
      "'C' is connected to the 'N'\n"
      "It is also possible to enter 'X' meaning no another atom connected, or 'A' meaning any "
      "atom.\n"
      "The 'X' and 'A'  can not be used as an inner connected atom (like the 'Cl' above), only as "
      "directly connected to the main first atom.\n"
      "The superdelocalizability are two numbers. The first is sume of all squared molecular "
      "expansion coefficients, each being \n devided by the apropriate orbital energy,\nwhich"
      "the chosen atom (see the 'vector') possesses over all occupied orbitals.\n"
      "Similarly, the second is sume of all squared molecular expansion coefficients, each being "
      "\n devided by the apropriate orbital energy,\nwhich the chosen atom"
      "possesses over all virtual orbitals.\n"
      "Finally, I have written this program only for this atoms: H C O N S F Cl Br I Se P K Na\n";
  const std::string expected_middle =
      "If you write 'print' parameter (e.g. karvent alanin.log print), the program will print out "
      "the superdelocalizability\n"
      "and charges for all atomes.\n"
      "After the 'print' you can write atom number (e.g. e.g. karvent alanin.log print 10)\nso "
      "that only the properties of atom of this number will be printed out.\n"
      "If you want the program to print sumes of the superdelocalizabilities over all atoms, "
      "write keyword 'sume'(e.g. karvent hallo.log print sume)\n"
      "\nHave a fun .....\n";
  ASSERT_EQ(help.substr(0, expected_start.size()), expected_start);
  // Then one line of our own on adding elements, the fixed pieces, and two closing lines.
  const std::size_t own_end = help.find('\n', expected_start.size());
  ASSERT_NE(own_end, std::string::npos);
  EXPECT_NE(help.find("source code", expected_start.size()), std::string::npos);
  EXPECT_EQ(help.substr(own_end + 1, expected_middle.size()), expected_middle);
  const std::string closing = help.substr(own_end + 1 + expected_middle.size());
  int lines = 0;
  for (char c : closing) lines += c == '\n';
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(closing.back(), '\n');
}

}  // namespace
}  // namespace karvent
