// velkit under hostile input: outputs that are devices, FIFOs or the run's own inputs, edited
// shards, tables that are folders or not UTF-8, repeated columns, and the messages of the
// command line. Each case makes its small fixture in a folder of its own, runs the built programs
// there, and checks the status, the message and the files left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/output_file.h"
#include "shard.h"
#include "test_support.h"

namespace velkit_test {
namespace {

namespace fs = std::filesystem;

// A calculator's table of 9 compounds: the id, the activity y and three descriptors.
const char* const kTable =
    "name,y,a,b,c\n"
    "m1,1.1,0.5,3,7.5\n"
    "m2,2.3,1.5,1,6.25\n"
    "m3,2.9,2.25,4,5\n"
    "m4,4.2,3,1.5,4.75\n"
    "m5,4.8,4.5,5,3\n"
    "m6,6.1,5,2,2.5\n"
    "m7,6.8,6.5,6,2\n"
    "m8,8.2,7,2.5,1.25\n"
    "m9,8.9,8.5,7,0.5\n";

std::string in(const fs::path& dir, const std::string& name) { return (dir / name).string(); }

void write(const fs::path& dir, const std::string& name, const std::string& text) {
  write_whole_file(in(dir, name), text);
}

// Runs a shell command line in `dir`; "velkit" and "velkor" name the built programs.
ProgramResult run_in(const fs::path& dir, const std::string& line) {
  std::string command = line;
  for (const auto& [name, program] :
       {std::pair<std::string, std::string>{"velkit ", VELKIT_BIN}, {"velkor ", VELKOR_BIN}}) {
    for (std::size_t at = 0; (at = command.find(name, at)) != std::string::npos;) {
      if (at > 0 && command[at - 1] != ' ' && command[at - 1] != '(' && command[at - 1] != '&' &&
          command[at - 1] != ';') {
        at += name.size();
        continue;
      }
      const std::string quoted = shell_quoted(program) + " ";
      command.replace(at, name.size(), quoted);
      at += quoted.size();
    }
  }
  return run_command("cd " + shell_quoted(dir.string()) + " && {\n" + command + "\n}");
}

// The table imported as t.txt with a batch block for `strategy`, and velkor's report t.vkr.
void import_and_fit(const fs::path& dir, const std::string& strategy = "f",
                    const char* table = kTable) {
  write(dir, "t.csv", table);
  const ProgramResult imported =
      run_in(dir, "velkit import t.csv -o t.txt --activity y --strategy " + strategy +
                      " --size 2 --max 0.99");
  ASSERT_EQ(imported.status, 0) << imported.output;
  const ProgramResult fitted = run_in(dir, "velkor -f t.txt t.vkr");
  ASSERT_EQ(fitted.status, 0) << fitted.output;
}

// The table with its descriptors in the order b, c, a: the best model of two descriptors, (c, a),
// is the last combination, so the second shard, which starts from the best r2 of the
// combinations before its own, still reports a block.
const char* const kShardTable =
    "name,y,b,c,a\n"
    "m1,1.1,3,7.5,0.5\n"
    "m2,2.3,1,6.25,1.5\n"
    "m3,2.9,4,5,2.25\n"
    "m4,4.2,1.5,4.75,3\n"
    "m5,4.8,5,3,4.5\n"
    "m6,6.1,2,2.5,5\n"
    "m7,6.8,6,2,6.5\n"
    "m8,8.2,2.5,1.25,7\n"
    "m9,8.9,7,0.5,8.5\n";

// Shards 1/2 and 2/2 of the heavy search of the table, s1.vkr and s2.vkr with their sidecars.
void two_shards(const fs::path& dir) {
  import_and_fit(dir, "h", kShardTable);
  for (int i = 1; i <= 2; ++i) {
    const ProgramResult shard =
        run_in(dir, "VELKOR_SHARD=" + std::to_string(i) + "/2 velkor -f t.txt s" +
                        std::to_string(i) + ".vkr");
    ASSERT_EQ(shard.status, 0) << shard.output;
  }
}

// A table of 16 compounds and `n` descriptors of unrelated values, imported as w.txt for a
// heavy search of `k` descriptors.
void wide_set(const fs::path& dir, int n, int k) {
  std::string text = "name,y";
  for (int j = 1; j <= n; ++j) text += ",d" + std::to_string(j);
  text += "\n";
  for (int i = 0; i < 16; ++i) {
    text += "c" + std::to_string(i) + "," + std::to_string((i * 7) % 11 + 0.5 * i);
    for (int j = 1; j <= n; ++j) text += "," + std::to_string((i * i * (j + 2) + 5 * i * j) % 23);
    text += "\n";
  }
  write(dir, "w.csv", text);
  const ProgramResult imported =
      run_in(dir, "velkit import w.csv -o w.txt --activity y --strategy h --size " +
                      std::to_string(k) + " --max 0.999");
  ASSERT_EQ(imported.status, 0) << imported.output;
}

void make_fifo(const fs::path& dir, const std::string& name) {
  ASSERT_EQ(mkfifo(in(dir, name).c_str(), 0644), 0);
}

bool is_fifo(const fs::path& dir, const std::string& name) {
  return fs::is_fifo(fs::symlink_status(dir / name));
}

// Replaces the first `from` in the file by `to`.
void edit(const fs::path& dir, const std::string& name, const std::string& from,
          const std::string& to) {
  std::string text = read_whole_file(in(dir, name));
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << name;
  text.replace(at, from.size(), to);
  write(dir, name, text);
}

// The sidecar `name` with the line that starts with `from` replaced by `to` (deleted when `to`
// is empty); signed again with a fingerprint of its new lines when `sign` is set, as someone who
// knows the format would.
void edit_sidecar(const fs::path& dir, const std::string& name, const std::string& from,
                  const std::string& to, bool sign) {
  std::string text = read_whole_file(in(dir, name));
  const std::size_t at = text.find("\n" + from);
  ASSERT_NE(at, std::string::npos) << from << " in " << name;
  const std::size_t end = text.find('\n', at + 1);
  text.replace(at + 1, end - at, to.empty() ? "" : to + "\n");
  if (sign) {
    text.erase(text.find("\nfingerprint ") + 1);
    char line[64];
    std::snprintf(line, sizeof line, "fingerprint %016llx\nend\n",
                  static_cast<unsigned long long>(
                      velkor::fnv1a(text.data(), text.size(), velkor::fnv1a_start)));
    text += line;
  }
  write(dir, name, text);
}

// The first block line of shard 2's sidecar with its r-squared replaced by `r2`.
void set_block_r2(const fs::path& dir, const std::string& r2) {
  const std::string text = read_whole_file(in(dir, "s2.vkr.shard"));
  const std::size_t at = text.find("\nblock ") + 1;
  const std::string line = text.substr(at, text.find('\n', at) - at);
  edit_sidecar(dir, "s2.vkr.shard", line, line.substr(0, line.rfind(' ') + 1) + r2, false);
}

struct Case {
  int item;           // the fault this case shows
  const char* title;  // what is tried
  std::function<void(const fs::path&)> prepare;
  std::string command;  // run in the case's folder
  int status;
  std::string message;  // part of what the command prints
  std::function<void(const fs::path&)> after = [](const fs::path&) {};
  std::string absent = "";  // what the command must not print
};

const std::string kImport = "velkit import t.csv -o o.txt --activity y";

std::vector<Case> cases() {
  const auto table = [](const fs::path& dir) { write(dir, "t.csv", kTable); };
  const auto unchanged = [](const std::string& name, const std::string& text) {
    return [name, text](const fs::path& dir) { EXPECT_EQ(read_whole_file(in(dir, name)), text); };
  };
  return {
      // 1: an output that exists and is not a regular file is refused, and stays what it was.
      {1, "import onto a FIFO",
       [&](const fs::path& dir) {
         table(dir);
         make_fifo(dir, "o.txt");
       },
       kImport, 1, "the output 'o.txt' exists and is a FIFO (a pipe)",
       [](const fs::path& dir) { EXPECT_TRUE(is_fifo(dir, "o.txt")); }},
      {1, "import onto a link to /dev/null",
       [&](const fs::path& dir) {
         table(dir);
         fs::create_symlink("/dev/null", dir / "o.txt");
       },
       kImport, 1, "'o.txt' exists and is a character device",
       [](const fs::path& dir) {
         EXPECT_TRUE(fs::is_symlink(dir / "o.txt"));
         EXPECT_TRUE(fs::is_character_file("/dev/null"));
       }},
      {1, "merge -o a FIFO", [](const fs::path& dir) { two_shards(dir), make_fifo(dir, "m.vkr"); },
       "velkit merge s1.vkr s2.vkr -o m.vkr", 1, "'m.vkr' exists and is a FIFO",
       [](const fs::path& dir) { EXPECT_TRUE(is_fifo(dir, "m.vkr")); }},
      {1, "heavy onto a FIFO",
       [](const fs::path& dir) { import_and_fit(dir, "h"), make_fifo(dir, "h.vkr"); },
       "velkit heavy -j 1 t.txt h.vkr", 1, "'h.vkr' exists and is a FIFO",
       [](const fs::path& dir) { EXPECT_TRUE(is_fifo(dir, "h.vkr")); }},
      {1, "descriptors -o a FIFO",
       [](const fs::path& dir) {
         fs::copy_file(std::string(VELKIT_SERIES) + "/H2O.log", dir / "H2O.log");
         make_fifo(dir, "d.csv");
       },
       "velkit descriptors H2O.log --pattern O H H -o d.csv", 2, "'d.csv' exists and is a FIFO",
       [](const fs::path& dir) { EXPECT_TRUE(is_fifo(dir, "d.csv")); }},
      {1, "validate into a folder whose report.html is a FIFO",
       [](const fs::path& dir) {
         import_and_fit(dir);
         fs::create_directory(dir / "v");
         make_fifo(dir / "v", "report.html");
       },
       "velkit validate t.vkr --train t.txt --out v", 1, "'v/report.html' exists and is a FIFO",
       [](const fs::path& dir) {
         EXPECT_TRUE(is_fifo(dir / "v", "report.html"));
         EXPECT_FALSE(fs::exists(dir / "v" / "summary.json"));
       }},

      // 2: the JSON summary is an output like the others.
      {2, "--json names the table", table, kImport + " --json t.csv", 1,
       "the output 't.csv' is the table 't.csv'", unchanged("t.csv", kTable)},
      {2, "--json names the data set", table, kImport + " --json o.txt", 1,
       "the outputs 'o.txt' and 'o.txt' are one file",
       [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "o.txt")); }},
      {2, "--json names the data set through ./", table, kImport + " --json ./o.compounds.tsv", 1,
       "are one file", [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "o.txt")); }},
      {2, "a failed import with --json writes no JSON",
       [&](const fs::path& dir) {
         table(dir);
         write(dir, "old.json", "older\n");
       },
       "velkit import t.csv -o o.txt --activity nosuch --json old.json", 1,
       "--activity nosuch: no such column", unchanged("old.json", "older\n")},

      // 3: validate's folder holds no input, and a rerun leaves no stale plot.
      {3, "--ids inside the folder under an output's name",
       [](const fs::path& dir) {
         import_and_fit(dir);
         fs::create_directory(dir / "v");
         fs::copy_file(dir / "t.compounds.tsv", dir / "v" / "compounds.tsv");
       },
       "velkit validate t.vkr --train t.txt --ids v/compounds.tsv --out v", 1,
       "the output 'v/compounds.tsv' is the compound ids file 'v/compounds.tsv'",
       [](const fs::path& dir) {
         EXPECT_EQ(read_whole_file(in(dir, "v/compounds.tsv")),
                   read_whole_file(in(dir, "t.compounds.tsv")));
       }},
      {3, "a training set named summary.json inside the folder",
       [](const fs::path& dir) {
         import_and_fit(dir);
         fs::create_directory(dir / "v");
         fs::copy_file(dir / "t.txt", dir / "v" / "summary.json");
       },
       "velkit validate t.vkr --train v/summary.json --ids t.compounds.tsv --out v", 1,
       "is the training set 'v/summary.json'",
       [](const fs::path& dir) {
         EXPECT_EQ(read_whole_file(in(dir, "v/summary.json")), read_whole_file(in(dir, "t.txt")));
       }},
      {3, "a rerun without Y-randomisation removes the earlier plot",
       [](const fs::path& dir) {
         import_and_fit(dir);
         const ProgramResult first =
             run_in(dir, "velkit validate t.vkr --train t.txt --out v --y-randomise 3");
         ASSERT_EQ(first.status, 0) << first.output;
         ASSERT_TRUE(fs::exists(dir / "v" / "y_randomisation.svg"));
       },
       "velkit validate t.vkr --train t.txt --out v", 0, "report.html",
       [](const fs::path& dir) {
         EXPECT_FALSE(fs::exists(dir / "v" / "y_randomisation.svg"));
         EXPECT_TRUE(fs::exists(dir / "v" / "report.html"));
         for (const fs::directory_entry& entry : fs::directory_iterator(dir / "v"))
           EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
       }},

      // 4: the merged report is none of the shard files.
      {4, "merge -o a shard's sidecar", two_shards, "velkit merge s1.vkr s2.vkr -o s2.vkr.shard", 1,
       "the output 's2.vkr.shard' is the shard file 's2.vkr.shard'",
       [](const fs::path& dir) {
         EXPECT_EQ(read_whole_file(in(dir, "s2.vkr.shard")).rfind("velkor-shard", 0), 0u);
       }},

      // 5: descriptors checks its outputs against every input.
      {5, "a log named like the compound list",
       [](const fs::path& dir) {
         fs::copy_file(std::string(VELKIT_SERIES) + "/H2O.log", dir / "x.compounds.tsv");
         write(dir, "act.csv", "id,y\nx.compounds,1\n");
       },
       "velkit descriptors x.compounds.tsv --pattern O H H --activities act.csv --activity y "
       "-o x.txt",
       2, "the output 'x.compounds.tsv' is the log 'x.compounds.tsv'",
       [](const fs::path& dir) {
         EXPECT_EQ(read_whole_file(in(dir, "x.compounds.tsv")),
                   read_whole_file(std::string(VELKIT_SERIES) + "/H2O.log"));
         EXPECT_FALSE(fs::exists(dir / "x.txt"));
       }},

      // 6: an import without a split removes the test set of an earlier one.
      {6, "a rerun without a split",
       [&](const fs::path& dir) {
         table(dir);
         const ProgramResult split = run_in(dir, kImport + " --test-fraction 0.3");
         ASSERT_EQ(split.status, 0) << split.output;
         ASSERT_TRUE(fs::exists(dir / "o.test.txt"));
       },
       kImport, 0, "removed: o.test.txt",
       [](const fs::path& dir) {
         EXPECT_FALSE(fs::exists(dir / "o.test.txt"));
         EXPECT_EQ(read_whole_file(in(dir, "o.compounds.tsv")).find("\ttest\t"), std::string::npos);
       }},

      // 7: a header in Latin-1 is read as Latin-1.
      {7, "a Latin-1 header with --json",
       [](const fs::path& dir) {
         std::string text = kTable;
         text.replace(text.find(",c\n"), 3, ",T\xB0 (\xB5m)\n");
         write(dir, "t.csv", text);
       },
       kImport + " --json o.json", 0, "-> T\xC2\xB0_(\xC2\xB5m)",
       [](const fs::path& dir) {
         const nlohmann::json summary = nlohmann::json::parse(read_whole_file(in(dir, "o.json")));
         EXPECT_EQ(summary["descriptors"]["kept"].back(), "T\xC2\xB0_(\xC2\xB5m)");
         EXPECT_NE(read_whole_file(in(dir, "o.txt")).find("\tT\xC2\xB0_(\xC2\xB5m)\n"),
                   std::string::npos);
       }},

      // 8: inputs that are not regular files.
      {8, "the table is a directory",
       [](const fs::path& dir) { fs::create_directory(dir / "t.csv"); }, kImport, 1,
       "the table 't.csv' is a directory"},
      {8, "the table is a FIFO", [](const fs::path& dir) { make_fifo(dir, "t.csv"); }, kImport, 1,
       "the table 't.csv' is a FIFO (a pipe), not a regular file; save it to a file first"},
      {8, "the table comes from a pipe", [](const fs::path&) {},
       "printf 'name,y,a\\nx,1,2\\n' | velkit import /dev/fd/3 -o o.txt --activity y 3<&0", 1,
       "the table '/dev/fd/3' is a FIFO (a pipe)"},
      {8, "the test id list is a directory",
       [&](const fs::path& dir) {
         table(dir);
         fs::create_directory(dir / "ids");
       },
       kImport + " --test-ids ids", 1, "the test id list 'ids' is a directory"},
      {8, "heavy on a directory", [](const fs::path& dir) { fs::create_directory(dir / "d"); },
       "velkit heavy d d.vkr", 1, "the data set file 'd' is a directory"},
      {8, "a shard report that is a directory",
       [](const fs::path& dir) { two_shards(dir), fs::create_directory(dir / "s3.vkr"); },
       "velkit merge s1.vkr s3.vkr -o m.vkr", 1, "the shard report 's3.vkr' is a directory"},
      {8, "a log that is a directory",
       [](const fs::path& dir) {
         fs::copy_file(std::string(VELKIT_SERIES) + "/H2O.log", dir / "H2O.log");
         fs::create_directory(dir / "HOF.log");
       },
       "velkit descriptors H2O.log HOF.log --pattern O H A -o d.csv", 0,
       "skipped HOF.log: the log 'HOF.log' is a directory"},
      {8, "the activity table is a FIFO",
       [](const fs::path& dir) {
         fs::copy_file(std::string(VELKIT_SERIES) + "/H2O.log", dir / "H2O.log");
         make_fifo(dir, "act.csv");
       },
       "velkit descriptors H2O.log --pattern O H H --activities act.csv --activity y -o d.txt", 1,
       "the activity table 'act.csv' is a FIFO"},

      // 9: a shard report or sidecar edited after the shard ended.
      {9, "a report edited in place, its length kept",
       [](const fs::path& dir) {
         two_shards(dir);
         edit(dir, "s2.vkr", "r-squared: 0.", "r-squared: 1.");
       },
       "velkit merge s1.vkr s2.vkr -o m.vkr", 1,
       "'s2.vkr' is not the report its shard wrote: 's2.vkr.shard' holds another fingerprint",
       [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "m.vkr")); }},
      {9, "a block's r-squared raised in the sidecar",
       [](const fs::path& dir) { two_shards(dir), set_block_r2(dir, "0x1.fffffffffffffp-1"); },
       "velkit merge s1.vkr s2.vkr -o m.vkr", 1, "its fingerprint does not match"},
      {9, "a block's r-squared set to nan",
       [](const fs::path& dir) { two_shards(dir), set_block_r2(dir, "nan"); },
       "velkit merge s1.vkr s2.vkr -o m.vkr", 1, "its fingerprint does not match"},
      {9, "a block line deleted",
       [](const fs::path& dir) {
         two_shards(dir), edit_sidecar(dir, "s2.vkr.shard", "block ", "", false);
       },
       "velkit merge s1.vkr s2.vkr -o m.vkr", 1, "its fingerprint does not match"},
      {9, "an offset shifted",
       [](const fs::path& dir) {
         two_shards(dir);
         edit(dir, "s2.vkr.shard", "\nblock 3", "\nblock 4");
       },
       "velkit merge s1.vkr s2.vkr -o m.vkr", 1, "its fingerprint does not match"},
      {9, "an offset near 2^64, signed again",
       [](const fs::path& dir) {
         two_shards(dir);
         const std::string text = read_whole_file(in(dir, "s2.vkr.shard"));
         const std::size_t at = text.find("\nblock ") + 1;
         const std::string line = text.substr(at, text.find('\n', at) - at);
         const std::size_t length = line.find(' ', 6);
         edit_sidecar(dir, "s2.vkr.shard", line, "block 18446744073709551000" + line.substr(length),
                      true);
       },
       "velkit merge s1.vkr s2.vkr -o m.vkr", 1, "its offsets or ranks are out of place"},
      {9, "a sidecar of an older velkor",
       [](const fs::path& dir) {
         two_shards(dir);
         edit(dir, "s2.vkr.shard", "velkor-shard 4", "velkor-shard 2");
       },
       "velkit merge s1.vkr s2.vkr -o m.vkr", 1, "written by an older velkor"},

      // 12: velkor's progress descriptor is checked before the report opens.
      {12, "VELKOR_PROGRESS_FD names a descriptor that is not open",
       [](const fs::path& dir) { import_and_fit(dir, "h"); },
       "VELKOR_PROGRESS_FD=4 velkor -f t.txt r.vkr", 2,
       "VELKOR_PROGRESS_FD must name a descriptor open for writing that is not the data set or "
       "the report, not '4'.",
       [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "r.vkr")); }},
      {12, "VELKOR_PROGRESS_FD is the report",
       [](const fs::path& dir) { import_and_fit(dir, "h"), write(dir, "r.vkr", "older\n"); },
       "VELKOR_PROGRESS_FD=4 velkor -f t.txt r.vkr 4>>r.vkr", 2, "not '4'.",
       [](const fs::path& dir) { EXPECT_EQ(read_whole_file(in(dir, "r.vkr")), "older\n"); }},
      {12, "VELKOR_PROGRESS_FD read-only", [](const fs::path& dir) { import_and_fit(dir, "h"); },
       "VELKOR_PROGRESS_FD=4 velkor -f t.txt r.vkr 4<t.csv", 2, "not '4'."},
      {12, "VELKOR_PROGRESS_FD open for writing elsewhere",
       [](const fs::path& dir) { import_and_fit(dir, "h"); },
       "VELKOR_PROGRESS_FD=4 velkor -f t.txt r.vkr 4>progress.txt", 0, "",
       [](const fs::path& dir) {
         EXPECT_EQ(read_whole_file(in(dir, "r.vkr")), read_whole_file(in(dir, "t.vkr")));
         EXPECT_FALSE(read_whole_file(in(dir, "progress.txt")).empty());
       }},

      // 13: the shard count has a ceiling, and a lowered request is said.
      {13, "more shards than combinations", [](const fs::path& dir) { import_and_fit(dir, "h"); },
       "velkit heavy -j 2 --shards 100000 t.txt h.vkr", 0,
       "velkit heavy: 100000 shards asked for, 3 run: the search has only 3 combinations.",
       [](const fs::path& dir) {
         EXPECT_EQ(read_whole_file(in(dir, "h.vkr")), read_whole_file(in(dir, "t.vkr")));
       }},
      {13, "more shards than a job should start", [](const fs::path& dir) { wide_set(dir, 15, 3); },
       "velkit heavy -j 1 --shards 400 w.txt && velkor -f w.txt whole.vkr && cmp w.vkr whole.vkr "
       "&& echo same",
       0,
       "velkit heavy: 400 shards asked for, 256 run: at most 256 shards run for each of the 1 "
       "jobs.\nsame"},

      // 14: messages a person can read, and shards that end with their parent.
      {14, "a bound of a numeric option", table, kImport + " --strategy f --size 0", 2,
       "--size: Value 0 not in range 1 to 1000000000"},
      {14, "an unknown subcommand", [](const fs::path&) {}, "velkit nosuch", 2,
       "velkit: 'nosuch' is not a subcommand; the subcommands are import, validate"},
      {14, "--test-fraction nan", table, kImport + " --test-fraction nan", 2,
       "--test-fraction: 'nan' is not a number from 0 to 1"},
      {14, "--max-missing nan", table, kImport + " --max-missing nan", 2,
       "--max-missing: 'nan' is not a number from 0 to 1"},
      {14, "--folds above the compounds", [](const fs::path& dir) { import_and_fit(dir); },
       "velkit validate t.vkr --train t.txt --folds 21", 1,
       "--folds 21 is more than the 9 training compounds: give at most 9"},
      {14, "--folds equal to the compounds", [](const fs::path& dir) { import_and_fit(dir); },
       "velkit validate t.vkr --train t.txt --folds 9 --repeats 2 --y-randomise 2 --out v", 0,
       "  Q2 leave-one-out, 9 folds   ",
       [](const fs::path& dir) {
         const nlohmann::json summary =
             nlohmann::json::parse(read_whole_file(in(dir, "v/summary.json")));
         EXPECT_EQ(summary["training"]["q2_lmo"]["label"], "leave-one-out");
         EXPECT_EQ(summary["training"]["q2_lmo"]["folds"], 9);
         // Every repeat of leave-one-out is the same partition: it runs once.
         EXPECT_EQ(summary["training"]["q2_lmo"]["repeats"], 1);
         EXPECT_NEAR(summary["training"]["q2_lmo"]["mean"].get<double>(),
                     summary["training"]["q2_loo"].get<double>(), 1e-12);
         EXPECT_NE(read_whole_file(in(dir, "v/report.html"))
                       .find("Q\xC2\xB2 leave-one-out, 9 folds (mean of 1 of 1 repeat)"),
                   std::string::npos);
       },
       "-fold"},
      {14, "heavy on a data set of another algorithm",
       [](const fs::path& dir) { import_and_fit(dir, "f"); }, "velkit heavy -j 2 t.txt h.vkr", 1,
       "velkit heavy: the data set file 't.txt' asks for the algorithm 'f'; velkit heavy runs "
       "only the heavy algorithm ('h').",
       [](const fs::path& dir) {
         for (const fs::directory_entry& entry : fs::directory_iterator(dir))
           EXPECT_EQ(entry.path().filename().string().find("h.vkr"), std::string::npos);
       }},
      {14, "heavy on a data set that velkor refuses",
       [](const fs::path& dir) {
         import_and_fit(dir, "h");
         edit(dir, "t.txt", "\n0.5\t", "\nx\t");
       },
       // (Whichever shard ends first says so: they start at once and fail alike.)
       "velkit heavy -j 3 t.txt h.vkr", 1,
       "/3 ended with status 1: Can not read value no. 1 of compound no. 1 "
       "in 't.txt': 'x' is not a number.\n",
       [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "h.vkr")); }, ".shards-"},
      {14, "shards end when velkit heavy is killed",
       [](const fs::path& dir) {
         import_and_fit(dir, "h");
         write(dir, "slow.sh", "#!/bin/sh\necho $$ >> pids\nexec sleep 30\n");
         fs::permissions(dir / "slow.sh", fs::perms::owner_all);
       },
       "velkit heavy -j 2 --shards 2 --velkor ./slow.sh t.txt h.vkr & "
       "for i in $(seq 200); do [ \"$(cat pids 2>/dev/null | wc -l)\" -lt 2 ] || break; "
       "sleep 0.05; done; "
       "kill -9 $!; "
       "alive() { for p in $(cat pids); do [ -e /proc/$p ] && ! grep -q 'State:.*Z' "
       "/proc/$p/status && return 0; done; return 1; }; "
       "for i in $(seq 100); do alive || break; sleep 0.05; done; "
       "alive && echo a shard lives on || echo every shard ended",
       0, "every shard ended"},

      // 11: a name that more than one column holds.
      {11, "the activity column repeated",
       [](const fs::path& dir) {
         std::string text = kTable;
         text.replace(text.find(",c\n"), 3, ",y\n");
         write(dir, "t.csv", text);
       },
       kImport, 1, "--activity y: 2 columns have that name (columns 2 and 5)",
       [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "o.txt")); }},
      {11, "a dropped column repeated",
       [](const fs::path& dir) {
         std::string text = kTable;
         text.replace(0, text.find('\n'), "name,y,a,b,a");
         write(dir, "t.csv", text);
       },
       kImport + " --drop a", 1, "--drop a: 2 columns have that name (columns 3 and 5)"},
      {11, "the id column repeated",
       [](const fs::path& dir) {
         std::string text = kTable;
         text.replace(0, text.find('\n'), "name,y,a,b,name");
         write(dir, "t.csv", text);
       },
       kImport + " --id name", 1, "--id name: 2 columns have that name (columns 1 and 5)"},
  };
}

