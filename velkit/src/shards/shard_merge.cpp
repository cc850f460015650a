#include "shards/shard_merge.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <unordered_map>

#include "common/output_file.h"
#include "fit_failures.h"
#include "models_file.h"
#include "shards/merged_models.h"

namespace velkit {

namespace {

std::optional<std::string> read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

std::string shard_name(const velkor::ShardPosition& position) {
  return std::to_string(position.index) + "/" + std::to_string(position.count);
}

// "ranks B-E": the ranks B ... E - 1, as VELKOR_RANGE writes them.
std::string ranks(std::uint64_t begin, std::uint64_t end) {
  return "ranks " + std::to_string(begin) + "-" + std::to_string(end);
}

// A stretch of a shard's search text that the merge keeps or leaves out as a whole.
struct Piece {
  enum class Kind { block, shown_failure, summary } kind;
  std::uint64_t offset;
  std::uint64_t length;
  double r2;          // of a block
  std::size_t block;  // a block's place among the sidecar's blocks
};

// The blocks, the shown failures and the summary line of a shard, in the order of the report.
std::vector<Piece> pieces_of(const velkor::ShardSidecar& s) {
  std::vector<Piece> pieces;
  for (std::size_t b = 0; b < s.blocks.size(); ++b) {
    pieces.push_back(
        {Piece::Kind::block, s.blocks[b].offset, s.blocks[b].length, s.blocks[b].r2, b});
  }
  for (const velkor::ShardSpan& f : s.shown_failures) {
    pieces.push_back({Piece::Kind::shown_failure, f.offset, f.length, 0.0, 0});
  }
  if (s.summary.length > 0) {
    pieces.push_back({Piece::Kind::summary, s.summary.offset, s.summary.length, 0.0, 0});
  }
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
  return pieces;
}

// The failures a shard shows and counts must be those its search shows: the first kShown of
// them, and the count line exactly when there were more, as the last text of the search.
bool failures_consistent(const velkor::ShardSidecar& s) {
  const auto shown = static_cast<std::uint64_t>(velkor::FitFailures::kShown);
  const bool counted = s.failed_fits > shown;
  return s.shown_failures.size() == std::min(s.failed_fits, shown) &&
         (s.summary.length > 0) == counted &&
         (!counted || s.summary.offset + s.summary.length == s.search_end);
}

// The sidecar's offsets must describe this report: its size, the header, the blocks and the
// failure text in order inside the search's text.
bool check_layout(const ShardReport& report, std::string& error) {
  const velkor::ShardSidecar& s = report.sidecar;
  const std::string side = "'" + velkor::sidecar_name(report.path) + "'";
  if (s.report_bytes != report.text.size()) {
    error = side + " does not describe '" + report.path + "': it counts " +
            std::to_string(s.report_bytes) + " bytes, the report holds " +
            std::to_string(report.text.size()) + " (was the report changed or rewritten?)";
    return false;
  }
  if (velkor::fnv1a(report.text.data(), report.text.size(), velkor::fnv1a_start) !=
      s.report_fingerprint) {
    error = "'" + report.path + "' is not the report its shard wrote: " + side +
            " holds another fingerprint of it (was the report edited?)";
    return false;
  }
  std::uint64_t at = s.header_bytes;
  bool ok = s.header_bytes <= s.search_end && s.search_end <= s.report_bytes &&
            s.range.begin <= s.range.end && s.range.end <= s.combinations && failures_consistent(s);
  for (const velkor::ShardBlock& b : s.blocks) {
    ok = ok && b.rank >= s.range.begin && b.rank < s.range.end;
  }
  for (const Piece& piece : pieces_of(s)) {
    // Compared so that no sum can wrap around.
    ok = ok && piece.offset >= at && piece.offset <= s.search_end &&
         piece.length <= s.search_end - piece.offset;
    if (!ok) break;
    at = piece.offset + piece.length;
  }
  const std::string header = report.text.substr(0, s.header_bytes);
  ok = ok &&
       velkor::fnv1a(header.data(), header.size(), velkor::fnv1a_start) == s.header_fingerprint;
  if (!ok)
    error = side + " does not fit '" + report.path + "': its offsets or ranks are out of place";
  return ok;
}

std::string header_of(const ShardReport& r) { return r.text.substr(0, r.sidecar.header_bytes); }
std::string closing_of(const ShardReport& r) { return r.text.substr(r.sidecar.search_end); }

// Shard `later` must come from the run of shard `first`.
bool same_run(const ShardReport& first, const ShardReport& later, std::string& error) {
  const velkor::ShardSidecar& a = first.sidecar;
  const velkor::ShardSidecar& b = later.sidecar;
  const std::string pair = "'" + later.path + "' and '" + first.path + "'";
  if (a.data_fingerprint != b.data_fingerprint || a.combinations != b.combinations) {
    error = pair + " come from different searches: their data or settings differ";
  } else if (header_of(first) != header_of(later)) {
    error = pair + " come from different runs: their reports begin differently";
  } else if (closing_of(first) != closing_of(later)) {
    error = pair + " come from different runs: their reports end differently";
  } else {
    return true;
  }
  return false;
}

}  // namespace

std::optional<ShardReport> load_shard_report(const std::string& path, std::string& error) {
  ShardReport report;
  report.path = path;
  if (!check_input_file(path, "the shard report", error)) return std::nullopt;
  std::optional<std::string> text = read_whole(path);
  if (!text) {
    error = "Can not read the shard report '" + path + "'";
    return std::nullopt;
  }
  report.text = std::move(*text);
  const std::string side = velkor::sidecar_name(path);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(side.c_str(), "r"), std::fclose);
  if (!in) {
    error = "'" + path + "' has no shard file '" + side +
            "' beside it; only a VELKOR_SHARD or VELKOR_RANGE run that ended normally writes "
            "one";
    return std::nullopt;
  }
  std::string why;
  std::optional<velkor::ShardSidecar> sidecar = velkor::read_sidecar(in.get(), why);
  if (!sidecar) {
    error = "The shard file '" + side + "' can not be used: " + why;
    return std::nullopt;
  }
  report.sidecar = std::move(*sidecar);
  if (!check_layout(report, error)) return std::nullopt;
  return report;
}

