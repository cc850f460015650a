// velkit heavy end to end: the shards on this machine, also more of them than run at once, give
// the report of one velkor run; a failing shard or an interruption fails the run and leaves no
// shard files behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace velkit_test {
namespace {

const std::string kAquatictox = std::string(QSAR_SHARED_DATA) + "/qsar/aquatictox/aquatictox.txt";

std::string aquatictox_heavy(int k) {
  return "322\n220h\n0.8\n" + std::to_string(k) + "\n0\n0.8\n1\n" + read_whole_file(kAquatictox);
}

// Entries of the folder whose names begin with `prefix`.
int entries_starting(const std::string& folder, const std::string& prefix) {
  const ProgramResult list = run_command("ls -a " + shell_quoted(folder));
  int count = 0;
  std::size_t at = 0;
  for (std::size_t end; (end = list.output.find('\n', at)) != std::string::npos; at = end + 1) {
    if (list.output.compare(at, prefix.size(), prefix) == 0) ++count;
  }
  return count;
}

TEST(HeavyCommand, ShardsOnTheCoresGiveTheReportOfOneRun) {
  if (!file_exists(kAquatictox)) GTEST_SKIP() << "shared data absent: " << kAquatictox;
  const std::string folder = scratch_folder("heavy_cores");
  write_whole_file(folder + "/aquatictox.txt", aquatictox_heavy(2));
  const std::string in_folder = "cd " + shell_quoted(folder) + " && ";
  ASSERT_EQ(run_command(in_folder + shell_quoted(VELKOR_BIN) + " -f aquatictox.txt one.vkr").status,
            0);
  // C(220, 2) = 24,090 combinations: shards of a few hundred, started in turn as others end.
  for (const char* jobs :
       {"--jobs 1", "--jobs 5", "-j 64", "", "-j 2 --shards 9", "-j 3 -s 100", "-j 16 -s 7"}) {
    SCOPED_TRACE(jobs);
    const ProgramResult run = run_command(in_folder + shell_quoted(VELKIT_BIN) + " heavy " + jobs +
                                          " aquatictox.txt sharded.vkr");
    ASSERT_EQ(run.status, 0) << run.output;
    // Not on a terminal: no progress line, nothing at all.
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(read_whole_file(folder + "/sharded.vkr"), read_whole_file(folder + "/one.vkr"));
    EXPECT_EQ(entries_starting(folder, "sharded.vkr.shards-"), 0);
  }
  // Without a report name the report is named as velkor names it.
  ASSERT_EQ(run_command(in_folder + shell_quoted(VELKIT_BIN) + " heavy -j 3 aquatictox.txt").status,
            0);
  EXPECT_EQ(read_whole_file(folder + "/aquatictox.vkr"), read_whole_file(folder + "/one.vkr"));
}

TEST(HeavyCommand, NoMoreShardsThanCombinations) {
  const std::string folder = scratch_folder("heavy_few");
  // Four descriptors taken two at a time: six combinations, so six shards however many are
  // asked for (hand-made values, none of them collinear).
  write_whole_file(folder + "/data.txt",
                   "6\n4h\n0.99\n2\n0\n0.8\n1\nX\ta\tb\tc\td\n"
                   "1\t2\t5\t1\n2\t1\t3\t4\n3\t5\t1\t2\n4\t4\t6\t6\n5\t7\t2\t3\n"
                   "6\t3\t4\t5\nY\n1.5\n2.0\n3.5\n3.0\n5.5\n4.0\n");
  const std::string in_folder = "cd " + shell_quoted(folder) + " && ";
  ASSERT_EQ(run_command(in_folder + shell_quoted(VELKOR_BIN) + " -f data.txt one.vkr").status, 0);
  for (const char* shards : {"-j 2 -s 50 --keep-shards", "-j 40 --keep-shards"}) {
    SCOPED_TRACE(shards);
    const ProgramResult run = run_command(in_folder + shell_quoted(VELKIT_BIN) + " heavy " +
                                          shards + " data.txt sharded.vkr");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(read_whole_file(folder + "/sharded.vkr"), read_whole_file(folder + "/one.vkr"));
    const std::size_t quote = run.output.find('\'');
    ASSERT_NE(quote, std::string::npos) << run.output;
    const std::string kept =
        folder + "/" + run.output.substr(quote + 1, run.output.rfind('\'') - quote - 1);
    // Six reports, sidecars, models files, consoles and files of their standard error.
    EXPECT_EQ(entries_starting(kept, "shard"), 30);
    EXPECT_TRUE(file_exists(kept + "/shard6.vkr.shard"));
    EXPECT_TRUE(file_exists(kept + "/shard6.vkr.models"));
    // The merged report's models file is the one the run without shards writes.
    const std::string models = read_whole_file(folder + "/one.vkr.models");
    EXPECT_EQ(models.rfind("velkor-models ", 0), 0u) << models;
    EXPECT_EQ(read_whole_file(folder + "/sharded.vkr.models"), models);
    EXPECT_FALSE(file_exists(kept + "/shard7.vkr"));
    ASSERT_EQ(run_command("rm -r " + shell_quoted(kept)).status, 0);
  }
}

// 200 compounds and 120 descriptors, a heavy search of 4: 8,214,570 combinations. The first 40
// descriptors are noise, the last 80 copies of the activity with a little noise each: their
// combinations all fit about as well, so the screen can rule out few of them and nearly every
// one reaches a fit. They are the last ranks of the search: of four shards the fourth takes
// half a second, ten times as long as the other three together, and many start-ups of a part.
std::string slow_tail_data_set() {
  std::uint64_t state = 2718281828;
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  const int m = 200, n = 120, noise = 40;
  std::vector<double> y(m);
  for (double& v : y) v = next();
  std::string text = "200\n120h\n0.999\n4\n0\n0.8\n1\nX";
  for (int j = 1; j <= n; ++j) text += "\td" + std::to_string(j);
  text += "\n";
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      const double v = j < noise ? next() : y[static_cast<std::size_t>(i)] + 0.05 * next();
      text += (j > 0 ? "\t" : "") + std::to_string(v);
    }
    text += "\n";
  }
  text += "Y\n";
  for (double v : y) text += std::to_string(v) + "\n";
  return text;
}

