#include "heavy_batch.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <memory>
#include <vector>

#include "combination_rank.h"
#include "progress.h"
#include "range_control.h"
#include "strategies/heavy.h"
#include "whole_file.h"

namespace velkor {

namespace {

// Bytes written to the report so far.
std::uint64_t report_position(std::FILE* out) {
  std::fflush(out);
  const long at = std::ftell(out);
  return at < 0 ? 0 : static_cast<std::uint64_t>(at);
}

// Hears the search: records the blocks of a part, feeds the progress line and, with a control
// descriptor, cuts the part short when its parent asks.
class BatchObserver : public SearchObserver {
 public:
  BatchObserver(std::FILE* out, ShardRun* shard, ProgressLine& progress, RangeControl* control,
                int feed_fd)
      : out_(out), shard_(shard), progress_(progress), control_(control), feed_fd_(feed_fd) {}

  void block_begins(std::uint64_t visited, double r2) override {
    if (!shard_) return;
    ShardBlock block;
    block.offset = report_position(out_);
    block.rank = shard_->sidecar.range.begin + visited;
    block.r2 = r2;
    shard_->sidecar.blocks.push_back(block);
  }
  void block_ends() override {
    if (!shard_) return;
    ShardBlock& block = shard_->sidecar.blocks.back();
    block.length = report_position(out_) - block.offset;
  }
  void visited(std::uint64_t count) override {
    announce();
    progress_.update(count);
  }
  std::uint64_t checkpoint(std::uint64_t count, std::uint64_t end) override {
    announce();
    progress_.update(count);
    if (!control_) return end;
    const std::uint64_t kept = control_->checkpoint(count, end);
    if (kept != end) {
      shard_->sidecar.range = control_->range();
      progress_.set_total(kept);
    }
    return kept;
  }
  void failure_text_begins(Text text) override {
    if (!shard_) return;
    ShardSidecar& sidecar = shard_->sidecar;
    if (text == Text::shown_failure) sidecar.shown_failures.emplace_back();
    ShardSpan& span = text == Text::shown_failure ? sidecar.shown_failures.back() : sidecar.summary;
    span.offset = report_position(out_);
    open_span_ = &span;
  }
  void failure_text_ends() override {
    if (!open_span_) return;
    open_span_->length = report_position(out_) - open_span_->offset;
    open_span_ = nullptr;
  }

 private:
  std::FILE* out_;
  ShardRun* shard_;
  // A part tells its range once its search runs, after the preparations (the screen, the
  // floor): the parent then sees how long a new part takes to start.
  void announce() {
    if (!shard_ || announced_) return;
    announced_ = true;
    announce_range(feed_fd_, shard_->sidecar.range, shard_->sidecar.combinations);
  }

