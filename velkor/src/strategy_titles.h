// The one table of the strategies' titles: the title line each strategy's model blocks begin
// with, as printed, and its name for people. The strategies print from it and the reader of
// reports (report_reader.h) finds the blocks by it.
#pragma once

#include <string_view>

namespace velkor {

struct StrategyTitle {
  char letter;        // the letter that selects the strategy
  const char* block;  // the block's title as printed: line ends, tabs and the spaced-out words
  const char* words;  // the spaced-out words alone, as a line of a report holds them
  const char* name;   // "forward selection", "heavy algorithm", ...
};

// The eight titles; f b s c h n r g.
const StrategyTitle* strategy_titles_begin();
const StrategyTitle* strategy_titles_end();

// The title of the strategy `letter` runs (an unknown letter runs stepwise forward selection).
const StrategyTitle& strategy_title(char letter);

// The block title a strategy prints.
inline const char* block_title(char letter) { return strategy_title(letter).block; }

// The strategy's name for people: "forward selection", "heavy algorithm", ...
inline const char* strategy_name(char letter) { return strategy_title(letter).name; }

// The title whose words are the line, leading tabs and blanks, trailing blanks and a carriage
// return aside; null for any other line.
const StrategyTitle* title_of_line(std::string_view line);

}  // namespace velkor
