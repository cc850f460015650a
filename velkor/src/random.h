// The pseudo-random integers of the searches that draw at random (chance, genetic, random
// algorithm): uniform in 0 ... 32767, from a generator of our own so that every platform draws
// the same sequence for the same seed. One generator for the whole program.
#pragma once

#include <cstdint>
#include <optional>

namespace velkor {

constexpr int random_top = 32767;  // the largest value random_int returns

// Seeds the generator with the integer held by the environment variable VELKOR_SEED, or with
// the calendar time in seconds when the variable is unset or holds no integer.
void seed_random();

// Seeds the generator with the given value (the same value gives the same sequence).
void seed_random_with(std::uint64_t seed);

// The seed VELKOR_SEED names: the whole text must be one decimal integer (a sign and leading
// white space allowed) that fits in 64 bits; nullopt otherwise.
std::optional<std::uint64_t> seed_from_text(const char* text);

// Next pseudo-random integer, uniform in 0 ... random_top.
int random_int();

// A descriptor number in 1 ... n: r * (n - 1) / 32767 rounded half away from zero, plus 1, for
// the next r of random_int. The numbers 1 and n come up half as often as the others.
int random_descriptor(int n);

// Which slot of a repeated pair is drawn anew.
enum class Redraw { earlier, later };

// Scans the pairs of slots (j, i), j < i, j ascending and i ascending for each j; at the first
// pair holding the same descriptor number, draws the `which` slot of it anew and scans again
// from the first pair, until a whole scan finds no such pair.
void redraw_repeats(int* selected, int variables, int n, Redraw which);

}  // namespace velkor