  ProgressLine& progress_;
  RangeControl* control_;
  int feed_fd_ = -1;
  bool announced_ = false;
  ShardSpan* open_span_ = nullptr;  // the failure text being printed
};

// What the shard's search depends on beyond the report's header: the conditioned data, the
// names and the settings.
std::uint64_t data_fingerprint(const DataSet& data, int start, int variables, double max) {
  const int settings[] = {data.m, data.n, variables, start};
  std::uint64_t hash = fnv1a(settings, sizeof settings, fnv1a_start);
  hash = fnv1a(&max, sizeof max, hash);
  hash = fnv1a(data.names.data(), data.names.size(), hash);
  hash = fnv1a(data.x.data(), sizeof(double) * data.x.size(), hash);
  return fnv1a(data.y.data(), sizeof(double) * data.y.size(), hash);
}

SearchResult refused() {
  SearchResult result;
  result.status = start_refused;
  return result;
}

}  // namespace

std::vector<int> floor_sample(std::uint64_t before, int start, int n, int variables, int limit) {
  std::vector<int> sample;
  if (before == 0 || limit < 1) return sample;
  const std::uint64_t count = std::min<std::uint64_t>(before, static_cast<std::uint64_t>(limit));
  sample.reserve(static_cast<std::size_t>(count) * static_cast<std::size_t>(variables));
  const CombinationRanks ranks(start, n, variables);
  for (std::uint64_t s = 0; s < count; ++s) {
    // floor(s * before / count) without overflow (s and before % count stay below count).
    const std::uint64_t rank = s * (before / count) + s * (before % count) / count;
    const std::vector<int> combination = ranks.unrank(rank);
    sample.insert(sample.end(), combination.begin(), combination.end());
  }
  return sample;
}

// Combinations fitted at most for a shard's floor: a few milliseconds on a large search.
constexpr int kFloorSample = 2048;

SearchResult heavy_batch(Run& run, const DataSet& data, int variables, double max, ShardRun* shard,
                         const ProgressTargets& progress) {
  const int n = data.n;
  // A model size or start that the search cannot use is refused by heavy with its message.
  if (variables < 1 || variables > n || !start_fits(run.start_no, n, variables)) {
    return heavy(run, data, variables, max);
  }
  const std::optional<std::uint64_t> total = binomial_count(n - run.start_no + 1, variables);
  ExhaustiveOptions options;
  options.start = run.start_no;
  options.test = ReportTest{true, max};
  if (shard) {
    if (!total) {
      std::fprintf(
          run.out,
          "\nThe combinations of %i descriptors taken %i at a time are too many to be split into shards.\n",
          n - run.start_no + 1, variables);
      return refused();
    }
    if (shard->asked && shard->asked->end > *total) {
      std::fprintf(run.out,
                   "\nVELKOR_RANGE=%" PRIu64 "-%" PRIu64
                   " runs past the end of the search: its combinations are ranked 0 to %" PRIu64
                   ".\n",
                   shard->asked->begin, shard->asked->end, *total - 1);
      return refused();
    }
    ShardSidecar& sidecar = shard->sidecar;
    sidecar.shard = shard->position;
    sidecar.header_bytes = report_position(run.out);
    sidecar.combinations = *total;
    sidecar.range = shard->asked ? *shard->asked : shard_range(*total, *shard->position);
    sidecar.data_fingerprint = data_fingerprint(data, run.start_no, variables, max);
    options.count = sidecar.range.end - sidecar.range.begin;
    if (options.count > 0) {
      options.first = unrank_combination(sidecar.range.begin, run.start_no, n, variables);
      // Without a floor every part would start from r2 0 and hand its first candidates to
      // the engine. Why the floor changes nothing of the merged report: the floor is the r2,
      // to the last bit, of a combination ranked before the part's range that passes the
      // report test, so the whole search, when it reaches the range, holds a best r2 of at
      // least the floor. The blocks the part prints from its floor are exactly its blocks
      // from r2 0 whose r2 exceeds the floor (a combination above the floor beats the floor
      // and the part's earlier models exactly when it beats those models); the others have
      // an r2 of at most the floor, which the merge's running maximum already holds, so the
      // merge would drop them, and every block the merge keeps is still printed by its part.
      // The failed fits do not depend on the best r2: the screen hands every candidate whose
      // fit may fail to the engine whatever the best r2, and the engine counts it and shows
      // the first messages as before, so each part's count, its shown messages and the
      // merged count stay the same. The floor's own fits print and count nothing.
      // All of it holds for any range, whatever its size and wherever it begins: a shard's
      // share, a VELKOR_RANGE, the end that a running part left to another process (whose
      // floor may come from ranks of that part), and a part that stopped early, which has
      // searched, printed and counted exactly the first combinations of its range.
      // At most a quarter as many fits as the part's own, so a small part pays little.
      const int limit =
          static_cast<int>(std::min<std::uint64_t>(kFloorSample, options.count / 4 + 1));
      options.floor_sample = floor_sample(sidecar.range.begin, run.start_no, n, variables, limit);
    }
  }
  ProgressLine line(progress.terminal, progress.feed_fd,
                    shard ? options.count : total.value_or(UINT64_MAX));
  std::optional<RangeControl> control;
  if (shard && shard->control_fd >= 0)
    control.emplace(shard->control_fd, progress.feed_fd, shard->sidecar.range);
  BatchObserver observer(run.out, shard, line, control ? &*control : nullptr, progress.feed_fd);
  options.observer = &observer;
  const SearchResult outcome = exhaustive_search(run, data, variables, options);
  line.finish();
  if (shard) {
    shard->sidecar.search_end = report_position(run.out);
    shard->sidecar.failed_fits = static_cast<std::uint64_t>(outcome.failed_fits);
  }
  return outcome;
}

bool finish_shard(Run& run, ShardRun& shard, const std::string& report_file) {
  ShardSidecar& sidecar = shard.sidecar;
  sidecar.report_bytes = report_position(run.out);
  // The report as it stands in the file: its header is what every shard of the same run must
  // share, and its fingerprint tells it from a report edited afterwards.
  std::vector<char> text(sidecar.report_bytes);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> written(std::fopen(report_file.c_str(), "rb"),
                                                          std::fclose);
  const bool read = written && sidecar.header_bytes <= text.size() &&
                    std::fread(text.data(), 1, text.size(), written.get()) == text.size();
  sidecar.header_fingerprint = fnv1a(text.data(), read ? sidecar.header_bytes : 0, fnv1a_start);
  sidecar.report_fingerprint = fnv1a(text.data(), read ? text.size() : 0, fnv1a_start);
  // Written whole under a unique temporary name and renamed, so a sidecar is whole or absent.
  const std::string name = sidecar_name(report_file);
  std::string error;
  const bool ok =
      read && write_whole_file(
                  name, [&](std::FILE* out) { return write_sidecar(out, sidecar); }, error);
  if (!ok) std::fprintf(run.out, "Can not write the shard file '%s'.\n", name.c_str());
  return ok;
}

}  // namespace velkor
