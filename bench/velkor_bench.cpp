// Times the heavy, random, chance and genetic searches of velkor with the candidate screen off
// (the engine alone) and on, checks that both print byte-identical reports, and prints a table.
//
//   velkor_bench [--budget SECONDS] [--quick] [--k K] [--shape 31x53|100x150]
//   velkor_bench --table DATA M N K MAX
//
// --budget: an engine-alone run estimated to take longer than this many seconds (default 120)
// is not run; its row shows the screened time only and is marked "not compared".
// --table: the heavy search of K descriptors with the limit MAX on the data section DATA (M
// compounds, N descriptors) only, median of three: candidates per second, the share of them
// the screen rules out and the seconds, one line.
// --quick: only k = 3 and 4.  --k: only that model size.  --shape: only that table.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "column_conditioning.h"
#include "critical_values.h"
#include "dataset.h"
#include "delebad.h"
#include "names.h"
#include "run.h"
#include "strategies/backward.h"
#include "strategies/chance.h"
#include "strategies/forward.h"
#include "strategies/genetic.h"
#include "strategies/heavy.h"
#include "strategies/nahoda.h"
#include "strategies/stepfor.h"

namespace {

using velkor::DataSet;
using Search = std::function<velkor::SearchResult(velkor::Run&)>;

// The seed of every search that draws at random: the same draws in both runs of a search.
constexpr std::uint64_t kSeed = 20240601;

// splitmix64, so every machine builds the same tables.
struct BenchRandom {
  unsigned long long state;
  double uniform() {
    state += 0x9E3779B97F4A7C15ULL;
    unsigned long long z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) / 9007199254740992.0;
  }
  double normal() {  // Box-Muller
    const double u = uniform() + 1e-300;
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * uniform());
  }
};

// Descriptors as real tables have them: a few latent properties shared by many columns, plus
// noise of their own, various scales and offsets, three decimals. The activity depends on a
// handful of descriptors and noise.
DataSet make_table(int m, int n, unsigned long long seed) {
  DataSet d;
  d.m = m;
  d.n = n;
  BenchRandom rnd{seed};
  const int latent = 5;
  std::vector<double> factor(static_cast<std::size_t>(m) * latent);
  for (double& f : factor) f = rnd.normal();
  d.x.resize(static_cast<std::size_t>(m) * n);
  for (int j = 0; j < n; ++j) {
    std::vector<double> load(latent);
    for (double& l : load) l = rnd.normal() * (rnd.uniform() < 0.5 ? 1.0 : 0.3);
    const double own = 0.3 + rnd.uniform();
    const double scale = std::pow(10.0, std::floor(rnd.uniform() * 4.0) - 1.0);
    const double offset = (rnd.uniform() - 0.3) * 10.0 * scale;
    for (int i = 0; i < m; ++i) {
      double v = own * rnd.normal();
      for (int f = 0; f < latent; ++f) v += load[f] * factor[i * latent + f];
      d.x[static_cast<std::size_t>(i) * n + j] = std::round((offset + scale * v) * 1000.0) / 1000.0;
    }
  }
  d.y.resize(static_cast<std::size_t>(m));
  for (int i = 0; i < m; ++i) {
    double v = 0.5 * rnd.normal();
    for (int t = 0; t < 4; ++t) {
      const int j = (t * 13 + 2) % n;
      v += (t % 2 ? -0.8 : 1.1) *
           (d.x[static_cast<std::size_t>(i) * n + j] - d.x[static_cast<std::size_t>(j)]) /
           (1.0 + std::fabs(d.x[static_cast<std::size_t>(j)]));
    }
    d.y[i] = std::round(v * 1000.0) / 1000.0;
  }
  for (int j = 0; j < n; ++j) {
    std::string name = "D";
    name += std::to_string(j + 1);
    velkor::append_name(d.names, name);
  }
  return d;
}