// Four jobs, four shards, the last one slow: when the first three end, the fourth leaves the
// later part of its range to new parts on the free jobs, and the merge of them all is the
// report of one run, byte for byte.
TEST(HeavyCommand, ASlowLastShardIsSplitAsJobsBecomeFree) {
  const std::string folder = scratch_folder("heavy_slow_tail");
  write_whole_file(folder + "/data.txt", slow_tail_data_set());
  const std::string in_folder = "cd " + shell_quoted(folder) + " && ";
  ASSERT_EQ(run_command(in_folder + shell_quoted(VELKOR_BIN) + " -f data.txt one.vkr").status, 0);
  const ProgramResult run = run_command(in_folder + shell_quoted(VELKIT_BIN) +
                                        " heavy -j 4 -s 4 --keep-shards data.txt four.vkr");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(read_whole_file(folder + "/four.vkr"), read_whole_file(folder + "/one.vkr"));
  const std::size_t quote = run.output.find('\'');
  ASSERT_NE(quote, std::string::npos) << run.output;
  const std::string kept =
      folder + "/" + run.output.substr(quote + 1, run.output.rfind('\'') - quote - 1);
  // Shard 4/4 (ranks 6,160,928 to the end) stopped early; new parts took the ranks it left.
  const std::string fourth = read_whole_file(kept + "/shard4.vkr.shard");
  EXPECT_NE(fourth.find("shard 4/4\n"), std::string::npos) << fourth;
  EXPECT_EQ(fourth.find("range 6160928 8214570\n"), std::string::npos) << fourth;
  EXPECT_NE(fourth.find("range 6160928 "), std::string::npos) << fourth;
  EXPECT_TRUE(file_exists(kept + "/shard5.vkr.shard"));
  EXPECT_NE(read_whole_file(kept + "/shard5.vkr.shard").find("shard range\n"), std::string::npos);
  ASSERT_EQ(run_command("rm -r " + shell_quoted(kept)).status, 0);
}

