// Benchmark of velkit predict on large generated libraries: a model of 5 descriptors chosen by
// velkor from 200, then tables of new compounds with 200 descriptor columns (10^5 and 10^6
// compounds by default). Each table is predicted by the velkit program and read by import's
// table reader alone, each in a process of its own, and the seconds and peak memory of both are
// printed. Built, not run by CTest.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "import/table_reader.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDescriptors = 200;
constexpr int kTraining = 400;

// The same distribution for the training set and the new compounds: descriptor j is normal with
// spread 1 + j % 13, so some new compounds fall outside the training ranges.
void write_row(std::FILE* out, std::mt19937_64& engine, std::vector<double>& values) {
  std::normal_distribution<double> normal(0.0, 1.0);
  char number[32];
  for (int j = 0; j < kDescriptors; ++j) {
    values[j] = normal(engine) * (1 + j % 13);
    std::snprintf(number, sizeof number, "%.6g", values[j]);
    std::fputc(',', out);
    std::fputs(number, out);
  }
  std::fputc('\n', out);
}

void write_training_set(const fs::path& path) {
  std::mt19937_64 engine(7);
  std::normal_distribution<double> noise(0.0, 0.3);
  std::vector<std::vector<double>> rows(kTraining, std::vector<double>(kDescriptors));
  std::vector<double> y(kTraining);
  std::FILE* out = std::fopen(path.c_str(), "w");
  std::fprintf(out, "%d\n%df\n0.9\n5\n0\n0.8\n1\nX", kTraining, kDescriptors);
  for (int j = 0; j < kDescriptors; ++j) std::fprintf(out, "\tD%d", j);
  std::fprintf(out, "\n");
  std::normal_distribution<double> normal(0.0, 1.0);
  for (int i = 0; i < kTraining; ++i) {
    for (int j = 0; j < kDescriptors; ++j) {
      char number[32];
      std::snprintf(number, sizeof number, "%.6g", normal(engine) * (1 + j % 13));
      rows[i][j] = std::atof(number);
      std::fprintf(out, "%s%s", j ? "\t" : "", number);
    }
    std::fprintf(out, "\n");
    y[i] = 5.0 + 0.4 * rows[i][3] - 0.2 * rows[i][50] + 0.1 * rows[i][101] + 0.3 * rows[i][150] -
           0.05 * rows[i][199] + noise(engine);
  }
  std::fprintf(out, "Y\n");
  for (double value : y) std::fprintf(out, "%.6g\n", value);
  std::fclose(out);
}

void write_table(const fs::path& path, long compounds) {
  std::mt19937_64 engine(20261221);
  std::vector<double> values(kDescriptors);
  std::FILE* out = std::fopen(path.c_str(), "w");
  std::fprintf(out, "name");
  for (int j = 0; j < kDescriptors; ++j) std::fprintf(out, ",D%d", j);
  std::fprintf(out, "\n");
  for (long i = 0; i < compounds; ++i) {
    std::fprintf(out, "compound_%ld", i);
    write_row(out, engine, values);
  }
  std::fclose(out);
}

struct Measure {
  double seconds = 0.0;
  double peak_mb = 0.0;
  int status = -1;
};

// Runs `work` in a child process; its wall time, peak memory and exit status.
template <typename Work>
Measure in_child(Work work) {
  std::fflush(stdout);  // else the child writes what is buffered once more
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) _exit(work());
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  Measure measure;
  measure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  measure.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  measure.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return measure;
}

int run_program(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::freopen("/dev/null", "w", stdout);
  execv(argv[0], argv.data());
  return 127;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes = {100000, 1000000};
  if (argc > 1) {
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  }
  char folder_name[] = "/tmp/predict_bench_XXXXXX";
  if (mkdtemp(folder_name) == nullptr) return 1;
  const fs::path dir(folder_name);
  write_training_set(dir / "train.txt");
  if (in_child([&] {
        return run_program(
            {VELKOR_BIN, "-f", (dir / "train.txt").string(), (dir / "train.vkr").string()});
      }).status != 0 ||
      in_child([&] {
        return run_program({VELKIT_BIN, "model", (dir / "train.vkr").string(), "--train",
                            (dir / "train.txt").string(), "-o", (dir / "model.json").string()});
      }).status != 0) {
    std::fprintf(stderr, "predict_bench: velkor or velkit model failed in %s\n", folder_name);
    return 1;
  }
  std::printf("model: 5 of %d descriptors, %d training compounds (velkor forward selection)\n",
              kDescriptors, kTraining);
  for (long compounds : sizes) {
    const fs::path table = dir / "table.csv";
    const auto start = std::chrono::steady_clock::now();
    write_table(table, compounds);
    std::printf("\ntable %ld x %d: %.0f MB, generated in %.1f s\n", compounds, kDescriptors,
                static_cast<double>(fs::file_size(table)) / 1e6,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    const Measure reader = in_child([&] {
      velkit::Table cells;
      std::string error;
      return velkit::read_table_file(table.string(), 0, cells, error) ? 0 : 1;
    });
    const Measure predict = in_child([&] {
      return run_program({VELKIT_BIN, "predict", (dir / "model.json").string(), table.string(),
                          "-o", (dir / "out.tsv").string()});
    });
    std::printf("import's table reader alone   %8.2f s  peak %7.0f MB  %s\n", reader.seconds,
                reader.peak_mb, reader.status == 0 ? "ok" : "FAILED");
    std::printf("velkit predict                %8.2f s  peak %7.0f MB  %s\n", predict.seconds,
                predict.peak_mb, predict.status == 0 ? "ok" : "FAILED");
    std::printf("predict / reader              %8.2f\n", predict.seconds / reader.seconds);
    std::fflush(stdout);
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
