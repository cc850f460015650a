#include "shard.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "keyword_lines.h"

namespace velkor {

namespace {

// A whole decimal number of at most nine digits, nothing before or after it.
std::optional<int> small_decimal(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A whole decimal number below 2^64, nothing before or after it.
std::optional<std::uint64_t> rank_number(const std::string& text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    if (__builtin_mul_overflow(value, 10u, &value) ||
        __builtin_add_overflow(value, static_cast<unsigned>(c - '0'), &value))
      return std::nullopt;
  }
  return value;
}

constexpr const char* kMagic = "velkor-shard 4";
// Sidecars before ranges: every one is shard i/N, and its range that shard's share.
constexpr const char* kShardsOnlyMagic = "velkor-shard 3";
// The first line of sidecars written before the fingerprints.
constexpr const char* kOlderMagic = "velkor-shard 2";
// The shard line of a run of a range.
constexpr const char* kRangeRun = "range";

// printf at the end of a string (a line of the sidecar is far shorter than 160 bytes).
__attribute__((format(printf, 2, 3))) void append(std::string& text, const char* format, ...) {
  char line[160];
  std::va_list values;
  va_start(values, format);
  const int length = std::vsnprintf(line, sizeof line, format, values);
  va_end(values);
  if (length > 0) text.append(line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
}

}  // namespace

std::optional<ShardPosition> parse_shard_position(const char* text) {
  if (!text) return std::nullopt;
  const std::string whole = text;
  const std::size_t slash = whole.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::optional<int> index = small_decimal(whole.substr(0, slash));
  const std::optional<int> count = small_decimal(whole.substr(slash + 1));
  if (!index || !count || *index < 1 || *index > *count) return std::nullopt;
  return ShardPosition{*index, *count};
}

std::optional<RankRange> parse_rank_range(const char* text) {
  if (!text) return std::nullopt;
  const std::string whole = text;
  const std::size_t dash = whole.find('-');
  if (dash == std::string::npos) return std::nullopt;
  const std::optional<std::uint64_t> begin = rank_number(whole.substr(0, dash));
  const std::optional<std::uint64_t> end = rank_number(whole.substr(dash + 1));
  if (!begin || !end || *begin > *end) return std::nullopt;
  return RankRange{*begin, *end};
}

RankRange shard_range(std::uint64_t total, ShardPosition shard) {
  const std::uint64_t n = static_cast<std::uint64_t>(shard.count);
  const std::uint64_t before = static_cast<std::uint64_t>(shard.index) - 1;
  const std::uint64_t size = total / n;
  const std::uint64_t longer = total % n;  // shards that take one combination more
  RankRange range;
  range.begin = before * size + (before < longer ? before : longer);
  range.end = range.begin + size + (before < longer ? 1 : 0);
  return range;
}

std::string sidecar_name(const std::string& report_file) { return report_file + ".shard"; }

bool write_sidecar(std::FILE* out, const ShardSidecar& s) {
  std::string text;
  append(text, "%s\n", kMagic);
  if (s.shard) {
    append(text, "shard %i/%i\n", s.shard->index, s.shard->count);
  } else {
    append(text, "shard %s\n", kRangeRun);
  }
  append(text, "report-bytes %" PRIu64 "\n", s.report_bytes);
  append(text, "report-fingerprint %016" PRIx64 "\n", s.report_fingerprint);
  append(text, "header-bytes %" PRIu64 "\n", s.header_bytes);
  append(text, "header-fingerprint %016" PRIx64 "\n", s.header_fingerprint);
  append(text, "data-fingerprint %016" PRIx64 "\n", s.data_fingerprint);
  append(text, "combinations %" PRIu64 "\n", s.combinations);
  append(text, "range %" PRIu64 " %" PRIu64 "\n", s.range.begin, s.range.end);
  append(text, "failed-fits %" PRIu64 "\n", s.failed_fits);
  append(text, "search-end %" PRIu64 "\n", s.search_end);
  for (const ShardBlock& b : s.blocks) {
    append(text, "block %" PRIu64 " %" PRIu64 " %" PRIu64 " %a\n", b.offset, b.length, b.rank,
           b.r2);
  }
  for (const ShardSpan& f : s.shown_failures) {
    append(text, "failure %" PRIu64 " %" PRIu64 "\n", f.offset, f.length);
  }
  if (s.summary.length > 0) {
    append(text, "summary %" PRIu64 " %" PRIu64 "\n", s.summary.offset, s.summary.length);
  }
  append(text, "fingerprint %016" PRIx64 "\n", fnv1a(text.data(), text.size(), fnv1a_start));
  text += "end\n";
  std::fwrite(text.data(), 1, text.size(), out);
  return std::fflush(out) == 0 && !std::ferror(out);
}

namespace {

// Reads the sidecar line by line; every field has its keyword and its place.
class SidecarReader : public KeywordLineReader {
 public:
  SidecarReader(std::FILE* in, std::string& error) : KeywordLineReader(in), error_(error) {}

