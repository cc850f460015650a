// Element table shared by the Mulliken table of the log and the atom pattern:
// symbol -> proton number, held as float and compared exactly.
#pragma once

#include <string_view>

namespace karvent {

// Reserved values: no element has any of them.
inline constexpr float kEndMark = -1.0f;         // ends a pattern row
inline constexpr float kNoAtom = 0.0f;           // pattern code "X": no further atom bonded
inline constexpr float kAnyAtom = 500.0f;        // pattern code "A": any atom
inline constexpr float kUnknownElement = -2.0f;  // Mulliken symbol not in the table

// Proton number of one of the thirteen element symbols (exact, case-sensitive);
// kUnknownElement for any other text, "X" and "A" included.
float element_value(std::string_view symbol);

// Like element_value, but also accepts the whole words "X" and "A"; false when
// the word is neither an element nor a code.
bool pattern_word_value(std::string_view word, float* value);

}  // namespace karvent
