// Benchmark of velkit descriptors --smiles: RDKit's 2D descriptors of a few thousand generated
// structures (eight ring systems, two substituents from twenty) on one thread and on every
// core, next to RDKit's Python functions over the same families (structures_bench.py, run on
// Debian's python3 when it has RDKit). Prints molecules per second; not run by CTest.
//
//   structures_bench [--python PATH_TO_structures_bench.py] [--jobs J] [--set FAMILY,...]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "structures/descriptor_families.h"
#include "structures/structure_input.h"
#include "structures/structure_table.h"

namespace {

// Puts each pair of substituents, in both orders, into each core: 8 x 20 x 20 = 3200 strings in a
// fixed order, the last substituent changing fastest.
std::vector<std::string> generated_smiles() {
  // The capitals X and Y are placeholders, not atoms. A new core needs one of each, since a
  // missing one makes replace() throw std::out_of_range.
  const char* cores[] = {"c1c(X)cc(Y)cc1",       "c1nc(X)cc(Y)c1",         "c1sc(X)cc1Y",
                         "c1ccc2cc(X)c(Y)cc2c1", "C1CC(X)CC(Y)C1",         "c1cc2[nH]cc(X)c2cc1Y",
                         "C1CN(X)CCC1Y",         "c1ccc(cc1X)-c1ccc(Y)cc1"};
  const char* substituents[] = {"[H]",        "O",        "Cl",     "C",   "N",      "OC",
                                "F",          "Br",       "C(=O)O", "C#N", "CC",     "[N+](=O)[O-]",
                                "S(N)(=O)=O", "C(F)(F)F", "CCC",    "OCC", "C(=O)N", "NC(C)=O",
                                "C1CC1",      "c1ccccc1"};
  std::vector<std::string> smiles;
  for (const char* core : cores)
    for (const char* x : substituents)
      for (const char* y : substituents) {
        std::string s = core;
        // No substituent contains an X or a Y, so the second search can only find the core's own
        // mark. With O and Cl, c1sc(X)cc1Y becomes c1sc(O)cc1Cl.
        s.replace(s.find('X'), 1, x);
        s.replace(s.find('Y'), 1, y);
        smiles.push_back(s);
      }
  return smiles;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::string python_script;
  std::string families = "all";
  // hardware_concurrency() may return 0 when the number of cores is unknown; the run then uses one
  // thread.
  unsigned all = std::max(1u, std::thread::hardware_concurrency());
  // Options are read in pairs of name and value, so a last option without a value is ignored, and
  // so is an unknown name together with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--python") python_script = argv[i + 1];
    if (option == "--jobs") all = static_cast<unsigned>(std::atoi(argv[i + 1]));
    if (option == "--set") families = argv[i + 1];
  }
  const std::vector<std::string> smiles = generated_smiles();
  velkit::StructureInput input;
  input.where_word = "line";
  for (std::size_t i = 0; i < smiles.size(); ++i) {
    velkit::StructureRecord record;
    // Numbered from 1, like the names m1, m2, ... written to the list for the Python script, so
    // both sides call a structure the same.
    record.id = "m" + std::to_string(i + 1);
    record.text = smiles[i];
    record.where = i + 1;
    input.records.push_back(record);
  }
  velkit::StructureRunOptions options;
  std::string error;
  if (!velkit::parse_family_names({families}, &options.families, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  std::printf("structures: %zu generated SMILES, families %s (standardised)\n", smiles.size(),
              families.c_str());
  double one_core = 0;
  // The single thread must come first: its time is the base of the speed-up. If only one core is
  // in use, the loop makes two single-thread runs and prints no speed-up.
  for (unsigned jobs : {1u, all}) {
    options.jobs = jobs;
    velkit::StructureTable table;
    const auto start = std::chrono::steady_clock::now();
    if (!velkit::compute_structure_table(input, options, nullptr, &table, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    const double seconds = seconds_since(start);
    if (jobs == 1) one_core = seconds;
    // The rate counts the rows of the finished table, not the SMILES handed in.
    std::printf("velkit, %2u thread%s   %7.2f s  %8.0f molecules/s  (%zu rows x %zu descriptors)",
                jobs, jobs == 1 ? " " : "s", seconds,
                static_cast<double>(table.rows.size()) / seconds, table.rows.size(),
                table.names.size());
    if (jobs != 1) std::printf("  speed-up %.1f", one_core / seconds);
    std::printf("\n");
  }
  if (!python_script.empty()) {
    const std::string list = "/tmp/structures_bench_" + std::to_string(::getpid()) + ".smi";
    if (std::FILE* file = std::fopen(list.c_str(), "w")) {
      for (std::size_t i = 0; i < smiles.size(); ++i)
        std::fprintf(file, "%s m%zu\n", smiles[i].c_str(), i + 1);
      std::fclose(file);
    }
    // The script writes to the same output, so the lines still buffered here must go out first to
    // keep their order when the output is a pipe or a file.
    std::fflush(stdout);
    const std::string command = "/usr/bin/python3 '" + python_script + "' '" + list + "'";
    const int status = std::system(command.c_str());
    std::remove(list.c_str());
    // Any failure of the command ends up here, a missing python3 as well as an error in the
    // script. It is only reported, and the exit status stays 0.
    if (status != 0) std::printf("RDKit Python: not run (no python3-rdkit?)\n");
  }
  return 0;
}
