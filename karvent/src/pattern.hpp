// The atom pattern ("the vector"): one row of kRowSlots floats per pattern word.
// Row 0 is the central atom; row k holds the element of the k-th bonded
// neighbour in slot 0, then the elements that neighbour must itself be bonded
// to, then kEndMark. Slots after the end mark are never read.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace karvent {

inline constexpr int kRowSlots = 10;

// Parses one word into `row` (kRowSlots floats). `word_count` is the number of
// all pattern words, used by the too-many message. Prints the message and
// returns false when the word cannot be read.
bool parse_pattern_word(const std::string& word, int word_count, float* row, std::FILE* out);

// Builds `input` for all words in order; false after a printed fault.
bool build_vector(const std::vector<std::string>& words, std::vector<float>* input, std::FILE* out);

}  // namespace karvent
