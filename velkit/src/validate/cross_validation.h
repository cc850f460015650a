// Leave-many-out cross-validation of a linear model: the compounds are shuffled into F folds of
// nearly equal size, each fold is predicted by the model refitted on the others, and
// Q2 = 1 - PRESS / TSS with TSS about the mean of all compounds, as in leave-one-out. Repeated P
// times with shuffles drawn from one seeded generator.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace velkit {

struct LeaveManyOut {
  int folds = 0;
  int compounds = 0;     // as many folds as compounds is leave-one-out
  int repeats = 0;       // repeats asked for
  int repeats_done = 0;  // repeats in which every refit succeeded
  double mean_q2 = 0.0;  // NaN when no repeat succeeded
  double min_q2 = 0.0;
  double max_q2 = 0.0;
};

// What the folds make of the cross-validation: "leave-one-out" when there are as many as
// compounds (every repeat then leaves each compound out alone), else "5-fold".
std::string leave_many_out_name(const LeaveManyOut& lmo);
// The name as the summary and the page show it: "leave-one-out, 21 folds", "5-fold".
std::string leave_many_out_label(const LeaveManyOut& lmo);

// The repeats run on up to `jobs` threads; the result is the same for every number of jobs.
LeaveManyOut leave_many_out(const std::vector<double>& design, const std::vector<double>& y, int m,
                            int p, int folds, int repeats, std::uint64_t seed, int jobs = 1);

// A uniform integer in 0 ... bound - 1 from the generator, by rejection, so that a seed gives the
// same draws with every standard library.
std::uint64_t uniform_below(std::mt19937_64& generator, std::uint64_t bound);

// Fisher-Yates shuffle with uniform_below.
template <class T>
void seeded_shuffle(std::vector<T>& values, std::mt19937_64& generator) {
  for (std::size_t i = values.size(); i > 1; --i) {
    const std::size_t j = static_cast<std::size_t>(uniform_below(generator, i));
    std::swap(values[i - 1], values[j]);
  }
}

}  // namespace velkit
