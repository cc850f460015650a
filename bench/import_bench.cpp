// Benchmark of velkit import on a large generated descriptor table: 5,000 compounds x 2,000
// descriptors by default, with a name column, an activity, missing values, constant and duplicate
// columns. Prints the seconds and the peak memory of each run; built, not run by CTest.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "import/import_run.h"

namespace {

// The engine has a fixed seed, so with one standard library the same shape gives the same table on
// each run. The activity is normal around 5 with spread 1.
void write_table(const std::string& path, int compounds, int descriptors) {
  std::mt19937_64 engine(20240601);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::ofstream out(path, std::ios::binary);
  out << "name,pIC50";
  for (int j = 0; j < descriptors; ++j) out << ",D" << j;
  out << "\n";
  char number[32];
  for (int i = 0; i < compounds; ++i) {
    out << "compound_" << i << "," << 5.0 + normal(engine);
    for (int j = 0; j < descriptors; ++j) {
      out << ',';
      // The comma is already out, so skipping the number leaves an empty cell and the row keeps
      // its width. At the default shape this hits 20 columns (D7, D107, ... D1907) in 100 rows
      // each.
      if (j % 100 == 7 && i % 50 == 3) continue;  // a few descriptors with empty cells
      // D11, D261 and so on, 8 of the default 2000 columns. All hold zeros, so they are also
      // duplicates of one another.
      if (j % 250 == 11) {
        out << "0";
        continue;
      }  // constant columns
      std::snprintf(number, sizeof number, "%.6g", normal(engine) * (1 + j % 13));
      out << number;
    }
    out << "\n";
  }
}

// Linux gives ru_maxrss in kilobytes. It is the high-water mark of the whole process, so the
// figure never falls from one run to the next and also covers the writing of the table.
double peak_megabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A failed import still prints its row, with the failure text in place of ok, and the benchmark
// goes on.
void time_import(const char* label, velkit::ImportOptions options) {
  const auto start = std::chrono::steady_clock::now();
  velkit::ImportRecord record;
  std::string failure;
  const bool imported = velkit::run_import(options, record, failure);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-28s %8.2f s  %6zu x %-5zu %5zu test  peak %7.0f MB  %s\n", label, seconds,
              record.training_compounds, record.descriptors.size(), record.test_compounds,
              peak_megabytes(), imported ? "ok" : failure.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int compounds = 5000, descriptors = 2000;
  bool kennard_stone = false;
  for (int a = 1; a < argc; ++a) {
    // 300x40 sets both numbers; 300 alone changes the compounds and leaves the descriptors at
    // 2000.
    if (!std::strcmp(argv[a], "--shape") && a + 1 < argc)
      std::sscanf(argv[++a], "%dx%d", &compounds, &descriptors);
    else if (!std::strcmp(argv[a], "--kennard-stone"))
      kennard_stone = true;
  }
  const std::string folder = std::filesystem::temp_directory_path() / "velkit_import_bench";
  std::filesystem::create_directories(folder);
  const std::string table = folder + "/table.csv";
  const auto start = std::chrono::steady_clock::now();
  write_table(table, compounds, descriptors);
  std::printf("table %d x %d: %.0f MB, generated in %.2f s\n", compounds, descriptors,
              static_cast<double>(std::filesystem::file_size(table)) / 1e6,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

  velkit::ImportOptions options;
  options.table_path = table;
  options.output_path = folder + "/out.txt";
  options.activity_column = "pIC50";
  time_import("import", options);
  // The options carry over from run to run, so the Kennard-Stone split below also uses this
  // fraction.
  options.test_fraction = 0.2;
  options.split = velkit::SplitMethod::activity;
  time_import("import, activity split", options);
  if (kennard_stone) {
    options.split = velkit::SplitMethod::kennard_stone;
    time_import("import, Kennard-Stone split", options);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
