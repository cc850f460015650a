// Command line of karvent: argument forms, usage line and help text.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace karvent {

struct CommandLine {
  bool usage = false;                      // no argument at all
  bool help = false;                       // the single word "help"
  std::string file;                        // first argument, the Gaussian log
  bool print = false;                      // second argument "print"
  bool sume = false;                       // "print" followed by "sume"
  bool single = false;                     // exactly "file print n"
  std::string atom_text;                   // n of the single-atom form
  std::vector<std::string> pattern_words;  // without "print": every word after the file
};

// `args` are the arguments after the program name.
CommandLine parse_command_line(const std::vector<std::string>& args);

// Leading decimal integer as atoi reads it (white space, sign, digits); 0 when
// the text has no leading digits. Values beyond int are clamped.
int atom_number(const std::string& text);

void print_usage(std::FILE* out);
void print_help(std::FILE* out);

}  // namespace karvent
