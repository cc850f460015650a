// Keeps the engine's messages about failed candidate fits from flooding a report: a search
// prints the messages of its first few candidates whose columns turn out to be linearly
// dependent and only counts the rest; after the search (or the step) one line says how many
// candidate fits failed and why.
#pragma once

#include <cstdio>
#include <string>

namespace velkor {

// True when the messages of a failed fit say that its matrix could not be inverted, which
// happens when the model's columns are linearly dependent (as opposed to a memory shortage).
bool singular_fit(const std::string& messages);

// Hears where a search's held-back failure text stands in its report: the messages of each
// shown failure on dependent columns and the closing count line (a shard records them for the
// merge, which shows the first failures of the whole search and one count).
class FailureTextObserver {
 public:
  enum class Text { shown_failure, summary };
  virtual ~FailureTextObserver() = default;
  virtual void failure_text_begins(Text text) = 0;
  virtual void failure_text_ends() = 0;
};

class FitFailures {
 public:
  // Failed candidates whose messages are printed; later ones are counted only.
  static constexpr long kShown = 10;

  // Takes the messages of one failed candidate fit: true when they are to be printed. A fit
  // that failed for another reason than dependent columns is always shown and not counted.
  bool show(const std::string& messages);

  // Candidate fits that failed on linearly dependent columns, shown or not.
  long failed() const { return failed_; }

  // True when the messages of the next failed fit on dependent columns would not be shown.
  bool hides_next() const { return failed_ >= kShown; }

  // Counts failed fits on dependent columns whose messages are not shown (hides_next()), as
  // show() counts them.
  void count_hidden(long count) { failed_ += count; }

  // When messages were held back, one line on `out` with the count and the reason; nothing
  // otherwise, so that a search with few failures prints as it always has.
  void print_summary(std::FILE* out) const;

  // The text of that line for `failed` failures on dependent columns; empty for kShown or
  // fewer.
  static std::string summary_text(long failed);

 private:
  long failed_ = 0;
};

}  // namespace velkor
