// Shared pieces of the strategy tests: a reader for the data section layout ("X" and the
// names, rows of values, "Y", activities), output capture with standard input on /dev/null
// (so a better model without a constant never waits for a key), a child-process run with
// scripted standard input, batch runs of the built program, and a parser that splits the
// output into report blocks.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "names.h"
#include "run_program.h"
#include "run_state.h"
#include "test_support.h"

namespace strategy_test {

using velkor_test::StdinFromNull;

struct DataSet {
  velkor::NameList names;
  std::vector<double> x;  // m x n, row-major
  std::vector<double> y;
  int m = 0;
  int n = 0;
};

inline std::string fixture(const std::string& name) {
  return std::string(VELKOR_FIXTURES) + "/strategies/" + name;
}

inline std::string without_cr(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Reads a data section; false (with a test failure naming the line) when it is malformed.
inline bool load_data_set(const std::string& path, DataSet& d) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return false;
  std::istringstream head(without_cr(line));
  std::string word;
  if (!(head >> word) || word != "X") {
    ADD_FAILURE() << path << ": no X marker";
    return false;
  }
  while (head >> word) {
    velkor::append_name(d.names, word);
    ++d.n;
  }
  int line_no = 1;
  while (std::getline(in, line)) {
    ++line_no;
    line = without_cr(line);
    if (line == "Y") break;
    std::istringstream row(line);
    for (int j = 0; j < d.n; ++j) {
      double value = 0.0;
      if (!(row >> value)) {
        ADD_FAILURE() << path << ": line " << line_no << " has fewer than " << d.n << " values";
        return false;
      }
      d.x.push_back(value);
    }
    ++d.m;
  }
  double activity = 0.0;
  while (in >> activity) d.y.push_back(activity);
  if (static_cast<int>(d.y.size()) != d.m) {
    ADD_FAILURE() << path << ": " << d.y.size() << " activities for " << d.m << " rows";
    return false;
  }
  return true;
}


// Runs body in batch mode and returns what it printed.
inline std::string captured(const std::function<void()>& body) {
  StdinFromNull quiet;
  velkor::dofile = true;
  testing::internal::CaptureStdout();
  body();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

struct ChildRun {
  std::string out;
  int status = -1;  // exit status of the child
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs body in a child process whose standard input reads `input` and whose standard output
// goes to a file; the child exits with body's result. The console of the test process is
// never touched.
inline ChildRun run_with_input(const std::string& input, const std::function<int()>& body) {
  static int serial = 0;
  const std::string base = testing::TempDir() + "velkor_strategy_" + std::to_string(getpid()) +
                           "_" + std::to_string(++serial);
  const std::string in_path = base + ".in";
  const std::string out_path = base + ".out";
  {
    std::ofstream in(in_path, std::ios::binary);
    in << input;
  }
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    const int in_fd = open(in_path.c_str(), O_RDONLY);
    const int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in_fd < 0 || out_fd < 0) _exit(100);
    dup2(in_fd, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    std::clearerr(stdin);
    velkor::dofile = true;
    const int result = body();
    std::fflush(stdout);
    _exit(result);
  }
  ChildRun run;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  run.out = slurp(out_path);
  std::remove(in_path.c_str());
  std::remove(out_path.c_str());
  return run;
}

// ---------------------------------------------------------------------------------------------
// Report blocks

struct Block {
  std::string text;                // from the title to the next title (or the end)
  double r2 = NAN;                 // "r-squared: "
  int k = -1;                      // "k = "
  std::vector<std::string> names;  // the descriptor rows, in order
};

inline double number_after(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return NAN;
  return std::strtod(text.c_str() + at + label.size(), nullptr);
}

// The k rows below "Constante"; a name fills the first 20 columns.
inline std::vector<std::string> row_names(const std::string& text, int k) {
  std::vector<std::string> names;
  std::istringstream lines(text);
  std::string line;
  bool in_rows = false;
  while (static_cast<int>(names.size()) < k && std::getline(lines, line)) {
    if (line.rfind("Constante", 0) == 0) {
      in_rows = true;
      continue;
    }
    if (!in_rows) continue;
    std::string name = line.substr(0, 20);
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  return names;
}

inline std::vector<Block> split_blocks(const std::string& out, const std::string& title) {
  std::vector<Block> blocks;
  std::size_t at = out.find(title);
  while (at != std::string::npos) {
    const std::size_t next = out.find(title, at + title.size());
    Block b;
    b.text = out.substr(at, next == std::string::npos ? std::string::npos : next - at);
    b.r2 = number_after(b.text, "r-squared: ");
    b.k = static_cast<int>(number_after(b.text, "k = "));
    b.names = row_names(b.text, b.k);
    blocks.push_back(b);
    at = next;
  }
  return blocks;
}

inline std::string joined(const std::vector<std::string>& words) {
  std::string all;
  for (const std::string& w : words) all += (all.empty() ? "" : " ") + w;
  return all;
}

inline std::vector<std::string> name_sequence(const std::vector<Block>& blocks) {
  std::vector<std::string> seq;
  for (const Block& b : blocks) seq.push_back(joined(b.names));
  return seq;
}

inline int count_of(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size())) {
    ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------------------------
// Comparison with a reference report: the same lines with the same layout, numbers equal to
// the printed precision (one unit of the last printed decimal for rounding at the boundary).

inline bool is_number(const std::string& token, double& value) {
  if (token.empty()) return false;
  char* end = nullptr;
  value = std::strtod(token.c_str(), &end);
  return end == token.c_str() + token.size();
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Splits a line into maximal runs of non-blank characters and of blanks (tabs, spaces), so
// that the layout is compared exactly and the numbers one by one.
inline std::vector<std::string> pieces(const std::string& line) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < line.size();) {
    const bool blank = line[i] == ' ' || line[i] == '\t';
    std::size_t j = i;
    while (j < line.size() && ((line[j] == ' ' || line[j] == '\t') == blank)) ++j;
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

inline void expect_same_report(const std::string& actual, const std::string& expected) {
  const std::vector<std::string> a = lines_of(actual);
  const std::vector<std::string> e = lines_of(expected);
  ASSERT_EQ(a.size(), e.size()) << actual;
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + e[i]);
    const std::vector<std::string> pa = pieces(a[i]);
    const std::vector<std::string> pe = pieces(e[i]);
    ASSERT_EQ(pa.size(), pe.size()) << a[i];
    for (std::size_t j = 0; j < pa.size(); ++j) {
      double va = 0.0;
      double ve = 0.0;
      if (is_number(pe[j], ve) && is_number(pa[j], va) && pe[j].find('.') != std::string::npos) {
        EXPECT_NEAR(va, ve, 1.000001e-6) << a[i];
      } else {
        EXPECT_EQ(pa[j], pe[j]);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Batch runs of the built program

struct BatchRun {
  int status = -1;
  std::string report;  // the report file
};

// Runs "velkor -f" on a fixture behind a parameter block (letter, model size, max; removal
// off, min 0.8, start 1), with `input` on standard input (nullptr: /dev/null).
inline BatchRun batch_run(const std::string& fixture_name, char letter, int use, const char* max,
                          const char* input) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string dir = velkor_test::scratch_dir(std::string("strategy_") +
                                                   test->test_suite_name() + "_" + test->name());
  DataSet d;
  BatchRun run;
  if (!load_data_set(fixture(fixture_name), d)) return run;
  std::string block = std::to_string(d.m) + "\n" + std::to_string(d.n) + letter + "\n" + max +
                      "\n" + std::to_string(use) + "\n0\n0.8\n1\n";
  velkor_test::write_file(dir + "/set.txt", block + slurp(fixture(fixture_name)));
  run.status = velkor_test::run_velkor(dir, {"-f", "set.txt", "set.vkr"}, input).status;
  run.report = slurp(dir + "/set.vkr");
  return run;
}

inline bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace strategy_test
