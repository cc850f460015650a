// Runs a dialogue stage in a child process whose standard input is a scripted text and whose
// standard output goes to a file, so the console questions can be answered in a unit test
// without touching the test process's own console.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace velkor_test {

struct DialogueRun {
  std::string out;    // everything the stage printed
  std::string state;  // what the body returned, computed in the child after the stage
  int status = -1;    // exit status of the child; 0 when the body ran to its end
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// body() runs in the child with stdin reading `input`; it returns a text describing the state
// left behind (counts, names, values) for the parent to check.
template <class Body>
DialogueRun run_dialogue(const std::string& input, Body body) {
  static int serial = 0;
  std::string base = testing::TempDir() + "velkor_cond_" + std::to_string(getpid()) + "_" +
                     std::to_string(++serial);
  std::string in_path = base + ".in";
  std::string out_path = base + ".out";
  std::string state_path = base + ".state";
  {
    std::ofstream in(in_path, std::ios::binary);
    in << input;
  }
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    int in_fd = open(in_path.c_str(), O_RDONLY);
    int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in_fd < 0 || out_fd < 0) _exit(3);
    dup2(in_fd, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    std::clearerr(stdin);
    std::string state = body();
    std::fflush(stdout);
    std::ofstream state_file(state_path, std::ios::binary);
    state_file << state;
    state_file.close();
    _exit(0);
  }
  DialogueRun run;
  int raw = 0;
  if (child > 0 && waitpid(child, &raw, 0) == child && WIFEXITED(raw)) {
    run.status = WEXITSTATUS(raw);
  }
  run.out = slurp(out_path);
  run.state = slurp(state_path);
  std::remove(in_path.c_str());
  std::remove(out_path.c_str());
  std::remove(state_path.c_str());
  return run;
}

}  // namespace velkor_test
