// Helpers shared by the karvent tests: temporary files, captured output and
// runs of the built program.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace karvent_test {

// Writes `text` byte for byte to a fresh temporary file and returns its path.
inline std::string write_temp(const std::string& text, const std::string& name = "log") {
  static int counter = 0;
  const std::string path = ::testing::TempDir() + "karvent_" + std::to_string(::getpid()) + "_" +
                           std::to_string(counter++) + "_" + name;
  std::ofstream file(path, std::ios::binary);
  file << text;
  return path;
}

inline std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs `body` with a temporary FILE* and returns what it printed there.
inline std::string capture(const std::function<void(std::FILE*)>& body) {
  std::FILE* out = std::tmpfile();
  body(out);
  std::fflush(out);
  std::rewind(out);
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, n);
  std::fclose(out);
  return text;
}

struct Result {
  std::string out;
  int status = -1;
};

inline std::string quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Runs the built karvent with `args` (in `directory` when one is given);
// stdout and the exit status are returned.
inline Result run_karvent(const std::vector<std::string>& args, const std::string& directory = "") {
  std::string command;
  if (!directory.empty()) command = "cd " + quote(directory) + " && ";
  command += quote(KARVENT_BINARY);
  for (const std::string& arg : args) {
    command += ' ';
    command += quote(arg);
  }
  command += " </dev/null 2>/dev/null";
  Result result;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline std::string shared_log(const std::string& relative) {
  return std::string(QSAR_SHARED_DATA) + "/gaussian/all/" + relative;
}

inline bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

}  // namespace karvent_test

#define SKIP_WITHOUT(path)                                                                 \
  do {                                                                                     \
    if (!karvent_test::file_exists(path)) GTEST_SKIP() << "shared log absent: " << (path); \
  } while (0)
