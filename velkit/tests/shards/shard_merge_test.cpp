// The sharded heavy search end to end: velkor runs the shards, velkit merge puts them together,
// and the merged report must be the report of the same run without shards, byte for byte.
#include "shards/shard_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "shard.h"
#include "test_support.h"

namespace velkit_test {
namespace {

// A batch data set: the parameter block (heavy algorithm, no removal) and the data section.
std::string heavy_data_set(int m, int n, const char* max, int k, int start,
                           const std::string& data_section) {
  char block[128];
  std::snprintf(block, sizeof block, "%i\n%ih\n%s\n%i\n0\n0.8\n%i\n", m, n, max, k, start);
  return block + data_section;
}

// A table made for ties and failed fits: descriptor 3 repeats 2 and 7 repeats 5 exactly (so
// their models tie to the last bit), 6 is 2 * d1 - d4 and 8 is constant (so every model with
// both of a pair, or with 1, 4 and 6, or with 8, is singular).
std::string tie_table() {
  std::string text = "X\td1\td2\td3\td4\td5\td6\td7\td8\n";
  const int m = 11;
  std::vector<double> y;
  for (int i = 0; i < m; ++i) {
    const double d1 = std::fmod(i * 7.0, 11.0) / 4.0;
    const double d2 = std::fmod(i * 5.0 + 3.0, 13.0) / 8.0;
    const double d4 = std::fmod(i * 3.0 + 1.0, 7.0) / 2.0;
    const double d5 = (i % 4) * 0.75 + i * 0.125;
    const double values[] = {d1, d2, d2, d4, d5, 2.0 * d1 - d4, d5, 1.5};
    for (int j = 0; j < 8; ++j) text += (j ? "\t" : "") + std::to_string(values[j]);
    text += "\n";
    y.push_back(d1 * 0.1 + d2 * 0.5 + d4 * 0.4 - d5 + std::fmod(i * 9.0, 5.0) / 10.0);
  }
  text += "Y\n";
  for (double v : y) text += std::to_string(v) + "\n";
  return text;
}

// A table of 16 compounds whose descriptor `ones` (counted from 1) is 1.0 everywhere: it repeats
// the model's constant column, so the fit of every candidate that holds it meets an exact zero
// pivot (16 is a power of two: the elimination of the constant leaves that row exactly zero).
// The other descriptors are integers in no linear relation, so no other fit fails: with k
// descriptors there are exactly C(n - 1, k - 1) failed fits, spread over the whole search.
std::string table_with_ones(int n, int ones) {
  std::string text = "X";
  for (int j = 1; j <= n; ++j) text += "\td" + std::to_string(j);
  text += "\n";
  std::string activities = "Y\n";
  for (int i = 0; i < 16; ++i) {
    double y = std::fmod(i * 13.0, 7.0) / 8.0;
    for (int j = 1; j <= n; ++j) {
      const int v = j == ones ? 1 : (i * i * (j + 2) + 5 * i * j + 3 * j) % 23;
      text += (j > 1 ? "\t" : "") + std::to_string(v);
      if (j != ones && j % 3 == 1) y += 0.25 * j * v / n;
    }
    text += "\n";
    activities += std::to_string(y) + "\n";
  }
  return text + activities;
}

struct Scratch {
  explicit Scratch(const std::string& name) : folder(scratch_folder(name)) {}
  std::string path(const std::string& file) const { return folder + "/" + file; }
  // Runs velkor -f on data.txt in the folder with VELKOR_SHARD set to `shard` (unset if empty).
  ProgramResult velkor(const std::string& report, const std::string& shard = "") const {
    std::string command = "cd " + shell_quoted(folder) + " && ";
    command += shard.empty() ? "env -u VELKOR_SHARD " : "VELKOR_SHARD=" + shell_quoted(shard) + " ";
    command += shell_quoted(VELKOR_BIN) + " -f data.txt " + shell_quoted(report);
    return run_command(command);
  }
  // Runs velkor -f on data.txt in the folder with VELKOR_RANGE set to `range`.
  ProgramResult velkor_range(const std::string& report, const std::string& range,
                             const std::string& more = "") const {
    return run_command("cd " + shell_quoted(folder) +
                       " && env -u VELKOR_SHARD VELKOR_RANGE=" + shell_quoted(range) + " " + more +
                       " " + shell_quoted(VELKOR_BIN) + " -f data.txt " + shell_quoted(report));
  }
  ProgramResult merge(const std::vector<std::string>& reports, const std::string& output) const {
    std::string command =
        "cd " + shell_quoted(folder) + " && " + shell_quoted(VELKIT_BIN) + " merge";
    for (const std::string& r : reports) command += " " + shell_quoted(r);
    return run_command(command + " -o " + shell_quoted(output));
  }
  // Runs the N shards and returns their report names.
  std::vector<std::string> shards(int count, const std::string& prefix = "part") const {
    std::vector<std::string> reports;
    for (int i = 1; i <= count; ++i) {
      const std::string report = prefix + std::to_string(i) + ".vkr";
      const ProgramResult run = velkor(report, std::to_string(i) + "/" + std::to_string(count));
      EXPECT_EQ(run.status, 0) << report << ": " << run.output;
      reports.push_back(report);
    }
    return reports;
  }
  std::string folder;
};

// The whole run's report, and the merge of N shards for each N, compared byte for byte.
void expect_merges_match(const Scratch& s, const std::vector<int>& shard_counts) {
  ASSERT_EQ(s.velkor("whole.vkr").status, 0);
  const std::string whole = read_whole_file(s.path("whole.vkr"));
  const std::string whole_models = read_whole_file(s.path("whole.vkr.models"));
  ASSERT_EQ(whole_models.rfind("velkor-models ", 0), 0u) << whole_models;
  for (int count : shard_counts) {
    SCOPED_TRACE(std::to_string(count) + " shards");
    std::vector<std::string> reports = s.shards(count);
    // The order on the command line does not matter (a shell sorts part10 before part2).
    std::swap(reports.front(), reports.back());
    const ProgramResult merged = s.merge(reports, "merged.vkr");
    ASSERT_EQ(merged.status, 0) << merged.output;
    EXPECT_EQ(read_whole_file(s.path("merged.vkr")), whole);
    // Its models file is the one the whole run writes, to the byte.
    EXPECT_EQ(read_whole_file(s.path("merged.vkr.models")), whole_models);
    for (const std::string& r : reports) {
      std::remove(s.path(r).c_str());
      std::remove(s.path(r + ".shard").c_str());
      std::remove(s.path(r + ".models").c_str());
    }
  }
}

TEST(ShardMerge, TieAndSingularTableMergesToTheWholeRunForEveryShardCount) {
  Scratch s("merge_ties");
  // 56 combinations; 100 shards leaves 44 of them empty.
  write_whole_file(s.path("data.txt"), heavy_data_set(11, 8, "0.999", 3, 1, tie_table()));
  ASSERT_EQ(s.velkor("whole.vkr").status, 0);
  const std::string whole = read_whole_file(s.path("whole.vkr"));
  // The table does what it was made for: failed fits in the report, several models reported.
  EXPECT_NE(whole.find("Singular matrix"), std::string::npos) << whole;
  std::size_t blocks = 0;
  for (std::size_t at = 0; (at = whole.find("H E A V Y", at)) != std::string::npos; ++at) ++blocks;
  EXPECT_GE(blocks, 3u);
  expect_merges_match(s, {1, 2, 3, 7, 56, 100});
}

// The whole search shows the messages of its first ten failed fits and counts all of them in
// one line after its last block; the shards' own first ten and counts must merge into exactly
// that. The candidate screen skips fits by the best r-squared so far, which a shard starts
// afresh: the counts add up only because no fit that fails is ever skipped.
TEST(ShardMerge, FailedFitsMergeToTheFirstTenAndTheCountOfTheWholeSearch) {
  struct Case {
    int n;
    int k;
    int ones;
    long failed;  // C(n - 1, k - 1)
    std::vector<int> shard_counts;
  };
  const Case cases[] = {
      {10, 3, 5, 36, {1, 2, 3, 7, 121}},  // 120 combinations
      {11, 2, 6, 10, {1, 2, 3, 7, 60}},   // ten: no count line
      {12, 2, 6, 11, {1, 2, 3, 7, 70}},   // eleven: the first one held back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.failed) + " failed fits");
    Scratch s("merge_failed_" + std::to_string(c.failed));
    write_whole_file(s.path("data.txt"),
                     heavy_data_set(16, c.n, "0.99", c.k, 1, table_with_ones(c.n, c.ones)));
    ASSERT_EQ(s.velkor("whole.vkr").status, 0);
    const std::string whole = read_whole_file(s.path("whole.vkr"));
    EXPECT_EQ(occurrences(whole, "Can not inverse the matrix"), std::min(c.failed, 10L)) << whole;
    const std::string count_line =
        "\n" + std::to_string(c.failed) + " candidate fits failed because their descriptor";
    EXPECT_EQ(occurrences(whole, count_line), c.failed > 10 ? 1u : 0u) << whole;
    EXPECT_GE(occurrences(whole, "H E A V Y"), 2u);
    expect_merges_match(s, c.shard_counts);
  }
}

TEST(ShardMerge, LaterStartMergesToTheWholeRun) {
  Scratch s("merge_start");
  // From descriptor 2: the ranks count the C(7, 3) = 35 combinations that begin at 2 or later.
  write_whole_file(s.path("data.txt"), heavy_data_set(11, 8, "0.999", 3, 2, tie_table()));
  expect_merges_match(s, {2, 7, 40});
}

TEST(ShardMerge, SharedPhenethylamineTableMergesToTheWholeRun) {
  const std::string table = std::string(QSAR_SHARED_DATA) + "/qsar/phenet/phenet.txt";
  if (!file_exists(table)) GTEST_SKIP() << "shared data absent: " << table;
  Scratch s("merge_phenet");
  write_whole_file(s.path("data.txt"),
                   heavy_data_set(22, 110, "0.8", 3, 1, read_whole_file(table)));
  expect_merges_match(s, {1, 2, 3, 7});
}

// A set of shard reports that the merge must refuse, and a part of its message.
struct RefusedMerge {
  std::vector<std::string> reports;
  const char* message;
};

// Each set is refused with its message, and the merged report that was there stays as it was.
template <std::size_t N>
void expect_refused(const Scratch& s, const RefusedMerge (&cases)[N]) {
  for (const RefusedMerge& c : cases) {
    SCOPED_TRACE(c.message);
    write_whole_file(s.path("merged.vkr"), "left as it was");
    const ProgramResult merged = s.merge(c.reports, "merged.vkr");
    EXPECT_EQ(merged.status, 1);
    EXPECT_NE(merged.output.find(c.message), std::string::npos) << merged.output;
    EXPECT_EQ(read_whole_file(s.path("merged.vkr")), "left as it was");
  }
}

TEST(ShardMerge, RefusesShardSetsThatAreNotOneWholeRun) {
  Scratch s("merge_refused");
  write_whole_file(s.path("data.txt"), heavy_data_set(11, 8, "0.999", 3, 1, tie_table()));
  const std::vector<std::string> three = s.shards(3);
  const std::vector<std::string> two = s.shards(2, "half");
  // The same data with another limit: a different search.
  write_whole_file(s.path("data.txt"), heavy_data_set(11, 8, "0.9", 3, 1, tie_table()));
  const std::vector<std::string> other = s.shards(3, "other");
  ASSERT_EQ(s.velkor("whole.vkr").status, 0);
  write_whole_file(s.path("edited.vkr"), read_whole_file(s.path("part2.vkr")) + "\n");
  write_whole_file(s.path("edited.vkr.shard"), read_whole_file(s.path("part2.vkr.shard")));
  // A shard file that has lost the place of one shown failure.
  write_whole_file(s.path("lost.vkr"), read_whole_file(s.path("part2.vkr")));
  std::string lost = read_whole_file(s.path("part2.vkr.shard"));
  ASSERT_NE(lost.find("\nfailure "), std::string::npos);
  lost.erase(lost.find("\nfailure "),
             lost.find('\n', lost.find("\nfailure ") + 1) - lost.find("\nfailure "));
  // Signed again, so that the layout check, not the fingerprint, has to find the fault.
  lost.erase(lost.find("\nfingerprint ") + 1);
  char fingerprint[64];
  std::snprintf(fingerprint, sizeof fingerprint, "fingerprint %016llx\nend\n",
                static_cast<unsigned long long>(
                    velkor::fnv1a(lost.data(), lost.size(), velkor::fnv1a_start)));
  write_whole_file(s.path("lost.vkr.shard"), lost + fingerprint);
  const RefusedMerge cases[] = {
      {{"part1.vkr", "part3.vkr"}, "Shard 2/3 is missing"},
      {{"part1.vkr", "part2.vkr"}, "Shard 3/3 is missing"},
      {{"part1.vkr", "part2.vkr", "part2.vkr", "part3.vkr"}, "are both shard 2/3"},
      {{"part1.vkr", "part2.vkr", "half2.vkr"}, "split the search differently"},
      {{"part1.vkr", "other2.vkr", "part3.vkr"}, "their data or settings differ"},
      {{"part1.vkr", "edited.vkr", "part3.vkr"}, "does not describe 'edited.vkr'"},
      {{"part1.vkr", "lost.vkr", "part3.vkr"}, "does not fit 'lost.vkr'"},
      {{"part1.vkr", "whole.vkr", "part3.vkr"}, "has no shard file 'whole.vkr.shard'"},
      {{"part1.vkr", "part2.vkr", "no-such.vkr"}, "the shard report 'no-such.vkr' does not exist"},
  };
  expect_refused(s, cases);
  const ProgramResult onto_input = s.merge(three, "part2.vkr");
  EXPECT_EQ(onto_input.status, 1);
  EXPECT_NE(onto_input.output.find("is the shard report 'part2.vkr'"), std::string::npos);
}

// velkit heavy reads each part's report as the part ends (read_ahead) and hands them to the
// merge: for good sets and refused ones alike, the merge then ends as the merge that reads every
// report itself (the same report and models file, or the same message and note).
TEST(ShardMerge, ReportsReadAheadMergeAsTheMergeThatReadsThem) {
  Scratch s("merge_read_ahead");
  write_whole_file(s.path("data.txt"), heavy_data_set(11, 8, "0.999", 3, 1, tie_table()));
  s.shards(3);
  write_whole_file(s.path("data.txt"), heavy_data_set(11, 8, "0.9", 3, 1, tie_table()));
  s.shards(3, "other");
  write_whole_file(s.path("edited.vkr"), read_whole_file(s.path("part2.vkr")) + "\n");
  write_whole_file(s.path("edited.vkr.shard"), read_whole_file(s.path("part2.vkr.shard")));
  // A shard without its models file: the merge writes the report and says why no models file.
  write_whole_file(s.path("bare.vkr"), read_whole_file(s.path("part2.vkr")));
  write_whole_file(s.path("bare.vkr.shard"), read_whole_file(s.path("part2.vkr.shard")));
  const std::vector<std::vector<std::string>> sets = {
      {"part3.vkr", "part1.vkr", "part2.vkr"},
      {"part1.vkr", "bare.vkr", "part3.vkr"},
      {"part1.vkr", "part3.vkr"},
      {"part1.vkr", "part2.vkr", "part2.vkr", "part3.vkr"},
      {"part1.vkr", "other2.vkr", "part3.vkr"},
      {"part1.vkr", "edited.vkr", "part3.vkr"},
      {"part1.vkr", "part2.vkr", "no-such.vkr"},
      {"part1.vkr", "part2.vkr", "part3.vkr.shard"},
  };
  for (const std::vector<std::string>& set : sets) {
    std::vector<std::string> paths;
    for (const std::string& name : set) paths.push_back(s.path(name));
    SCOPED_TRACE(set[1] + " in a set of " + std::to_string(set.size()));
    std::string error, note;
    const bool merged = velkit::merge_shards(paths, s.path("read.vkr"), error, note);
    std::vector<velkit::ReadAhead> ahead;
    for (const std::string& path : paths) ahead.push_back(velkit::read_ahead(path));
    std::string ahead_error, ahead_note;
    EXPECT_EQ(velkit::merge_shards(paths, s.path("ahead.vkr"), ahead_error, ahead_note, &ahead),
              merged);
    // The messages name the output, which differs.
    auto as_read = [](std::string text) {
      for (std::size_t at; (at = text.find("ahead.vkr")) != std::string::npos;)
        text.replace(at, 9, "read.vkr");
      return text;
    };
    EXPECT_EQ(error.empty(), merged);
    EXPECT_EQ(as_read(ahead_error), error);
    EXPECT_EQ(as_read(ahead_note), note);
    EXPECT_EQ(read_whole_file(s.path("ahead.vkr")), read_whole_file(s.path("read.vkr")));
    EXPECT_EQ(file_exists(s.path("ahead.vkr.models")), file_exists(s.path("read.vkr.models")));
    EXPECT_EQ(read_whole_file(s.path("ahead.vkr.models")),
              read_whole_file(s.path("read.vkr.models")));
    for (const char* file : {"read.vkr", "read.vkr.models", "ahead.vkr", "ahead.vkr.models"})
      std::remove(s.path(file).c_str());
  }
}

// Runs each part, "i/N" as a shard and "B-E" as a range, merges them and compares with the
// whole run.
void expect_parts_merge(const Scratch& s, const std::vector<std::vector<std::string>>& tilings) {
  ASSERT_EQ(s.velkor("whole.vkr").status, 0);
  const std::string whole = read_whole_file(s.path("whole.vkr"));
  for (const std::vector<std::string>& parts : tilings) {
    std::string trace;
    std::vector<std::string> reports;
    for (const std::string& part : parts) {
      trace += part + " ";
      const std::string report = "r" + std::to_string(reports.size() + 1) + ".vkr";
      const ProgramResult run = part.find('/') != std::string::npos ? s.velkor(report, part)
                                                                    : s.velkor_range(report, part);
      ASSERT_EQ(run.status, 0) << part << ": " << run.output;
      reports.push_back(report);
    }
    SCOPED_TRACE(trace);
    std::reverse(reports.begin(), reports.end());
    const ProgramResult merged = s.merge(reports, "merged.vkr");
    ASSERT_EQ(merged.status, 0) << merged.output;
    EXPECT_EQ(read_whole_file(s.path("merged.vkr")), whole);
    for (const std::string& r : reports) {
      std::remove(s.path(r).c_str());
      std::remove(s.path(r + ".shard").c_str());
    }
  }
}

// Ranges of any sizes, empty ones among them, and shards with ranges after them, merge as
// shards do: the models, the first ten failure messages and the count of the whole search.
TEST(ShardMerge, RangesThatTileTheSearchMergeToTheWholeRun) {
  Scratch ties("merge_ranges_ties");
  // 56 combinations.
  write_whole_file(ties.path("data.txt"), heavy_data_set(11, 8, "0.999", 3, 1, tie_table()));
  expect_parts_merge(ties, {{"0-56"},
                            {"0-1", "1-55", "55-56"},
                            {"0-20", "20-20", "20-56", "56-56"},
                            {"1/2", "28-40", "40-56"},
                            {"0-28", "2/2"}});
  Scratch ones("merge_ranges_failed");
  // C(12, 2) = 66 combinations, 11 of them failed fits, spread over the search.
  write_whole_file(ones.path("data.txt"),
                   heavy_data_set(16, 12, "0.99", 2, 1, table_with_ones(12, 6)));
  expect_parts_merge(ones, {{"0-30", "30-66"}, {"0-5", "5-6", "6-40", "40-41", "41-66"}});
  Scratch start("merge_ranges_start");
  // From descriptor 2: C(7, 3) = 35 combinations.
  write_whole_file(start.path("data.txt"), heavy_data_set(11, 8, "0.999", 3, 2, tie_table()));
  expect_parts_merge(start, {{"0-17", "17-35"}});
}

TEST(ShardMerge, RefusesRangesWithAGapOrAnOverlap) {
  Scratch s("merge_ranges_refused");
  write_whole_file(s.path("data.txt"), heavy_data_set(11, 8, "0.999", 3, 1, tie_table()));
  for (const char* range : {"0-20", "20-56", "30-56", "0-30", "10-56", "0-50"}) {
    const std::string name = std::string("r") + range + ".vkr";
    ASSERT_EQ(s.velkor_range(name, range).status, 0) << range;
  }
  const std::vector<std::string> halves = s.shards(2, "half");
  const RefusedMerge cases[] = {
      {{"r0-20.vkr", "r30-56.vkr"},
       "No shard report covers the combinations of ranks 20-30 (between 'r0-20.vkr' and "
       "'r30-56.vkr')"},
      {{"r20-56.vkr", "r0-30.vkr"},
       "'r0-30.vkr' (ranks 0-30) and 'r20-56.vkr' (ranks 20-56) overlap: both searched ranks "
       "20-30"},
      {{"r10-56.vkr"}, "ranks 0-10 (before 'r10-56.vkr')"},
      {{"r0-50.vkr"}, "ranks 50-56 (after 'r0-50.vkr'), the end of the search"},
      {{"half1.vkr", "r20-56.vkr"}, "both searched ranks 20-28"},
      {{"r0-20.vkr", "r20-56.vkr", "r20-56.vkr"}, "both searched ranks 20-56"},
  };
  expect_refused(s, cases);
}

TEST(VelkorRange, RefusesWhatItCanNotRun) {
  Scratch s("range_refused");
  write_whole_file(s.path("data.txt"), heavy_data_set(11, 8, "0.999", 3, 1, tie_table()));
  for (const char* bad : {"", "5", "7-6", "1-2 ", "a-b", "-3", "1-99999999999999999999"}) {
    SCOPED_TRACE(bad);
    const ProgramResult run = s.velkor_range("part.vkr", bad);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("VELKOR_RANGE must read B-E"), std::string::npos) << run.output;
    EXPECT_FALSE(file_exists(s.path("part.vkr.shard")));
  }
  const ProgramResult both = s.velkor_range("part.vkr", "0-5", "VELKOR_SHARD=1/2");
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.output.find("VELKOR_SHARD and VELKOR_RANGE are both set"), std::string::npos);
  // 56 combinations: ranks 0 ... 55. An empty range at the end is a part all the same.
  const ProgramResult past = s.velkor_range("part.vkr", "50-57");
  EXPECT_EQ(past.status, 1) << past.output;
  EXPECT_NE(read_whole_file(s.path("part.vkr"))
                .find("VELKOR_RANGE=50-57 runs past the end of the search: its combinations are "
                      "ranked 0 to 55."),
            std::string::npos);
  EXPECT_FALSE(file_exists(s.path("part.vkr.shard")));
  EXPECT_EQ(s.velkor_range("part.vkr", "56-56").status, 0);
  EXPECT_TRUE(file_exists(s.path("part.vkr.shard")));
  // The control descriptor serves only a part that reports its progress.
  for (const char* control :
       {"VELKOR_CONTROL_FD=x", "VELKOR_CONTROL_FD=2", "VELKOR_CONTROL_FD=5 5>control.txt"}) {
    SCOPED_TRACE(control);
    const ProgramResult run = s.velkor_range("part.vkr", "0-5", control);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("must name a descriptor above 2 open for reading"), std::string::npos)
        << run.output;
  }
  const ProgramResult no_feed =
      s.velkor_range("part.vkr", "0-5", "VELKOR_CONTROL_FD=5 5</dev/null");
  EXPECT_EQ(no_feed.status, 2);
  EXPECT_NE(no_feed.output.find("with VELKOR_PROGRESS_FD, where its answers go"), std::string::npos)
      << no_feed.output;
  // Only the heavy algorithm of a batch run.
  std::string forward = heavy_data_set(11, 8, "0.999", 3, 1, tie_table());
  forward.replace(forward.find("8h"), 2, "8f");
  write_whole_file(s.path("data.txt"), forward);
  EXPECT_EQ(s.velkor_range("part.vkr", "0-5").status, 2);
  EXPECT_NE(
      read_whole_file(s.path("part.vkr")).find("VELKOR_RANGE splits only the heavy algorithm"),
      std::string::npos);
  const ProgramResult dialogue =
      run_command("cd " + shell_quoted(s.folder) + " && VELKOR_RANGE=0-5 " +
                  shell_quoted(VELKOR_BIN) + " data.txt");
  EXPECT_EQ(dialogue.status, 2);
  EXPECT_NE(dialogue.output.find("VELKOR_RANGE splits only a batch run"), std::string::npos);
}

