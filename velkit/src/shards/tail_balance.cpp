#include "shards/tail_balance.h"

#include <algorithm>
#include <cmath>

namespace velkit {

namespace {

// A part is split only with at least this many start-ups of work left ...
constexpr double kStartupsWorthSplitting = 4.0;
// ... and never for less than this, however fast a start-up is: shorter tails cost little.
constexpr double kShortestSplit = 0.02;  // seconds
// Each piece holds at least this many start-ups of work.
constexpr double kStartupsAPiece = 2.0;

}  // namespace

SplitChoice choose_split(const std::vector<RunningPart>& parts, double startup, int free) {
  SplitChoice choice;
  double most = 0.0;  // seconds left of the chosen part
  double next = 0.0;  // and of the one with the next most
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const RunningPart& p = parts[i];
    if (!(p.rate > 0.0) || p.left < 2) continue;
    const double seconds = static_cast<double>(p.left) / p.rate;
    if (seconds > most) {
      next = most;
      most = seconds;
      choice.part = static_cast<int>(i);
    } else if (seconds > next) {
      next = seconds;
    }
  }
  const double worth = std::max(kStartupsWorthSplitting * std::max(startup, 0.0), kShortestSplit);
  if (choice.part < 0 || most < worth || free < 1) return SplitChoice{};
  const RunningPart& chosen = parts[static_cast<std::size_t>(choice.part)];
  // A piece holds at least two start-ups of work, so that starting it costs a third at most.
  const double piece = std::max(kStartupsAPiece * std::max(startup, 0.0), kShortestSplit / 2);
  const double least = std::ceil(chosen.rate * piece);
  choice.least = std::max<std::uint64_t>(
      1, static_cast<std::uint64_t>(std::min(least, static_cast<double>(chosen.left))));
  const double pieces = std::floor(most / std::max(next, worth));
  choice.pieces = static_cast<int>(std::clamp(pieces, 2.0, static_cast<double>(free) + 1.0));
  return choice;
}

}  // namespace velkit
