#include "strategy_titles.h"

namespace velkor {

namespace {

constexpr StrategyTitle kTitles[] = {
    {'f', "\n\t\t\tF O R W A R D    S E L E C T I O N\n\n\n", "F O R W A R D    S E L E C T I O N",
     "forward selection"},
    {'b', "\n\t\t\tB A C K W O R D   S E L E C T I O N\n\n\n",
     "B A C K W O R D   S E L E C T I O N", "backward elimination"},
    {'s', "\n\t\tS T E P W I S E   F O R W A R D   S E L E C T I O N\n\n\n",
     "S T E P W I S E   F O R W A R D   S E L E C T I O N", "stepwise forward selection"},
    {'c', "\n\t\tM U L T I P L E   R E G R E S S I O N\n\n\n",
     "M U L T I P L E   R E G R E S S I O N", "certain regression"},
    {'h', "\n\t\t\tH E A V Y    A L G O R I T H M\n\n\n", "H E A V Y    A L G O R I T H M",
     "heavy algorithm"},
    {'n', "\n\t\t\tC H A N C E    A L G O R I T H M\n\n\n", "C H A N C E    A L G O R I T H M",
     "chance algorithm"},
    {'r', "\n\t\t\tR A N D O M    A L G O R I T H M\n\n\n", "R A N D O M    A L G O R I T H M",
     "random algorithm"},
    {'g', "\n\t\t\tG E N E T I C    A L G O R I T H M\n\n\n", "G E N E T I C    A L G O R I T H M",
     "genetic algorithm"},
};

}  // namespace

const StrategyTitle* strategy_titles_begin() { return kTitles; }
const StrategyTitle* strategy_titles_end() { return kTitles + sizeof kTitles / sizeof kTitles[0]; }

const StrategyTitle& strategy_title(char letter) {
  for (const StrategyTitle& title : kTitles)
    if (title.letter == letter) return title;
  return kTitles[2];  // stepwise forward selection
}

const StrategyTitle* title_of_line(std::string_view line) {
  while (!line.empty() && (line.front() == '\t' || line.front() == ' ')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
  for (const StrategyTitle& title : kTitles)
    if (line == title.words) return &title;
  return nullptr;
}

}  // namespace velkor