TEST(VelkorShard, RefusesWhatItCanNotSplit) {
  Scratch s("shard_refused");
  write_whole_file(s.path("data.txt"), heavy_data_set(11, 8, "0.999", 3, 1, tie_table()));
  for (const char* bad : {"0/3", "4/3", "1/0", "x", "", "1/2 "}) {
    SCOPED_TRACE(bad);
    const ProgramResult run = s.velkor("part.vkr", bad);
    if (*bad == '\0') {
      // An empty value is set and malformed all the same.
      const ProgramResult empty =
          run_command("cd " + shell_quoted(s.folder) +
                      " && VELKOR_SHARD= " + shell_quoted(VELKOR_BIN) + " -f data.txt part.vkr");
      EXPECT_EQ(empty.status, 2);
      continue;
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("VELKOR_SHARD must read i/N"), std::string::npos) << run.output;
    EXPECT_FALSE(file_exists(s.path("part.vkr.shard")));
  }
  // Only the heavy algorithm is split.
  std::string forward = heavy_data_set(11, 8, "0.999", 3, 1, tie_table());
  forward.replace(forward.find("8h"), 2, "8f");
  write_whole_file(s.path("data.txt"), forward);
  EXPECT_EQ(s.velkor("part.vkr", "1/2").status, 2);
  EXPECT_NE(read_whole_file(s.path("part.vkr")).find("splits only the heavy algorithm"),
            std::string::npos);
  EXPECT_FALSE(file_exists(s.path("part.vkr.shard")));
  // The dialogue is never split.
  const ProgramResult dialogue =
      run_command("cd " + shell_quoted(s.folder) + " && VELKOR_SHARD=1/2 " +
                  shell_quoted(VELKOR_BIN) + " data.txt");
  EXPECT_EQ(dialogue.status, 2);
  EXPECT_NE(dialogue.output.find("splits only a batch run"), std::string::npos);
}

}  // namespace
}  // namespace velkit_test