TEST(HeavyCommand, AFailingShardFailsTheRunWithItsMessage) {
  const std::string folder = scratch_folder("heavy_fails");
  // The forward selection can not be split: the run says so once and starts no shard.
  write_whole_file(folder + "/forward.txt",
                   "4\n2f\n0.8\n1\n0\n0.8\n1\nX\ta\tb\n1\t2\n2\t1\n3\t5\n4\t4\nY\n1\n2\n3\n4\n");
  write_whole_file(folder + "/data.txt",
                   "4\n2h\n0.8\n1\n0\n0.8\n1\nX\ta\tb\n1\t2\n2\t1\n3\t5\n4\t4\nY\n1\n2\n3\n4\n");
  // A velkor that fails: the first shard to end says why, once.
  write_whole_file(folder + "/failing.sh", "#!/bin/sh\necho \"this velkor fails\"\nexit 3\n");
  const std::string in_folder = "cd " + shell_quoted(folder) + " && " + shell_quoted(VELKIT_BIN);
  ASSERT_EQ(run_command("chmod +x " + shell_quoted(folder + "/failing.sh")).status, 0);
  const ProgramResult forward = run_command(in_folder + " heavy -j 3 forward.txt out.vkr");
  EXPECT_EQ(forward.status, 1);
  EXPECT_EQ(occurrences(forward.output, "asks for the algorithm 'f'"), 1u) << forward.output;
  EXPECT_EQ(entries_starting(folder, "out.vkr"), 0);
  for (const char* jobs : {"-j 3", "-j 1 -s 2"}) {
    SCOPED_TRACE(jobs);
    const ProgramResult run =
        run_command(in_folder + " heavy " + jobs + " --velkor ./failing.sh data.txt out.vkr");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(occurrences(run.output, "ended with status 3: this velkor fails"), 1u) << run.output;
    EXPECT_FALSE(file_exists(folder + "/out.vkr"));
    EXPECT_EQ(entries_starting(folder, "out.vkr.shards-"), 0);
  }
  // A message before the report opens comes from the shard's console.
  const ProgramResult missing = run_command(in_folder + " heavy -j 2 --velkor " +
                                            shell_quoted(VELKOR_BIN) + " data.txt data.txt");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("is the data set file 'data.txt'"), std::string::npos);
  const ProgramResult no_program = run_command(in_folder + " heavy --velkor ./no-such data.txt");
  EXPECT_EQ(no_program.status, 1);
  EXPECT_NE(no_program.output.find("can not start './no-such'"), std::string::npos)
      << no_program.output;
  EXPECT_EQ(run_command(in_folder + " heavy -j 0 data.txt").status, 2);
  EXPECT_EQ(run_command(in_folder + " heavy -s 0 data.txt").status, 2);
}

// When every part fails alike (a data set velkor refuses), the first part is told, though a
// later one failed first: the parts before a failed one are waited for until they end or begin
// their search.
TEST(HeavyCommand, PartsThatFailAlikeAreToldByTheFirst) {
  const std::string folder = scratch_folder("heavy_fail_alike");
  write_whole_file(folder + "/data.txt",
                   "4\n2h\n0.8\n1\n0\n0.8\n1\nX\ta\tb\n1\t2\n2\t1\n3\t5\n4\t4\nY\n1\n2\n3\n4\n");
  // Shard 1 takes longer to fail than the others.
  write_whole_file(folder + "/slow_first.sh",
                   "#!/bin/sh\ncase $VELKOR_SHARD in 1/*) sleep 0.3;; esac\n"
                   "echo \"fails as $VELKOR_SHARD\"\nexit 3\n");
  ASSERT_EQ(run_command("chmod +x " + shell_quoted(folder + "/slow_first.sh")).status, 0);
  const ProgramResult run =
      run_command("cd " + shell_quoted(folder) + " && " + shell_quoted(VELKIT_BIN) +
                  " heavy -j 2 --velkor ./slow_first.sh data.txt out.vkr");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "velkit heavy: shard 1/2 ended with status 3: fails as 1/2.\n");
  EXPECT_EQ(entries_starting(folder, "out.vkr"), 0);
}

TEST(HeavyCommand, InterruptStopsEveryShard) {
  if (!file_exists(kAquatictox)) GTEST_SKIP() << "shared data absent: " << kAquatictox;
  const std::string folder = scratch_folder("heavy_interrupt");
  write_whole_file(folder + "/aquatictox.txt", aquatictox_heavy(6));  // hours of work
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(99);
    execl(VELKIT_BIN, VELKIT_BIN, "heavy", "-j", "3", "-s", "12", "aquatictox.txt", "out.vkr",
          static_cast<char*>(nullptr));
    _exit(98);
  }
  // Wait until the shards have started, then interrupt as Ctrl-C would.
  for (int i = 0; i < 100 && entries_starting(folder, "out.vkr.shards-") == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(child, SIGINT);
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  EXPECT_EQ(entries_starting(folder, "out.vkr.shards-"), 0);
  EXPECT_FALSE(file_exists(folder + "/out.vkr"));
}

}  // namespace
}  // namespace velkit_test
