// How velkit heavy starts a part, seen from inside the part (a stand-in for velkor, a shell
// script): the descriptors it holds, its signal mask and ignored signals, its environment, and
// that it ends with velkit even when velkit is killed outright.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace velkit_test {
namespace {

// Writes what the script was given into $PROBE_DIR/seen_NAME, NAME the last part of its third
// argument (velkor's report): a line "fd N TARGET" for each descriptor the shell holds (listed
// from a subshell, which alone opens the file the lines go to), the signal lines of its status
// (read by the shell itself: a program it starts could read them while the shell blocks every
// signal to start another) and the variables VELKOR_* and PROBE_MARK. Then ends with status 3.
const char* const kProbe =
    "#!/bin/sh\n"
    "seen=\"$PROBE_DIR/seen_${3##*/}\"\n"
    ": >\"$seen\"\n"
    "(find /proc/$$/fd -mindepth 1 -printf 'fd %f %l\\n') >>\"$seen\"\n"
    "while read -r key value; do\n"
    "  case $key in SigBlk:|SigIgn:) printf '%s\\t%s\\n' \"$key\" \"$value\";; esac\n"
    "done </proc/$$/status >>\"$seen\"\n"
    "env | grep -E '^(VELKOR_|PROBE_MARK=)' | sort >>\"$seen\"\n"
    "exit 3\n";

// The lines of a file that begin with `prefix`, keyed by their second word.
std::map<std::string, std::string> lines_by_key(const std::string& text,
                                                const std::string& prefix) {
  std::map<std::string, std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = text.substr(at, end - at);
    if (line.rfind(prefix, 0) != 0) continue;
    const std::size_t space = line.find(' ', prefix.size());
    lines[line.substr(prefix.size(), space - prefix.size())] =
        space == std::string::npos ? "" : line.substr(space + 1);
  }
  return lines;
}

std::string line_starting(const std::string& text, const std::string& prefix) {
  const std::size_t at = text.find("\n" + prefix);
  if (at == std::string::npos)
    return text.rfind(prefix, 0) == 0 ? text.substr(0, text.find('\n')) : "";
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(PartStart, APartHoldsItsOwnDescriptorsSignalsAndEnvironment) {
  const std::string folder = scratch_folder("part_start");
  write_whole_file(folder + "/probe.sh", kProbe);
  write_whole_file(folder + "/data.txt",
                   "4\n2h\n0.8\n1\n0\n0.8\n1\nX\ta\tb\n1\t2\n2\t1\n3\t5\n4\t4\nY\n1\n2\n3\n4\n");
  ASSERT_EQ(run_command("chmod +x " + shell_quoted(folder + "/probe.sh")).status, 0);
  const std::string in_folder =
      "cd " + shell_quoted(folder) + " && PROBE_DIR=" + shell_quoted(folder) + " PROBE_MARK=kept ";
  // The script run directly by the same shell: what any program started there holds.
  run_command(in_folder + "./probe.sh -f data.txt direct");
  const std::string direct = read_whole_file(folder + "/seen_direct");
  ASSERT_NE(direct.find("fd 0 /dev/null\n"), std::string::npos) << direct;
  // velkit's own settings for a part replace those in its environment.
  const ProgramResult run =
      run_command(in_folder + "VELKOR_RANGE=0-1 VELKOR_PROGRESS_FD=7 VELKOR_CONTROL_FD=8 " +
                  shell_quoted(VELKIT_BIN) + " heavy -j 1 --velkor ./probe.sh data.txt out.vkr");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("shard 1/1 ended with status 3"), std::string::npos) << run.output;
  const std::string part = read_whole_file(folder + "/seen_shard1.vkr");
  ASSERT_FALSE(part.empty());

  std::map<std::string, std::string> fds = lines_by_key(part, "fd ");
  EXPECT_EQ(fds["0"], "/dev/null");
  EXPECT_TRUE(fds["1"].ends_with("/shard1.out")) << fds["1"];
  EXPECT_TRUE(fds["2"].ends_with("/shard1.err")) << fds["2"];
  EXPECT_TRUE(fds["3"].starts_with("pipe:")) << fds["3"];
  EXPECT_TRUE(fds["4"].starts_with("pipe:")) << fds["4"];
  EXPECT_NE(fds["3"], fds["4"]);
  // Beyond 0 ... 4, only what the script holds when started directly (descriptors handed down
  // to velkit, the shell's own): none of velkit's files or pipes.
  std::map<std::string, std::string> others = lines_by_key(direct, "fd ");
  for (const char* low : {"0", "1", "2", "3", "4"}) {
    fds.erase(low);
    others.erase(low);
  }
  EXPECT_EQ(fds, others) << part << "\ndirectly:\n" << direct;

  // Nothing blocked; ignored what was ignored, but SIGPIPE (which velkit ignores for itself).
  EXPECT_EQ(line_starting(part, "SigBlk:"), "SigBlk:\t0000000000000000") << part;
  const unsigned long long ignored_direct =
      std::strtoull(line_starting(direct, "SigIgn:").substr(7).c_str(), nullptr, 16);
  const unsigned long long ignored_part =
      std::strtoull(line_starting(part, "SigIgn:").substr(7).c_str(), nullptr, 16);
  EXPECT_EQ(ignored_part, ignored_direct & ~(1ULL << (SIGPIPE - 1))) << part;

  EXPECT_NE(part.find("\nPROBE_MARK=kept\n"), std::string::npos) << part;
  EXPECT_NE(part.find("\nVELKOR_SHARD=1/1\n"), std::string::npos) << part;
  EXPECT_NE(part.find("\nVELKOR_PROGRESS_FD=3\n"), std::string::npos) << part;
  EXPECT_NE(part.find("\nVELKOR_CONTROL_FD=4\n"), std::string::npos) << part;
  EXPECT_EQ(part.find("VELKOR_RANGE"), std::string::npos) << part;
  EXPECT_EQ(occurrences(part, "VELKOR_"), 3u) << part;
}

