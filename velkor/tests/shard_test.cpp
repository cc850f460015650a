// Splitting the heavy search: counting and ranking combinations, the shards' ranges, the i/N
// and B-E texts, the sidecar's round trip, and parts that stop early.
#include "shard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "combination.h"
#include "combination_rank.h"
#include "heavy_batch.h"
#include "strategies/heavy.h"
#include "test_support.h"

namespace velkor {
namespace {

TEST(BinomialCount, AgreesWithPascalsTriangleUntilItOverflows) {
  // The triangle by additions alone, a second method; a row entry that overflows is marked.
  std::vector<std::uint64_t> row{1};
  std::vector<bool> over{false};
  for (int n = 1; n <= 70; ++n) {
    std::vector<std::uint64_t> next(n + 1, 1);
    std::vector<bool> next_over(n + 1, false);
    for (int k = 1; k < n; ++k) {
      next_over[k] = over[k - 1] || over[k] || __builtin_add_overflow(row[k - 1], row[k], &next[k]);
    }
    row = next;
    over = next_over;
    for (int k = 0; k <= n; ++k) {
      SCOPED_TRACE(std::to_string(n) + " over " + std::to_string(k));
      const std::optional<std::uint64_t> count = binomial_count(n, k);
      if (over[k]) {
        EXPECT_FALSE(count);
      } else {
        ASSERT_TRUE(count);
        EXPECT_EQ(*count, row[k]);
      }
    }
  }
  EXPECT_EQ(binomial_count(5, 6), 0u);
  EXPECT_EQ(binomial_count(5, -1), 0u);
  EXPECT_EQ(binomial_count(220, 4), 94966795u);
}

TEST(UnrankCombination, AgreesWithSteppingForSmallSets) {
  for (int first : {1, 3}) {
    for (int last = first; last <= first + 8; ++last) {
      std::vector<int> full(static_cast<std::size_t>(last - first + 1));
      std::iota(full.begin(), full.end(), first);
      for (int k = 1; k <= last - first + 1; ++k) {
        std::vector<int> stepped(full.begin(), full.begin() + k);
        std::uint64_t rank = 0;
        do {
          SCOPED_TRACE(std::to_string(first) + ".." + std::to_string(last) + " k " +
                       std::to_string(k) + " rank " + std::to_string(rank));
          ASSERT_EQ(unrank_combination(rank, first, last, k), stepped);
          ++rank;
        } while (next_combination(full.begin(), full.end(), stepped.begin(), stepped.end()));
        EXPECT_EQ(rank, *binomial_count(last - first + 1, k));
      }
    }
  }
}

TEST(UnrankCombination, ReachesTheLastOfALargeSearch) {
  // C(220, 4) combinations: the last one is the four highest descriptors.
  EXPECT_EQ(unrank_combination(94966795u - 1, 1, 220, 4), (std::vector<int>{217, 218, 219, 220}));
  // After all C(219, 3) combinations that begin with 1 comes the first that begins with 2.
  EXPECT_EQ(unrank_combination(1726669u, 1, 220, 4), (std::vector<int>{2, 3, 4, 5}));
}

TEST(ShardRange, ShardsFollowEachOtherAndDifferByAtMostOne) {
  for (std::uint64_t total : {0ull, 1ull, 7ull, 84ull, 215820ull, 18446744073709551615ull}) {
    for (int count : {1, 2, 3, 7, 64, 100}) {
      std::uint64_t at = 0, smallest = UINT64_MAX, largest = 0;
      for (int index = 1; index <= count; ++index) {
        const RankRange r = shard_range(total, ShardPosition{index, count});
        ASSERT_EQ(r.begin, at) << total << " in " << count;
        ASSERT_LE(r.begin, r.end);
        smallest = std::min(smallest, r.end - r.begin);
        largest = std::max(largest, r.end - r.begin);
        at = r.end;
      }
      EXPECT_EQ(at, total);
      EXPECT_LE(largest - smallest, 1u);
    }
  }
  // More shards than combinations: one each, then empty ones.
  EXPECT_EQ(shard_range(3, {3, 5}).end - shard_range(3, {3, 5}).begin, 1u);
  EXPECT_EQ(shard_range(3, {4, 5}).end - shard_range(3, {4, 5}).begin, 0u);
}

TEST(ParseShardPosition, TakesOnlyIOfNWithIFromOneToN) {
  const std::optional<ShardPosition> three_of_seven = parse_shard_position("3/7");
  ASSERT_TRUE(three_of_seven);
  EXPECT_EQ(three_of_seven->index, 3);
  EXPECT_EQ(three_of_seven->count, 7);
  EXPECT_TRUE(parse_shard_position("1/1"));
  EXPECT_TRUE(parse_shard_position("64/64"));
  for (const char* bad : {"", "3", "0/3", "4/3", "1/0", "a/3", "3/", "/3", " 1/2", "1/2 ", "+1/2",
                          "1/-2", "1/2/3", "1.0/2", "0x1/2", "1/9999999999"}) {
    EXPECT_FALSE(parse_shard_position(bad)) << "'" << bad << "'";
  }
  EXPECT_FALSE(parse_shard_position(nullptr));
}

TEST(ParseRankRange, TakesOnlyBDashEWithBAtMostE) {
  const std::optional<RankRange> some = parse_rank_range("61-122");
  ASSERT_TRUE(some);
  EXPECT_EQ(some->begin, 61u);
  EXPECT_EQ(some->end, 122u);
  EXPECT_TRUE(parse_rank_range("0-0"));
  const std::optional<RankRange> widest = parse_rank_range("0-18446744073709551615");
  ASSERT_TRUE(widest);
  EXPECT_EQ(widest->end, 18446744073709551615ull);
  for (const char* bad : {"", "5", "5-", "-5", "7-6", " 1-2", "1-2 ", "+1-2", "1--2", "1-2-3",
                          "1.0-2", "0x1-2", "1-18446744073709551616", "1/2", "a-b"}) {
    EXPECT_FALSE(parse_rank_range(bad)) << "'" << bad << "'";
  }
  EXPECT_FALSE(parse_rank_range(nullptr));
}

ShardSidecar sample_sidecar() {
  ShardSidecar s;
  s.shard = {2, 7};
  s.report_bytes = 9000;
  s.header_bytes = 300;
  s.header_fingerprint = 0x0123456789abcdefULL;
  s.data_fingerprint = 0xfedcba9876543210ULL;
  s.combinations = 18446744073709551615ull;
  s.range = {61, 122};
  s.failed_fits = 4;
  s.search_end = 8960;
  // r2 values that decimal printing would round: they must come back to the last bit.
  s.blocks = {{300, 500, 61, 0.1}, {800, 503, 70, std::nextafter(0.9, 1.0)}, {1303, 1, 121, 1.0}};
  s.shown_failures = {{1304, 60}, {1364, 61}};
  s.summary = {8800, 160};
  return s;
}

TEST(Sidecar, ReadsBackWhatWasWrittenToTheLastBit) {
  const ShardSidecar s = sample_sidecar();
  std::FILE* file = std::tmpfile();
  ASSERT_TRUE(write_sidecar(file, s));
  std::rewind(file);
  std::string error;
  const std::optional<ShardSidecar> back = read_sidecar(file, error);
  std::fclose(file);
  ASSERT_TRUE(back) << error;
  ASSERT_TRUE(back->shard);
  EXPECT_EQ(back->shard->index, 2);
  EXPECT_EQ(back->shard->count, 7);
  EXPECT_EQ(back->header_fingerprint, s.header_fingerprint);
  EXPECT_EQ(back->data_fingerprint, s.data_fingerprint);
  EXPECT_EQ(back->combinations, s.combinations);
  EXPECT_EQ(back->range.begin, 61u);
  EXPECT_EQ(back->range.end, 122u);
  EXPECT_EQ(back->failed_fits, 4u);
  EXPECT_EQ(back->search_end, 8960u);
  ASSERT_EQ(back->blocks.size(), s.blocks.size());
  for (std::size_t i = 0; i < s.blocks.size(); ++i) {
    EXPECT_EQ(back->blocks[i].offset, s.blocks[i].offset);
    EXPECT_EQ(back->blocks[i].length, s.blocks[i].length);
    EXPECT_EQ(back->blocks[i].rank, s.blocks[i].rank);
    EXPECT_EQ(back->blocks[i].r2, s.blocks[i].r2);
  }
  ASSERT_EQ(back->shown_failures.size(), 2u);
  EXPECT_EQ(back->shown_failures[1].offset, 1364u);
  EXPECT_EQ(back->shown_failures[1].length, 61u);
  EXPECT_EQ(back->summary.offset, 8800u);
  EXPECT_EQ(back->summary.length, 160u);
}

// A run of a range has no i/N; a sidecar of the velkor before ranges (every one a shard) is
// read as it was written.
TEST(Sidecar, ReadsARangeAndTheShardsOfTheVelkorBeforeRanges) {
  ShardSidecar range = sample_sidecar();
  range.shard.reset();
  std::FILE* file = std::tmpfile();
  ASSERT_TRUE(write_sidecar(file, range));
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  EXPECT_EQ(text.rfind("velkor-shard 4\nshard range\n", 0), 0u) << text;
  std::string error;
  std::FILE* in = fmemopen(text.data(), text.size(), "r");
  const std::optional<ShardSidecar> back = read_sidecar(in, error);
  std::fclose(in);
  ASSERT_TRUE(back) << error;
  EXPECT_FALSE(back->shard);
  EXPECT_EQ(back->range.begin, 61u);
  EXPECT_EQ(back->range.end, 122u);

  // The same lines under the older first line, signed again as that velkor signed them.
  auto signed_as_older = [](std::string lines) {
    lines.replace(0, 14, "velkor-shard 3");
    lines.erase(lines.find("\nfingerprint ") + 1);
    char fingerprint[64];
    std::snprintf(fingerprint, sizeof fingerprint, "fingerprint %016llx\nend\n",
                  static_cast<unsigned long long>(fnv1a(lines.data(), lines.size(), fnv1a_start)));
    return lines + fingerprint;
  };
  std::FILE* shard_file = std::tmpfile();
  ASSERT_TRUE(write_sidecar(shard_file, sample_sidecar()));
  std::rewind(shard_file);
  std::string shard_text;
  for (int c; (c = std::fgetc(shard_file)) != EOF;) shard_text += static_cast<char>(c);
  std::fclose(shard_file);
  std::string older = signed_as_older(shard_text);
  in = fmemopen(older.data(), older.size(), "r");
  const std::optional<ShardSidecar> old_shard = read_sidecar(in, error);
  std::fclose(in);
  ASSERT_TRUE(old_shard) << error;
  EXPECT_EQ(old_shard->shard->index, 2);
  // That velkor wrote no ranges.
  older = signed_as_older(text);
  in = fmemopen(older.data(), older.size(), "r");
  EXPECT_FALSE(read_sidecar(in, error));
  std::fclose(in);
  EXPECT_NE(error.find("its shard 'range' is not i/N"), std::string::npos) << error;
}

TEST(Sidecar, RefusesTextThatIsCutShortOrChanged) {
  std::FILE* file = std::tmpfile();
  ASSERT_TRUE(write_sidecar(file, sample_sidecar()));
  std::rewind(file);
  std::string whole;
  for (int c; (c = std::fgetc(file)) != EOF;) whole += static_cast<char>(c);
  std::fclose(file);
  struct Case {
    std::string text;
    const char* why;
  };
  const Case cases[] = {
      {whole.substr(0, whole.size() - 4), "its 'end' line"},
      {whole.substr(0, whole.find("range")), "'range' line"},
      {"some report\n", "not a velkor shard sidecar"},
      {std::string(whole).replace(whole.find("2/7"), 3, "8/7"), "is neither i/N nor 'range'"},
      {std::string(whole).replace(whole.find("9000"), 4, "9x00"), "'9x00' is not a count"},
      {std::string(whole).replace(whole.find("0x1.999"), 3, "zz!"), "is not a number"},
      // A block after the failures, a failure after the summary, an empty stretch.
      {std::string(whole).replace(whole.find("summary"), 0, "block 1 1 62 0x1p-1\n"),
       "in its place"},
      {std::string(whole).replace(whole.find("\nfingerprint ") + 1, 0, "failure 8960 1\n"),
       "in its place"},
      // Lines that keep the layout but are not what velkor wrote: the fingerprint tells.
      {std::string(whole).replace(whole.find("0x1.ccc") + 4, 3, "ddd"),
       "fingerprint does not match"},
      {std::string(whole).replace(whole.find("block 300 500"), 13, "block 301 500"),
       "fingerprint does not match"},
      {std::string(whole).erase(
           whole.find("block 300 500"),
           whole.find('\n', whole.find("block 300 500")) + 1 - whole.find("block 300 500")),
       "fingerprint does not match"},
      {std::string(whole).replace(whole.find("\nfingerprint ") + 13, 1,
                                  whole[whole.find("\nfingerprint ") + 13] == 'f' ? "0" : "f"),
       "fingerprint does not match"},
      {whole + "end\n", "follows the end"},
      {std::string(whole).replace(0, 14, "velkor-shard 2"), "written by an older velkor"},
      {std::string(whole).replace(whole.find("failure 1364 61"), 15, "failure 1364 0"),
       "marks an empty stretch"},
  };
  for (const Case& c : cases) {
    std::FILE* in = fmemopen(const_cast<char*>(c.text.data()), c.text.size(), "r");
    std::string error;
    EXPECT_FALSE(read_sidecar(in, error)) << c.why;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    std::fclose(in);
  }
}

int count_of(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Each shard of a search starts from the floor of a sample of the combinations ranked before
// its range. Its blocks are then those of the same shard started from r2 0 that lie above the
// floor, and the merge's running maximum keeps of them what it kept before: the models of the
// whole search, in order. Every failed fit is still met, counted and shown by its shard (the
// table has a constant column and two equal ones, so many candidates fail), and the shards'
// counts add up to the whole search's.
TEST(ShardFloor, ChangesNeitherTheMergedModelsNorTheFailedFits) {
  DataSet d = velkor_test::make_data(24, 13, 5);
  for (int i = 0; i < d.m; ++i) {
    d.x[static_cast<std::size_t>(i) * d.n + 4] = 2.5;
    d.x[static_cast<std::size_t>(i) * d.n + 9] = d.x[static_cast<std::size_t>(i) * d.n + 2];
  }
  const int k = 3;
  for (const double max : {0.8, 1.01}) {
    SCOPED_TRACE(max);
    SearchResult whole;
    velkor_test::capture_run([&](velkor::Run& run) {
      ExhaustiveOptions options;
      options.test = ReportTest{true, max};
      whole = exhaustive_search(run, d, k, options);
    });
    ASSERT_GT(whole.failed_fits, 10);
    const std::uint64_t total = *binomial_count(d.n, k);
    const int count = 7;
    std::vector<ModelSummary> merged;
    double best = 0.0;
    long failed = 0;
    bool some_floor_dropped_a_block = false;
    for (int index = 1; index <= count; ++index) {
      const RankRange range = shard_range(total, ShardPosition{index, count});
      SearchResult from_zero;
      SearchResult from_floor;
      std::string text_from_zero;
      std::string text_from_floor;
      for (const bool floored : {false, true}) {
        ExhaustiveOptions options;
        options.test = ReportTest{true, max};
        options.first = unrank_combination(range.begin, 1, d.n, k);
        options.count = range.end - range.begin;
        if (floored) options.floor_sample = floor_sample(range.begin, 1, d.n, k, 2048);
        const std::string text = velkor_test::capture_run([&](velkor::Run& run) {
          (floored ? from_floor : from_zero) = exhaustive_search(run, d, k, options);
        });
        (floored ? text_from_floor : text_from_zero) = text;
      }
      EXPECT_EQ(from_floor.failed_fits, from_zero.failed_fits) << index;
      EXPECT_EQ(count_of(text_from_floor, "Can not inverse the matrix"),
                count_of(text_from_zero, "Can not inverse the matrix"))
          << index;
      failed += from_floor.failed_fits;
      // The floored shard's blocks are the tail of the shard's blocks from r2 0.
      ASSERT_LE(from_floor.models.size(), from_zero.models.size());
      const std::size_t dropped = from_zero.models.size() - from_floor.models.size();
      some_floor_dropped_a_block = some_floor_dropped_a_block || dropped > 0;
      for (std::size_t b = 0; b < from_floor.models.size(); ++b) {
        EXPECT_EQ(from_floor.models[b].columns, from_zero.models[b + dropped].columns);
        EXPECT_EQ(from_floor.models[b].r2, from_zero.models[b + dropped].r2);
      }
      for (const ModelSummary& model : from_floor.models) {
        if (model.r2 > best) {
          best = model.r2;
          merged.push_back(model);
        }
      }
    }
    EXPECT_TRUE(some_floor_dropped_a_block);
    EXPECT_EQ(failed, whole.failed_fits);
    ASSERT_EQ(merged.size(), whole.models.size());
    for (std::size_t b = 0; b < merged.size(); ++b) {
      EXPECT_EQ(merged[b].columns, whole.models[b].columns);
      EXPECT_EQ(merged[b].r2, whole.models[b].r2);
    }
  }
}

// Stops its part at its first checkpoint, halfway through what is left, as velkor does when
// velkit heavy asks it to split.
class CutAtFirstCheckpoint : public SearchObserver {
 public:
  void block_begins(std::uint64_t, double) override {}
  void block_ends() override {}
  void visited(std::uint64_t) override {}
  void failure_text_begins(Text) override {}
  void failure_text_ends() override {}
  std::uint64_t checkpoint(std::uint64_t count, std::uint64_t end) override {
    if (cut_at == 0) cut_at = count + (end - count + 1) / 2;
    return cut_at;
  }
  std::uint64_t cut_at = 0;
};

// A part that stops early has searched exactly the first combinations of its range, and the
// rest, searched as another part from its own floor, makes up the whole search: the same
// models in the running maximum, the same failed fits, counted and shown.
TEST(ShardFloor, APartThatStopsEarlyAndTheRestMakeUpTheWholeSearch) {
  DataSet d = velkor_test::make_data(20, 24, 9);  // C(24, 4) = 10,626 combinations
  for (int i = 0; i < d.m; ++i) d.x[static_cast<std::size_t>(i) * d.n + 17] = 2.5;
  const int k = 4;
  const std::uint64_t total = *binomial_count(d.n, k);
  ExhaustiveOptions whole_options;
  whole_options.test = ReportTest{true, 0.95};
  SearchResult whole;
  velkor_test::capture_run(
      [&](velkor::Run& run) { whole = exhaustive_search(run, d, k, whole_options); });
  ASSERT_GT(whole.failed_fits, 10);
  ASSERT_GE(whole.models.size(), 2u);
  for (const std::uint64_t begin : {std::uint64_t{0}, std::uint64_t{1000}}) {
    SCOPED_TRACE(begin);
    // The first part: ranks 0 ... begin - 1, whole; then `begin` ... total - 1, cut short.
    std::vector<SearchResult> parts;
    std::vector<std::string> texts;
    CutAtFirstCheckpoint cut;
    std::vector<RankRange> ranges;
    if (begin > 0) ranges.push_back({0, begin});
    ranges.push_back({begin, total});
    for (std::size_t p = 0; p <= ranges.size(); ++p) {
      const bool rest = p == ranges.size();
      const RankRange range = rest ? RankRange{begin + cut.cut_at, total} : ranges[p];
      ExhaustiveOptions options;
      options.test = ReportTest{true, 0.95};
      options.first = unrank_combination(range.begin, 1, d.n, k);
      options.count = range.end - range.begin;
      options.floor_sample = floor_sample(range.begin, 1, d.n, k, 2048);
      if (range.end == total && !rest) options.observer = &cut;
      parts.emplace_back();
      texts.push_back(velkor_test::capture_run(
          [&](velkor::Run& run) { parts.back() = exhaustive_search(run, d, k, options); }));
    }
    ASSERT_GT(cut.cut_at, 4096u);
    ASSERT_LT(begin + cut.cut_at, total);
    long failed = 0;
    double best = 0.0;
    std::vector<ModelSummary> merged;
    for (const SearchResult& part : parts) {
      failed += part.failed_fits;
      for (const ModelSummary& model : part.models) {
        if (model.r2 > best) {
          best = model.r2;
          merged.push_back(model);
        }
      }
    }
    EXPECT_EQ(failed, whole.failed_fits);
    ASSERT_EQ(merged.size(), whole.models.size());
    for (std::size_t b = 0; b < merged.size(); ++b) {
      EXPECT_EQ(merged[b].columns, whole.models[b].columns);
      EXPECT_EQ(merged[b].r2, whole.models[b].r2);
    }
    // Each part shows the messages of its first ten failed fits at most, and counts the others.
    for (std::size_t p = 0; p < parts.size(); ++p) {
      EXPECT_EQ(count_of(texts[p], "Can not inverse the matrix"),
                std::min<long>(parts[p].failed_fits, 10))
          << p;
    }
  }
}

// The sample is spread over the ranks before the range, rising, and never reaches the range.
TEST(ShardFloor, SampleIsSpreadOverTheRanksBefore) {
  EXPECT_TRUE(floor_sample(0, 1, 10, 3, 100).empty());
  const std::vector<int> all = floor_sample(5, 1, 10, 3, 100);
  EXPECT_EQ(all, (std::vector<int>{1, 2, 3, 1, 2, 4, 1, 2, 5, 1, 2, 6, 1, 2, 7}));
  const std::vector<int> some = floor_sample(100, 1, 10, 3, 4);
  ASSERT_EQ(some.size(), 12u);
  EXPECT_EQ(std::vector<int>(some.begin(), some.begin() + 3), unrank_combination(0, 1, 10, 3));
  EXPECT_EQ(std::vector<int>(some.begin() + 9, some.end()), unrank_combination(75, 1, 10, 3));
}

}  // namespace
}  // namespace velkor