namespace {

// True when the report is shard i/N with that shard's share of the search.
bool whole_share(const ShardReport& r) {
  const velkor::ShardSidecar& s = r.sidecar;
  if (!s.shard) return false;
  const velkor::RankRange share = velkor::shard_range(s.combinations, *s.shard);
  return share.begin == s.range.begin && share.end == s.range.end;
}

// The shards i/N of one N, sorted by i: none repeated or missing.
bool order_by_position(std::vector<ShardReport>& shards, std::string& error) {
  std::stable_sort(shards.begin(), shards.end(), [](const ShardReport& a, const ShardReport& b) {
    return a.sidecar.shard->index < b.sidecar.shard->index;
  });
  const velkor::ShardPosition first = *shards.front().sidecar.shard;
  for (std::size_t i = 0; i < shards.size(); ++i) {
    const velkor::ShardPosition at = *shards[i].sidecar.shard;
    if (at.count != first.count) {
      error = "'" + shards[i].path + "' and '" + shards.front().path +
              "' split the search differently: shard " + shard_name(at) + " and shard " +
              shard_name(first);
      return false;
    }
    if (i > 0 && at.index == shards[i - 1].sidecar.shard->index) {
      error = "'" + shards[i - 1].path + "' and '" + shards[i].path + "' are both shard " +
              shard_name(at);
      return false;
    }
  }
  int expected = 1;
  for (const ShardReport& r : shards) {
    if (r.sidecar.shard->index != expected) break;
    ++expected;
  }
  if (expected <= first.count) {
    error = "Shard " + std::to_string(expected) + "/" + std::to_string(first.count) +
            " is missing: " + std::to_string(shards.size()) + " of the " +
            std::to_string(first.count) + " shards were given";
    return false;
  }
  return true;
}

// Any parts, sorted by their ranges, which must follow each other from rank 0 to the end of
// the search without a gap or an overlap.
bool order_by_range(std::vector<ShardReport>& shards, std::string& error) {
  std::stable_sort(shards.begin(), shards.end(), [](const ShardReport& a, const ShardReport& b) {
    const velkor::RankRange& x = a.sidecar.range;
    const velkor::RankRange& y = b.sidecar.range;
    return x.begin != y.begin ? x.begin < y.begin : x.end < y.end;
  });
  std::uint64_t covered = 0;  // ranks 0 ... covered - 1 are in the parts so far
  const ShardReport* before = nullptr;
  for (const ShardReport& r : shards) {
    const velkor::RankRange& range = r.sidecar.range;
    if (range.begin > covered) {
      error = "No shard report covers the combinations of " + ranks(covered, range.begin) +
              (before ? " (between '" + before->path + "' and '" + r.path + "')"
                      : " (before '" + r.path + "')");
      return false;
    }
    if (range.begin < covered && range.begin < range.end) {
      error = "'" + before->path + "' (" + ranks(before->sidecar.range.begin, covered) + ") and '" +
              r.path + "' (" + ranks(range.begin, range.end) + ") overlap: both searched " +
              ranks(range.begin, std::min(covered, range.end));
      return false;
    }
    if (range.end > covered) {
      covered = range.end;
      before = &r;
    }
  }
  const std::uint64_t total = shards.front().sidecar.combinations;
  if (covered < total) {
    error = "No shard report covers the combinations of " + ranks(covered, total) + " (after '" +
            before->path + "'), the end of the search";
    return false;
  }
  return true;
}

}  // namespace