  // The next line must be `keyword` followed by `values` words.
  bool expect(const char* keyword, std::size_t values) {
    if (!next_line()) return fail(std::string("it ends before the '") + keyword + "' line");
    if (words().empty() || words()[0] != keyword || words().size() != values + 1) {
      return fail(std::string("line ") + std::to_string(line_no()) + " is not the '" + keyword +
                  "' line");
    }
    return true;
  }

  bool number(std::size_t word, std::uint64_t& value, int base = 10) {
    if (parse_count(words()[word], value, base)) return true;
    return fail("line " + std::to_string(line_no()) + ": '" + words()[word] + "' is not a count");
  }

  bool hex_double(std::size_t word, double& value) {
    if (parse_double(words()[word], value)) return true;
    return fail("line " + std::to_string(line_no()) + ": '" + words()[word] + "' is not a number");
  }

  bool fail(const std::string& why) {
    error_ = why;
    return false;
  }

 private:
  std::string& error_;
};

bool read_counts(SidecarReader& r, ShardSidecar& s) {
  return r.expect("report-bytes", 1) && r.number(1, s.report_bytes) &&
         r.expect("report-fingerprint", 1) && r.number(1, s.report_fingerprint, 16) &&
         r.expect("header-bytes", 1) && r.number(1, s.header_bytes) &&
         r.expect("header-fingerprint", 1) && r.number(1, s.header_fingerprint, 16) &&
         r.expect("data-fingerprint", 1) && r.number(1, s.data_fingerprint, 16) &&
         r.expect("combinations", 1) && r.number(1, s.combinations) && r.expect("range", 2) &&
         r.number(1, s.range.begin) && r.number(2, s.range.end) && r.expect("failed-fits", 1) &&
         r.number(1, s.failed_fits) && r.expect("search-end", 1) && r.number(1, s.search_end);
}

// The fingerprint line must hold the fingerprint of the lines before it, and the end follow.
bool read_fingerprint(SidecarReader& r) {
  const std::uint64_t expected = r.fingerprint_before_line();
  std::uint64_t written = 0;
  if (!r.number(1, written, 16)) return false;
  if (written != expected) {
    return r.fail(
        "its text is not the text velkor wrote (its fingerprint does not match): it has been "
        "edited or damaged");
  }
  if (!r.next_line()) return r.fail("it ends before its 'end' line");
  if (r.words().size() != 1 || r.words()[0] != "end") {
    return r.fail("line " + std::to_string(r.line_no()) + " is not the 'end' line");
  }
  if (r.next_line()) return r.fail("line " + std::to_string(r.line_no()) + " follows the end");
  return true;
}

// The blocks, then the shown failures, then the summary line, then the fingerprint and the end.
bool read_blocks(SidecarReader& r, ShardSidecar& s) {
  for (;;) {
    if (!r.next_line()) return r.fail("it ends before its 'end' line");
    const std::vector<std::string>& w = r.words();
    if (w.size() == 2 && w[0] == "fingerprint") return read_fingerprint(r);
    const bool failure = w.size() == 3 && w[0] == "failure" && s.summary.length == 0;
    const bool summary = w.size() == 3 && w[0] == "summary" && s.summary.length == 0;
    if (failure || summary) {
      ShardSpan span;
      if (!r.number(1, span.offset) || !r.number(2, span.length)) return false;
      if (span.length == 0) {
        return r.fail("line " + std::to_string(r.line_no()) + " marks an empty stretch");
      }
      if (failure) s.shown_failures.push_back(span);
      if (summary) s.summary = span;
      continue;
    }
    if (w.size() != 5 || w[0] != "block" || !s.shown_failures.empty()) {
      return r.fail("line " + std::to_string(r.line_no()) +
                    " is neither a block, a failure, the summary nor the fingerprint in its place");
    }
    ShardBlock b;
    if (!r.number(1, b.offset) || !r.number(2, b.length) || !r.number(3, b.rank) ||
        !r.hex_double(4, b.r2)) {
      return false;
    }
    s.blocks.push_back(b);
  }
}

}  // namespace

std::optional<ShardSidecar> read_sidecar(std::FILE* in, std::string& error) {
  SidecarReader r(in, error);
  ShardSidecar s;
  const bool read = r.next_line() && r.words().size() == 2;
  const std::string magic = read ? r.words()[0] + " " + r.words()[1] : std::string();
  if (magic != kMagic && magic != kShardsOnlyMagic) {
    if (magic == kOlderMagic) {
      error =
          "it was written by an older velkor, without the fingerprints that tell an edited "
          "shard; run the shards again";
    } else {
      error = "it is not a velkor shard sidecar";
    }
    return std::nullopt;
  }
  if (!r.expect("shard", 1)) return std::nullopt;
  if (magic == kShardsOnlyMagic || r.words()[1] != kRangeRun) {
    const std::optional<ShardPosition> position = parse_shard_position(r.words()[1].c_str());
    if (!position) {
      error = "its shard '" + r.words()[1] + "' is " +
              (magic == kShardsOnlyMagic ? std::string("not i/N")
                                         : std::string("neither i/N nor '") + kRangeRun + "'");
      return std::nullopt;
    }
    s.shard = *position;
  }
  if (!read_counts(r, s) || !read_blocks(r, s)) return std::nullopt;
  return s;
}

}  // namespace velkor
