#include "pattern.hpp"

#include <new>

#include "elements.hpp"

namespace karvent {

namespace {

constexpr int kMaxSymbols = kRowSlots - 1;  // one slot stays for the end mark

bool ends_item(char c) { return c == '\0' || c == ','; }

// Recognises the symbol at the start of `rest`, in the fixed order of the letter
// tests (H C O N S, Cl, F, Br, I, P, Se, K, Na). Returns its length, 0 if none.
int match_symbol(const char* rest, float* value) {
  const char c1 = rest[0];
  const char c2 = c1 == '\0' ? '\0' : rest[1];
  struct Test {
    char first;
    char second;  // '\0' for a one-letter symbol
    float value;
  };
  static constexpr Test kTests[] = {{'H', 0, 1},   {'C', 0, 6},    {'O', 0, 8},    {'N', 0, 7},
                                    {'S', 0, 16},  {'C', 'l', 17}, {'F', 0, 9},    {'B', 'r', 35},
                                    {'I', 0, 53},  {'P', 0, 15},   {'S', 'e', 34}, {'K', 0, 19},
                                    {'N', 'a', 11}};
  for (const Test& test : kTests) {
    if (c1 != test.first) continue;
    if (test.second == '\0' && ends_item(c2)) {
      *value = test.value;
      return 1;
    }
    if (test.second != '\0' && c2 == test.second) {
      // A two-letter symbol must be followed by a comma or the end as well.
      if (!ends_item(rest[2])) return 0;
      *value = test.value;
      return 2;
    }
  }
  return 0;
}

}  // namespace

bool parse_pattern_word(const std::string& word, int word_count, float* row, std::FILE* out) {
  float value = 0;
  if (pattern_word_value(word, &value)) {
    row[0] = value;
    row[1] = kEndMark;
    return true;
  }
  // A comma-separated list of element symbols; "X" and "A" are whole words only.
  const char* text = word.c_str();
  std::size_t pos = 0;
  int slot = 0;
  for (;;) {
    const int length = match_symbol(text + pos, &value);
    if (length == 0) {
      std::fprintf(out, "I can not recognize atoms in this argument: %s\n", text);
      return false;
    }
    if (slot == kMaxSymbols) {
      std::fprintf(out, "Too many (i.e. more than 9) atoms in '%i' - string: %s\n", word_count,
                   text);
      return false;
    }
    row[slot] = value;
    row[slot + 1] = kEndMark;
    ++slot;
    pos += static_cast<std::size_t>(length);
    if (pos == word.size()) return true;
    ++pos;  // the comma
  }
}

bool build_vector(const std::vector<std::string>& words, std::vector<float>* input,
                  std::FILE* out) {
  try {
    input->assign(words.size() * kRowSlots, kEndMark);
  } catch (const std::bad_alloc&) {
    std::fprintf(out, "Shortage of memory !!! \n");
    return false;
  }
  const int word_count = static_cast<int>(words.size());
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (!parse_pattern_word(words[k], word_count, input->data() + k * kRowSlots, out)) {
      return false;
    }
  }
  return true;
}

}  // namespace karvent
