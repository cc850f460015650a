// A heavy search split into parts: shard i of N or any range of ranks of its combinations, and
// the sidecar file beside a part's report that lets the parts' reports be merged into the
// report of the whole search, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace velkor {

// Shard `index` of `count`, both counted from 1.
struct ShardPosition {
  int index = 1;
  int count = 1;
};

// Reads "i/N" (decimal digits only, 1 <= i <= N); nothing for every other text.
std::optional<ShardPosition> parse_shard_position(const char* text);

// Ranks [begin, end) of the combinations, in lexicographic order.
struct RankRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

// Reads "B-E" (decimal digits only, each below 2^64, B <= E): the ranks B ... E - 1, counted
// from 0; nothing for every other text.
std::optional<RankRange> parse_rank_range(const char* text);

// The shard's share of `total` combinations: the ranges of shards 1 ... N follow each other
// without gaps, the first total % N of them one combination longer than the rest. With more
// shards than combinations the last shards are empty.
RankRange shard_range(std::uint64_t total, ShardPosition shard);

// One model report block of a shard's report.
struct ShardBlock {
  std::uint64_t offset = 0;  // bytes of the report before the block
  std::uint64_t length = 0;  // bytes of the block, its closing empty line included
  std::uint64_t rank = 0;    // place of the block's combination in the whole search
  double r2 = 0.0;           // the r-squared that decided the report, to the last bit
};

// A stretch of a shard's report.
struct ShardSpan {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// What the sidecar holds. The report is: header_bytes of text before the search, the search's
// text up to search_end (the blocks and whatever the engine printed between them), then the
// closing text up to report_bytes. The report's fingerprint covers all of it, so a report
// edited in place is told from the one the shard wrote; the sidecar's text ends with a
// fingerprint of its own lines, so an edited sidecar is refused as it is read.
struct ShardSidecar {
  // Shard i/N of a run split by VELKOR_SHARD; none for a run of a range (VELKOR_RANGE). The
  // range is what was searched either way: a shard's share, or less when a later process took
  // over the end of it (velkit heavy's tail balancing).
  std::optional<ShardPosition> shard;
  std::uint64_t report_bytes = 0;
  std::uint64_t report_fingerprint = 0;  // FNV-1a of the whole report
  std::uint64_t header_bytes = 0;
  std::uint64_t header_fingerprint = 0;  // FNV-1a of the header
  std::uint64_t data_fingerprint = 0;    // FNV-1a of the searched data and search settings
  std::uint64_t combinations = 0;        // of the whole search
  RankRange range;
  // Candidates of the range whose fit failed on linearly dependent columns. The report shows
  // the messages of the first few of them (shown_failures, in order) and, when there were more,
  // ends the search's text with the line that counts them (summary; length 0 when absent).
  std::uint64_t failed_fits = 0;
  std::uint64_t search_end = 0;
  std::vector<ShardBlock> blocks;
  std::vector<ShardSpan> shown_failures;
  ShardSpan summary;
};

// 64-bit FNV-1a, continued from `hash` (start from fnv1a_start). Inline, so that the reader of a
// data set continues it value by value, each hash beside the reading of the next value.
constexpr std::uint64_t fnv1a_start = 0xcbf29ce484222325ULL;
inline std::uint64_t fnv1a(const void* bytes, std::size_t size, std::uint64_t hash) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= p[i];
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// The sidecar's name for a report file.
std::string sidecar_name(const std::string& report_file);

// Writes the sidecar as text lines, its fingerprint last; false when the stream reports a write
// error.
bool write_sidecar(std::FILE* out, const ShardSidecar& sidecar);

// Reads a sidecar; on failure (also for a sidecar of an older velkor, or one whose text does not
// match its fingerprint) `error` says what is wrong with it and nothing is returned.
std::optional<ShardSidecar> read_sidecar(std::FILE* in, std::string& error);

}  // namespace velkor