bool order_shard_set(std::vector<ShardReport>& shards, std::string& error) {
  if (shards.empty()) {
    error = "No shard reports to merge";
    return false;
  }
  for (const ShardReport& r : shards) {
    if (!same_run(shards.front(), r, error)) return false;
  }
  // Shards i/N alone are told by their place (a missing one by its number); anything else,
  // ranges and shards that left the end of their share to another process, by its ranks.
  if (std::all_of(shards.begin(), shards.end(), whole_share) && !order_by_position(shards, error))
    return false;
  return order_by_range(shards, error);
}

std::string merge_shard_reports(const std::vector<ShardReport>& shards,
                                std::vector<KeptBlock>* kept_blocks) {
  std::string merged = header_of(shards.front());
  double best = 0.0;        // as the whole search starts
  long failures_shown = 0;  // the whole search shows the first kShown
  for (std::size_t shard = 0; shard < shards.size(); ++shard) {
    const ShardReport& r = shards[shard];
    std::uint64_t at = r.sidecar.header_bytes;
    for (const Piece& piece : pieces_of(r.sidecar)) {
      merged.append(r.text, at, piece.offset - at);  // what the engine printed in between
      bool keep = false;
      if (piece.kind == Piece::Kind::block) {
        keep = piece.r2 > best;
        if (keep) best = piece.r2;
        if (keep && kept_blocks) kept_blocks->push_back({shard, piece.block});
      } else if (piece.kind == Piece::Kind::shown_failure) {
        keep = failures_shown < velkor::FitFailures::kShown;
        if (keep) ++failures_shown;
      }  // a shard's count line gives way to the whole search's, below
      if (keep) merged.append(r.text, piece.offset, piece.length);
      at = piece.offset + piece.length;
    }
    merged.append(r.text, at, r.sidecar.search_end - at);
  }
  // The whole search ends its text with the count of all its failed fits.
  merged += velkor::FitFailures::summary_text(static_cast<long>(failed_fits(shards)));
  merged += closing_of(shards.back());
  return merged;
}

std::uint64_t failed_fits(const std::vector<ShardReport>& shards) {
  std::uint64_t total = 0;
  for (const ShardReport& r : shards) total += r.sidecar.failed_fits;
  return total;
}

ReadAhead read_ahead(const std::string& path) {
  ReadAhead read;
  read.path = path;
  read.report = load_shard_report(path, read.error);
  if (read.report) read.report->models = read_shard_models(*read.report);
  return read;
}

bool merge_shards(const std::vector<std::string>& paths, const std::string& output,
                  std::string& error, std::string& note, std::vector<ReadAhead>* ahead) {
  note.clear();
  // Every shard report and its sidecar are inputs; the merged report may be none of them.
  RunFiles files;
  for (const std::string& path : paths) {
    files.add_input(path, "the shard report");
    files.add_input(velkor::sidecar_name(path), "the shard file");
    files.add_input(velkor::models_file_name(path), "the shard's models file");
  }
  files.add_output(output);
  const std::string models_path = velkor::models_file_name(output);
  files.add_output(models_path);
  if (!files.check(error)) return false;
  std::unordered_map<std::string, ReadAhead*> read;
  if (ahead) {
    for (ReadAhead& r : *ahead) read.emplace(r.path, &r);
  }
  std::vector<ShardReport> shards;
  for (const std::string& path : paths) {
    std::optional<ShardReport> shard;
    const auto found = read.find(path);
    if (found != read.end()) {  // once: a path given twice is read again the second time
      ReadAhead& r = *found->second;
      read.erase(found);
      shard = std::move(r.report);
      r.report.reset();
      if (!shard) error = r.error;
    } else {
      shard = load_shard_report(path, error);
    }
    if (!shard) return false;
    shards.push_back(std::move(*shard));
  }
  if (!order_shard_set(shards, error)) return false;
  std::vector<KeptBlock> kept;
  const std::string merged = merge_shard_reports(shards, &kept);
  const std::optional<std::string> models = merged_models_text(shards, kept, merged, note);
  if (!write_whole_file(output, merged, error)) return false;
  // The models file of the merged report, or none: one left beside this report name by an
  // earlier run belongs to that run.
  if (!models) {
    std::remove(models_path.c_str());
    note += "; no models file is written beside '" + output + "'";
    return true;
  }
  if (!write_whole_file(models_path, *models, error)) {
    std::remove(models_path.c_str());
    return false;
  }
  return true;
}

}  // namespace velkit