TEST(HostileInput, EveryCaseIsRefusedOrMendedAndLosesNoFile) {
  for (const Case& c : cases()) {
    SCOPED_TRACE("item " + std::to_string(c.item) + ": " + c.title);
    const fs::path dir = fresh_folder("hostile");
    c.prepare(dir);
    if (!testing::Test::HasFatalFailure()) {
      const ProgramResult run = run_in(dir, c.command);
      EXPECT_EQ(run.status, c.status) << run.output;
      EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
      if (!c.absent.empty()) {
        EXPECT_EQ(run.output.find(c.absent), std::string::npos) << run.output;
      }
      c.after(dir);
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
}

// 10: two writers of one target each write under a name of their own, and the last rename
// wins with a whole file.
TEST(HostileInput, TwoWritersOfOneFileNeverMixTheirTexts) {
  const fs::path dir = scratch_folder("two_writers");
  const std::string target = in(dir, "report.vkr");
  const std::string first(100000, 'a'), second(100000, 'b');
  velkit::AtomicFile a(target), b(target);
  ASSERT_NE(a.stream(), nullptr);
  ASSERT_NE(b.stream(), nullptr);
  std::fwrite(first.data(), 1, first.size(), a.stream());
  std::fwrite(second.data(), 1, second.size(), b.stream());
  std::string error;
  EXPECT_TRUE(b.commit(error)) << error;
  EXPECT_EQ(read_whole_file(target), second);
  EXPECT_TRUE(a.commit(error)) << error;
  EXPECT_EQ(read_whole_file(target), first);
  std::size_t files = 0;
  for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1u);
  // Many at once, through the command: every result is one whole text.
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i)
    writers.emplace_back([&target, i] {
      std::string failure;
      EXPECT_TRUE(
          velkit::write_whole_file(target, std::string(50000, static_cast<char>('c' + i)), failure))
          << failure;
    });
  for (std::thread& writer : writers) writer.join();
  const std::string last = read_whole_file(target);
  ASSERT_EQ(last.size(), 50000u);
  EXPECT_EQ(last.find_first_not_of(last[0]), std::string::npos);
}

