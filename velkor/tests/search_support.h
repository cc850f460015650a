// Helpers for the tests of the combinatorial searches: small data sets, captured reports read
// back into blocks, scripted standard input, and an independent least-squares r2 in long double
// (modified Gram-Schmidt on centred columns) for brute-force checks.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "names.h"

namespace velkor_test {

struct DataSet {
  int m = 0;
  int n = 0;
  std::vector<double> x;  // m x n, row-major
  std::vector<double> y;
  velkor::NameList names;
  std::vector<std::string> name_list;
};

inline void name_columns(DataSet& d) {
  d.names.clear();
  d.name_list.clear();
  for (int j = 0; j < d.n; ++j) {
    d.name_list.push_back("D" + std::to_string(j + 1));
    velkor::append_name(d.names, d.name_list.back());
  }
}

// Test-side generator (a plain LCG), independent of the program's.
struct TestRandom {
  unsigned long long state;
  double uniform() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  }
};

// m compounds, n descriptors with some shared factors (correlated as real tables are), and an
// activity that depends on a few of them plus noise. Values are rounded to three decimals.
inline DataSet make_data(int m, int n, unsigned long long seed) {
  DataSet d;
  d.m = m;
  d.n = n;
  TestRandom rnd{seed};
  std::vector<double> factor(static_cast<std::size_t>(m) * 3);
  for (double& f : factor) f = rnd.uniform() - 0.5;
  d.x.resize(static_cast<std::size_t>(m) * n);
  std::vector<double> weight(static_cast<std::size_t>(n) * 3);
  for (double& w : weight) w = 2.0 * rnd.uniform() - 1.0;
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      double v = rnd.uniform() - 0.5;
      for (int f = 0; f < 3; ++f) v += weight[j * 3 + f] * factor[i * 3 + f];
      d.x[i * n + j] = std::round(1000.0 * (v + 0.1 * j)) / 1000.0;
    }
  }
  d.y.resize(static_cast<std::size_t>(m));
  for (int i = 0; i < m; ++i) {
    double v = 0.3 * (rnd.uniform() - 0.5);
    for (int j = 0; j < n && j < 4; ++j) v += (j + 1) * 0.5 * d.x[i * n + (j * 7) % n];
    d.y[i] = std::round(1000.0 * v) / 1000.0;
  }
  name_columns(d);
  return d;
}

// From a column-major list of columns.
inline DataSet from_columns(const std::vector<std::vector<double>>& columns,
                            const std::vector<double>& y) {
  DataSet d;
  d.n = static_cast<int>(columns.size());
  d.m = static_cast<int>(y.size());
  d.y = y;
  d.x.resize(static_cast<std::size_t>(d.m) * d.n);
  for (int j = 0; j < d.n; ++j) {
    for (int i = 0; i < d.m; ++i) d.x[i * d.n + j] = columns[j][i];
  }
  name_columns(d);
  return d;
}

// One model report block as printed: its r2, highest inter-pairwise r, the descriptor names in
// order, their Student t values and the counter line that follows, if any.
struct Block {
  double r2 = 0.0;
  double r_max = -1.0;
  std::vector<std::string> names;
  std::vector<double> t;
  std::vector<int> fields;  // numeric fields of each descriptor row
  long counter = -1;
};

inline std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  std::size_t b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

inline std::vector<Block> parse_blocks(const std::string& out) {
  std::vector<Block> blocks;
  std::istringstream in(out);
  std::string line;
  bool rows = false;
  while (std::getline(in, line)) {
    std::size_t at = line.find("r-squared: ");
    if (line.rfind("Multiple r: ", 0) == 0 && at != std::string::npos) {
      blocks.emplace_back();
      blocks.back().r2 = std::strtod(line.c_str() + at + 11, nullptr);
      rows = false;
      continue;
    }
    if (blocks.empty()) continue;
    Block& b = blocks.back();
    if (line.rfind("Highest inter-pairwise r: ", 0) == 0) {
      b.r_max = std::strtod(line.c_str() + 26, nullptr);
    } else if (line.rfind("Constante ", 0) == 0) {
      rows = true;
    } else if (line.rfind("Counter: ", 0) == 0) {
      b.counter = std::strtol(line.c_str() + 9, nullptr, 10);
      rows = false;
    } else if (rows && line.empty()) {
      rows = false;
    } else if (rows && line.size() > 20) {
      b.names.push_back(trim(line.substr(0, 20)));
      std::istringstream fields(line.substr(line.find('\t') + 1));
      std::vector<double> values;
      std::string token;
      while (fields >> token) values.push_back(std::strtod(token.c_str(), nullptr));
      b.fields.push_back(static_cast<int>(values.size()));
      b.t.push_back(values.size() >= 3 ? values[2] : NAN);
    }
  }
  return blocks;
}

inline std::string joined(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : ",") + n;
  return s;
}

