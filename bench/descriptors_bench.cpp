// Benchmark of velkit descriptors: karvent's reader and matcher over a series of N logs (links
// to one log, each under its own name), timed in-process. Prints logs/s and MB/s.
//   descriptors_bench [LOG [N]]   (default: the shared Gaussian 09 acetate log, 1000 times)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "descriptors/descriptors_extract.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const std::string log =
      argc > 1 ? argv[1]
               : std::string(QSAR_SHARED_DATA) +
                     "/gaussian/all/g09/acetate_wb97xd-6311ppgss_smd_opt_freq_popfull.log";
  const int count = argc > 2 ? std::stoi(argv[2]) : 1000;
  if (!fs::exists(log)) {
    std::printf("no log %s\n", log.c_str());
    return 1;
  }
  const fs::path folder = fs::temp_directory_path() / "velkit_descriptors_bench";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::vector<std::string> logs;
  for (int i = 0; i < count; ++i) {
    const fs::path link = folder / ("log" + std::to_string(i) + ".log");
    fs::create_symlink(fs::absolute(log), link);
    logs.push_back(link.string());
  }
  const std::vector<velkit::AtomChoice> choices = {{"atom", {}, 1}};
  const auto start = std::chrono::steady_clock::now();
  const velkit::DescriptorTable table = velkit::extract_descriptors(logs, choices, false);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double megabytes = static_cast<double>(fs::file_size(log)) * count / 1e6;
  std::printf("%d logs of %.2f MB: %zu rows, %zu skipped in %.2f s (%.0f logs/s, %.0f MB/s)\n",
              count, megabytes / count, table.rows.size(), table.skipped.size(), seconds,
              count / seconds, megabytes / seconds);
  fs::remove_all(folder);
  return table.rows.size() == logs.size() ? 0 : 1;
}