// 14: every numeric option of every subcommand names its bounds as people write them: no bound
// of about 300 digits, for any value out of range.
TEST(HostileInput, EveryNumericOptionShowsAReadableRange) {
  const ProgramResult help = run_command(std::string(VELKIT_BIN) + " --help");
  std::vector<std::string> subcommands;
  std::istringstream lines(help.output.substr(help.output.find("Subcommands:")));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name;
    if (line.rfind("  ", 0) == 0 && words >> name) subcommands.push_back(name);
  }
  ASSERT_GE(subcommands.size(), 5u) << help.output;
  std::size_t checked = 0;
  for (const std::string& subcommand : subcommands) {
    const ProgramResult options =
        run_command(std::string(VELKIT_BIN) + " " + subcommand + " --help");
    std::istringstream option_lines(options.output);
    for (std::string line; std::getline(option_lines, line);) {
      std::istringstream words(line);
      std::string name, type;
      if (!(words >> name >> type) || name.rfind("-", 0) != 0) continue;
      if (type.rfind("INT", 0) != 0 && type.rfind("UINT", 0) != 0 && type.rfind("FLOAT", 0) != 0)
        continue;
      name = name.substr(name.rfind(',') + 1);
      for (const char* value : {"-1", "1e400"}) {
        SCOPED_TRACE(subcommand + " " + name + " " + value);
        const ProgramResult run =
            run_command(std::string(VELKIT_BIN) + " " + subcommand + " " + name + " " + value);
        std::size_t digits = 0, longest = 0;
        for (char c : run.output)
          longest = std::max(longest, digits = std::isdigit(c) ? digits + 1 : 0);
        EXPECT_LT(longest, 25u) << run.output;
      }
      ++checked;
    }
  }
  EXPECT_GE(checked, 10u);
}