inline int count_of(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Standard input taken from `script` for the lifetime of the object. Scripts end with a line
// end and are never read to their end: the console's reader keeps an end of input for good.
// The console's reader lives as long as the test program, so the script is led by a marker
// line that is read away first, together with anything an earlier test left unread.
class ScriptedStdin {
 public:
  explicit ScriptedStdin(const std::string& script) : saved_(dup(STDIN_FILENO)) {
    path_ = testing::TempDir() + "velkor_s2_stdin_" + std::to_string(getpid());
    std::ofstream(path_, std::ios::binary) << "#\n" << script;
    const int fd = open(path_.c_str(), O_RDONLY);
    dup2(fd, STDIN_FILENO);
    close(fd);
    EXPECT_FALSE(velkor::input_ended()) << "an earlier test read standard input to its end";
    for (int before = 0, c = velkor::read_char(); c != EOF; before = c, c = velkor::read_char()) {
      if (before == '#' && c == '\n') break;
    }
  }
  ~ScriptedStdin() {
    // Drops what is left of the line last read, so that the next script starts clean.
    velkor::discard_pending_input();
    dup2(saved_, STDIN_FILENO);
    close(saved_);
    std::remove(path_.c_str());
  }
  ScriptedStdin(const ScriptedStdin&) = delete;
  ScriptedStdin& operator=(const ScriptedStdin&) = delete;

 private:
  int saved_;
  std::string path_;
};

// Independent r2 of y on the given 0-based columns with a constant, by modified Gram-Schmidt
// on centred columns in long double. NaN when the columns are (numerically) dependent.
inline long double independent_r2(const DataSet& d, const std::vector<int>& cols) {
  const int m = d.m;
  std::vector<std::vector<long double>> q;
  for (int c : cols) {
    std::vector<long double> v(m);
    long double mean = 0;
    for (int i = 0; i < m; ++i) mean += d.x[i * d.n + c];
    mean /= m;
    long double norm0 = 0;
    for (int i = 0; i < m; ++i) {
      v[i] = d.x[i * d.n + c] - mean;
      norm0 += v[i] * v[i];
    }
    for (const auto& b : q) {
      long double dot = 0;
      for (int i = 0; i < m; ++i) dot += b[i] * v[i];
      for (int i = 0; i < m; ++i) v[i] -= dot * b[i];
    }
    long double norm = 0;
    for (int i = 0; i < m; ++i) norm += v[i] * v[i];
    if (!(norm > 1e-20L * norm0)) return NAN;
    norm = std::sqrt(norm);
    for (int i = 0; i < m; ++i) v[i] /= norm;
    q.push_back(v);
  }
  long double mean = 0;
  for (int i = 0; i < m; ++i) mean += d.y[i];
  mean /= m;
  std::vector<long double> r(m);
  long double tss = 0;
  for (int i = 0; i < m; ++i) {
    r[i] = d.y[i] - mean;
    tss += r[i] * r[i];
  }
  long double explained = 0;
  for (const auto& b : q) {
    long double dot = 0;
    for (int i = 0; i < m; ++i) dot += b[i] * r[i];
    explained += dot * dot;
  }
  return explained / tss;
}

// Independent highest |Pearson r| among the given 0-based columns, in long double (0 for one).
inline long double independent_rmax(const DataSet& d, const std::vector<int>& cols) {
  long double best = 0;
  for (std::size_t a = 0; a < cols.size(); ++a) {
    for (std::size_t b = a + 1; b < cols.size(); ++b) {
      long double ma = 0, mb = 0;
      for (int i = 0; i < d.m; ++i) {
        ma += d.x[i * d.n + cols[a]];
        mb += d.x[i * d.n + cols[b]];
      }
      ma /= d.m;
      mb /= d.m;
      long double sab = 0, saa = 0, sbb = 0;
      for (int i = 0; i < d.m; ++i) {
        long double da = d.x[i * d.n + cols[a]] - ma, db = d.x[i * d.n + cols[b]] - mb;
        sab += da * db;
        saa += da * da;
        sbb += db * db;
      }
      long double r = std::fabs(sab / std::sqrt(saa * sbb));
      if (r > best) best = r;
    }
  }
  return best;
}

// A data section ("X", n names, m rows of n values, "Y", m values) with known counts; the shared
// real data is read with it where it lies.
inline bool load_shared(const std::string& path, int m, int n, DataSet& d) {
  std::ifstream in(path);
  if (!in) return false;
  std::string word;
  in >> word;  // "X"
  d = DataSet{};
  d.m = m;
  d.n = n;
  for (int j = 0; j < n && in >> word; ++j) {
    d.name_list.push_back(word);
    velkor::append_name(d.names, word);
  }
  d.x.resize(static_cast<std::size_t>(m) * n);
  for (double& v : d.x) in >> v;
  in >> word;  // "Y"
  d.y.resize(static_cast<std::size_t>(m));
  for (double& v : d.y) in >> v;
  return static_cast<int>(d.name_list.size()) == n && static_cast<bool>(in);
}

}  // namespace velkor_test