// Runs search() in a batch run reporting into the file at `path`, with the screen on or off;
// returns the seconds it took and the candidates it handed to the engine.
double timed_into(const std::string& path, bool screening, const Search& search, long* engine_fits,
                  bool fast_fits = true) {
  std::FILE* report = std::fopen(path.c_str(), "w");
  if (!report) {
    std::fprintf(stderr, "velkor_bench: can not write %s\n", path.c_str());
    std::exit(1);
  }
  velkor::Console no_answers{std::string()};
  velkor::Run run(report, no_answers, velkor::Mode::batch);
  run.seed = kSeed;
  run.screening = screening;
  run.fast_fits = fast_fits;
  const auto start = std::chrono::steady_clock::now();
  const velkor::SearchResult result = search(run);
  std::fflush(report);
  const auto stop = std::chrono::steady_clock::now();
  std::fclose(report);
  if (engine_fits) *engine_fits = result.engine_fits;
  return std::chrono::duration<double>(stop - start).count();
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Settings {
  double budget = 120.0;
  bool quick = false;
  int only_k = 0;
  std::string only_shape;
  std::string scratch;
  bool real_only = false;
};

// Seconds per candidate seen so far, per shape and strategy, for the estimates: engine alone
// (per candidate and (k + 1)^2) and screened (per candidate).
struct Rate {
  double seconds = 0.0;
  double candidates = 0.0;
  double screened_per_candidate = 0.0;
};

bool all_identical = true;
bool all_compared = true;

void bench_row(const Settings& s, const char* shape, const char* strategy, int k, double max,
               double count, Rate& rate, const Search& search) {
  const std::string off_path = s.scratch + "/engine.txt";
  const std::string on_path = s.scratch + "/screened.txt";
  char max_text[16];
  std::snprintf(max_text, sizeof max_text, "%.2f", max);
  const double screened_estimate = rate.screened_per_candidate * count * 1.5;
  if (screened_estimate > s.budget) {
    std::printf("%-8s %2d %5s %-8s %12.0f   skipped (screened alone ~%.0f s)\n", shape, k,
                max < 0 ? "-" : max_text, strategy, count, screened_estimate);
    std::fflush(stdout);
    return;
  }
  // A short screened run is the most disturbed by other work on the machine: the best of
  // three is taken.
  long engine_fits = 0;
  double on = timed_into(on_path, true, search, &engine_fits);
  for (int again = 0; again < 2 && on < 5.0; ++again) {
    on = std::min(on, timed_into(on_path, true, search, nullptr));
  }
  rate.screened_per_candidate = on / count;
  // An engine candidate of k descriptors costs about (k + 1)^2 of the unit measured so far.
  const double unit = rate.candidates > 0 ? rate.seconds / rate.candidates : 0.0;
  const double estimate = unit * count * (k + 1) * (k + 1);
  double off = -1.0;
  if (estimate <= s.budget) {
    off = timed_into(off_path, false, search, nullptr);
    rate.seconds += off;
    rate.candidates += count * (k + 1) * (k + 1);
  }
  std::printf("%-8s %2d %5s %-8s %12.0f ", shape, k, max < 0 ? "-" : max_text, strategy, count);
  if (off >= 0) {
    const bool same = read_all(off_path) == read_all(on_path);
    all_identical = all_identical && same;
    std::printf("%10.3f %10.3f %8.1f %12.3g %9ld  %s\n", off, on, off / on, count / on, engine_fits,
                same ? "identical" : "DIFFERENT");
  } else {
    std::printf("%10s %10.3f %8s %12.3g %9ld  not compared (engine alone ~%.0f s)\n", "-", on, "-",
                count / on, engine_fits, estimate);
    all_compared = false;
  }
  std::fflush(stdout);
}

void bench_shape(const Settings& s, const char* shape, int m, int n, unsigned long long seed) {
  const DataSet d = make_table(m, n, seed);
  DataSet noise = d;
  {
    velkor::Console no_answers{std::string()};
    velkor::Run run(stdout, no_answers, velkor::Mode::batch);
    run.seed = kSeed;
    velkor::randomize_descriptors(run, noise);
  }
  Rate heavy_rate, heavy_free_rate, random_rate, chance_rate, genetic_rate, keeping_rate;
  if (!s.only_shape.empty() && s.only_shape != shape) return;
  const int last_k = s.quick ? 4 : 6;
  for (int k = 3; k <= last_k; ++k) {
    if (s.only_k != 0 && k != s.only_k) continue;
    const double all = std::pow(10.0, velkor::comb(n, k));
    const double combinations = std::round(all);
    const double draws = std::floor(all) + 1;
    bench_row(s, shape, "heavy", k, 0.8, combinations, heavy_rate,
              [&](velkor::Run& run) { return velkor::heavy(run, d, k, 0.8); });
    // No effective inter-correlation limit: only r2 can rule candidates out.
    bench_row(s, shape, "heavy", k, 1.01, combinations, heavy_free_rate,
              [&](velkor::Run& run) { return velkor::heavy(run, d, k, 1.01); });
    bench_row(s, shape, "random", k, -1.0, combinations, random_rate,
              [&](velkor::Run& run) { return velkor::nahoda_search(run, noise, k); });
    bench_row(s, shape, "chance", k, 0.8, draws, chance_rate,
              [&](velkor::Run& run) { return velkor::chance(run, d, k, 0.8); });
    bench_row(s, shape, "genetic", k, 0.8, draws, genetic_rate,
              [&](velkor::Run& run) { return velkor::genetic_run(run, d, k, 0.8, k / 2, 1000.0); });
    // Keeping k - 1 genes: runs of draws that share their first k - 1 descriptors.
    bench_row(s, shape, "gen-keep", k, 0.8, draws, keeping_rate,
              [&](velkor::Run& run) { return velkor::genetic_run(run, d, k, 0.8, k - 1, 1000.0); });
  }
}

// One search on the real table, plain path and faster path, into two reports.
void real_row(const Settings& s, const char* run_name, const Search& search) {
  const std::string plain_path = s.scratch + "/plain.txt";
  const std::string fast_path = s.scratch + "/fast.txt";
  const double fast = timed_into(fast_path, true, search, nullptr, true);
  const double plain = timed_into(plain_path, true, search, nullptr, false);
  const bool same = read_all(plain_path) == read_all(fast_path);
  all_identical = all_identical && same;
  std::printf("%-36s %10.2f %10.2f %8.1f  %s\n", run_name, plain, fast, plain / fast,
              same ? "identical" : "DIFFERENT");
  std::fflush(stdout);
}

void bench_real(const Settings& s) {
  const std::string path = std::string(QSAR_SHARED_DATA) + "/qsar/meltingpoint/meltingpoint.txt";
  velkor::Parameters counts;
  counts.no_compounds = 4401;
  counts.no_descriptors = 202;
  DataSet d;
  std::FILE* sink = std::fopen("/dev/null", "w");
  const bool read = sink && velkor::read_data_file(path, false, sink, counts, d);
  if (!read) {
    if (sink) std::fclose(sink);
    std::printf("\nmeltingpoint: shared data not found at %s, skipped\n", path.c_str());
    return;
  }
  std::printf("\n%-36s %10s %10s %8s  %s\n", "meltingpoint 4401 x 202", "plain s", "fast s",
              "ratio", "reports");
  real_row(s, "forward k = 5", [&](velkor::Run& run) { return velkor::forward(run, d, 5); });
  real_row(s, "forward k = 10", [&](velkor::Run& run) { return velkor::forward(run, d, 10); });
  real_row(s, "stepwise k = 10, max 0.8",
           [&](velkor::Run& run) { return velkor::stepfor(run, d, 10, 0.8); });
  real_row(s, "heavy k = 3, max 0.8",
           [&](velkor::Run& run) { return velkor::heavy(run, d, 3, 0.8); });
  // The driver's conditioning (all-zero descriptors, the removal stage with min 0.8) once, then
  // backward elimination down to 5 descriptors. The plain path refits every reported model of
  // some 80 descriptors m times, so the run is made on the first 400 compounds.
  DataSet part = d;
  part.m = 400;
  part.x.resize(static_cast<std::size_t>(part.m) * static_cast<std::size_t>(part.n));
  part.y.resize(static_cast<std::size_t>(part.m));
  {
    velkor::Console no_answers{std::string()};
    velkor::Run run(sink, no_answers, velkor::Mode::batch);
    velkor::remove_zero_descriptors(sink, part);
    velkor::delebad(run, part, 0.8);
  }
  std::fclose(sink);
  char label[64];
  std::snprintf(label, sizeof label, "backward k = 5 (400 x %d conditioned)", part.n);
  real_row(s, label, [&](velkor::Run& run) { return velkor::backward(run, part, 5); });
  std::remove((s.scratch + "/plain.txt").c_str());
  std::remove((s.scratch + "/fast.txt").c_str());
}

// One heavy search on a table from a file: median of three runs.
int table_row(const char* path, int m, int n, int k, double max) {
  velkor::Parameters counts;
  counts.no_compounds = m;
  counts.no_descriptors = n;
  DataSet d;
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (!sink || !velkor::read_data_file(path, false, sink, counts, d)) {
    std::fprintf(stderr, "velkor_bench: can not read %s as %d x %d\n", path, m, n);
    if (sink) std::fclose(sink);
    return 1;
  }
  velkor::remove_zero_descriptors(sink, d);  // as the driver conditions the data
  n = d.n;
  std::vector<double> times;
  velkor::SearchResult result;
  for (int run = 0; run < 3; ++run) {
    velkor::Console no_answers{std::string()};
    velkor::Run batch(sink, no_answers, velkor::Mode::batch);
    batch.screening = true;
    batch.fast_fits = true;
    const auto start = std::chrono::steady_clock::now();
    result = velkor::heavy(batch, d, k, max);
    const auto stop = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double>(stop - start).count());
  }
  std::fclose(sink);
  std::sort(times.begin(), times.end());
  const double candidates = std::round(std::pow(10.0, velkor::comb(n, k)));
  // Where the candidates went: ruled out by the screen's proof (their fits cannot fail and they
  // cannot pass), failed fits known from the pivots of the fit, fits that may succeed refused on
  // a descriptor pair at the correlation limit, and the engine's fits.
  const double by_pivots = static_cast<double>(result.failures_from_pivots);
  const double by_limit = static_cast<double>(result.refused_by_limit);
  const double engine = static_cast<double>(result.engine_fits);
  const double screened = candidates - by_pivots - by_limit - engine;
  std::printf("%d x %d descriptors (all-zero ones removed), k = %d, max %.2f: ", m, n, k, max);
  std::printf("candidates %.0f  seconds %.3f (median of 3, the search alone)  candidates/s %.4g\n",
              candidates, times[1], candidates / times[1]);
  std::printf(
      "  ruled out by the screen %.4f%%  failed fits known from their pivots %.4f%% (of %ld "
      "failed)  refused at the limit from the pair table %.4f%%  to the engine %.4f%% (%ld)\n",
      100.0 * screened / candidates, 100.0 * by_pivots / candidates, result.failed_fits,
      100.0 * by_limit / candidates, 100.0 * engine / candidates, result.engine_fits);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::strcmp(argv[1], "--table") == 0) {
    return table_row(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                     std::atof(argv[6]));
  }
  Settings s;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--budget") == 0 && i + 1 < argc) {
      s.budget = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--real-only") == 0) {
      s.real_only = true;
    } else if (std::strcmp(argv[i], "--quick") == 0) {
      s.quick = true;
    } else if (std::strcmp(argv[i], "--k") == 0 && i + 1 < argc) {
      s.only_k = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--shape") == 0 && i + 1 < argc) {
      s.only_shape = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: velkor_bench [--budget SECONDS] [--quick] [--k K] "
                   "[--shape 31x53|100x150] [--real-only]\n");
      return 2;
    }
  }
  char dir_template[] = "/tmp/velkor_bench_XXXXXX";
  if (!mkdtemp(dir_template)) {
    std::fprintf(stderr, "velkor_bench: can not make a scratch folder under /tmp\n");
    return 1;
  }
  s.scratch = dir_template;
  if (!s.real_only) {
    std::printf("%-8s %2s %5s %-8s %12s %10s %10s %8s %12s %9s  %s\n", "shape", "k", "max",
                "search", "comb/draws", "engine s", "screen s", "ratio", "screened/s", "to engine",
                "reports");
    bench_shape(s, "31x53", 31, 53, 31053);
    bench_shape(s, "100x150", 100, 150, 100150);
  }
  bench_real(s);
  std::remove((s.scratch + "/engine.txt").c_str());
  std::remove((s.scratch + "/screened.txt").c_str());
  rmdir(s.scratch.c_str());
  std::printf("%s\n",
              all_identical ? "All compared reports are byte-identical." : "SOME REPORTS DIFFER.");
  return all_identical ? 0 : 1;
}