// True once the process is gone or a zombie (ended, not yet reaped by its new parent).
bool ended(pid_t pid) {
  const std::string stat = read_whole_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t paren = stat.rfind(')');
  return paren == std::string::npos || stat.compare(paren + 1, 3, " Z ") == 0;
}

TEST(PartStart, PartsEndWithVelkitEvenWhenItIsKilled) {
  const std::string folder = scratch_folder("part_orphans");
  // A stand-in for velkor that says its pid and then waits, as a long search would.
  write_whole_file(folder + "/waits.sh",
                   "#!/bin/sh\necho $$ >\"$PROBE_DIR/pid_${3##*/}.tmp\"\n"
                   "mv \"$PROBE_DIR/pid_${3##*/}.tmp\" \"$PROBE_DIR/pid_${3##*/}\"\n"
                   "exec sleep 60\n");
  write_whole_file(folder + "/data.txt",
                   "4\n2h\n0.8\n1\n0\n0.8\n1\nX\ta\tb\n1\t2\n2\t1\n3\t5\n4\t4\nY\n1\n2\n3\n4\n");
  ASSERT_EQ(run_command("chmod +x " + shell_quoted(folder + "/waits.sh")).status, 0);
  const pid_t velkit = fork();
  ASSERT_GE(velkit, 0);
  if (velkit == 0) {
    if (chdir(folder.c_str()) != 0 || setenv("PROBE_DIR", folder.c_str(), 1) != 0) _exit(99);
    execl(VELKIT_BIN, VELKIT_BIN, "heavy", "-j", "2", "-s", "2", "--velkor", "./waits.sh",
          "data.txt", "out.vkr", static_cast<char*>(nullptr));
    _exit(98);
  }
  std::vector<pid_t> parts;
  for (int wait = 0; wait < 500 && parts.size() < 2; ++wait) {
    parts.clear();
    for (const char* name : {"/pid_shard1.vkr", "/pid_shard2.vkr"}) {
      const std::string text = read_whole_file(folder + name);
      if (!text.empty()) parts.push_back(static_cast<pid_t>(std::stol(text)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(velkit, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(velkit, &status, 0), velkit);
  ASSERT_EQ(parts.size(), 2u) << "the parts did not start";
  for (const pid_t part : parts) {
    SCOPED_TRACE(part);
    bool gone = false;
    for (int wait = 0; wait < 500 && !gone; ++wait) {
      gone = ended(part);
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "a part outlived velkit";
    if (!gone) kill(part, SIGKILL);
  }
}

}  // namespace
}  // namespace velkit_test