// 3: a set of files goes into place together, or none of them does.
TEST(HostileInput, ASetOfFilesGoesIntoPlaceWholeOrNotAtAll) {
  const fs::path dir = scratch_folder("file_set");
  write(dir, "a.txt", "older a\n");
  write(dir, "b.txt", "older b\n");
  std::string failed;
  EXPECT_FALSE(velkit::write_whole_files(
      {{in(dir, "a.txt"), "newer a\n"}, {in(dir, "no-such/b.txt"), "newer b\n"}}, failed));
  EXPECT_NE(failed.find("can not write '" + in(dir, "no-such/b.txt") + "'"), std::string::npos)
      << failed;
  EXPECT_EQ(read_whole_file(in(dir, "a.txt")), "older a\n");
  std::string error;
  EXPECT_TRUE(velkit::write_whole_files(
      {{in(dir, "a.txt"), "newer a\n"}, {in(dir, "b.txt"), "newer b\n"}}, error))
      << error;
  EXPECT_EQ(read_whole_file(in(dir, "a.txt")), "newer a\n");
  EXPECT_EQ(read_whole_file(in(dir, "b.txt")), "newer b\n");
  std::size_t files = 0;
  for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 2u);  // no temporary file is left behind
  // A new output gets the permissions the umask gives, not mkstemp's 0600.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_TRUE(velkit::write_whole_file(in(dir, "c.txt"), "c\n", error)) << error;
  struct stat st {};
  ASSERT_EQ(stat(in(dir, "c.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

}  // namespace
}  // namespace velkit_test
