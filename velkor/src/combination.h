// The lexicographic step from one combination to the next. The full sequence [n_begin, n_end)
// holds the values in ascending order without repeats; the combination [r_begin, r_end) holds
// values of it in ascending order. Values are compared for equality only.
#pragma once

namespace velkor {

// Turns the combination into the one that follows it in lexicographic order and returns true;
// returns false and leaves it unchanged when it is the last one (the last values of the full
// sequence). An empty combination, or one that is not made of values of the full sequence in
// its order, also gives false; such a combination may be left partly changed.
template <class FullIt, class CombIt>
bool next_combination(FullIt n_begin, FullIt n_end, CombIt r_begin, CombIt r_end) {
  if (r_begin == r_end || n_begin == n_end) return false;
  // Each element of the combination is paired with the element of the full sequence at the
  // same distance from the end: the highest value that position can take.
  CombIt r = r_end;
  --r;
  FullIt paired = n_end;
  --paired;
  while (*r == *paired) {
    if (r == r_begin || paired == n_begin) return false;
    --r;
    --paired;
  }
  // r is the last element below its highest value. It and every element after it take the
  // consecutive values that follow its old value in the full sequence.
  FullIt found = n_begin;
  while (found != n_end && !(*found == *r)) ++found;
  if (found == n_end) return false;
  for (; r != r_end; ++r) {
    ++found;
    if (found == n_end) return false;
    *r = *found;
  }
  return true;
}

}  // namespace velkor
