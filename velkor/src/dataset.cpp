#include "dataset.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <numeric>
#include <string>

#include "checked_file.h"
#include "failure.h"
#include "huge_pages.h"
#include "matrix.h"
#include "shard.h"

namespace velkor {

namespace {

constexpr std::size_t kLongestName = 99;

// The text a refused read stopped at, for the message: up to the next white space.
std::string offending_token(Scanner& in) {
  std::string token;
  int c = in.get();
  while (c != EOF && c != ' ' && c != '\t' && c != '\n' && c != '\r' && token.size() < 20) {
    token.push_back(static_cast<char>(c));
    c = in.get();
  }
  in.unget(c);
  for (auto it = token.rbegin(); it != token.rend(); ++it) in.unget(*it);
  return token;
}

// A NUL byte has no place in a text data set (the names are NUL-terminated inside the
// program); the file is refused at the first one.
bool refuse_nul(const Scanner& in, const char* file_name, std::FILE* out) {
  if (in.nul_line() == 0) return false;
  std::fprintf(out, "Line %li of '%s' holds a NUL byte; a data set file must be plain text.\n",
               in.nul_line(), file_name);
  return true;
}

bool refuse_field(Scanner& in, const char* file_name, std::FILE* out, int field, const char* what) {
  if (refuse_nul(in, file_name, out)) return false;
  if (in.eof()) {
    std::fprintf(out, "The parameter block of '%s' ends before field %i, the %s.\n", file_name,
                 field, what);
    return false;
  }
  std::string token = offending_token(in);
  std::fprintf(
      out, "Can not read the %s (field %i of the parameter block of '%s'): '%s' is not a number.\n",
      what, field, file_name, token.c_str());
  return false;
}

}  // namespace

bool read_parameter_block(Scanner& in, const char* file_name, std::FILE* out, Parameters& params,
                          bool echo) {
  std::optional<int> count = in.read_int();
  if (!count) return refuse_field(in, file_name, out, 1, "number of compounds");
  params.no_compounds = *count;
  if (echo) std::fprintf(out, "%s - File\n", file_name);
  if (echo) std::fprintf(out, "%i - Compounds\n", params.no_compounds);

  count = in.read_int();
  if (!count) return refuse_field(in, file_name, out, 2, "number of descriptors");
  params.no_descriptors = *count;
  if (echo) std::fprintf(out, "%i - Descriptors\n", params.no_descriptors);

  // The letter is the character written directly behind the descriptor count (as in 20f).
  int letter = in.read_char();
  if (letter == EOF) return refuse_field(in, file_name, out, 3, "algorithm letter");
  params.algorithm = static_cast<char>(letter);
  if (echo) std::fprintf(out, "%c - Algorithm\n", params.algorithm);

  std::optional<double> number = in.read_double();
  if (!number)
    return refuse_field(in, file_name, out, 4, "max. correlation coefficient for the model");
  params.max = *number;
  if (echo) std::fprintf(out, "%lf - Max correl. coef for model\n", params.max);

  count = in.read_int();
  if (!count) return refuse_field(in, file_name, out, 5, "number of descriptors for the model");
  params.use = *count;
  if (echo) std::fprintf(out, "%i - Descriptors for model\n", params.use);

  count = in.read_int();
  if (!count) return refuse_field(in, file_name, out, 6, "removing flag");
  params.remove = *count;
  if (echo) std::fprintf(out, "%i - Removing bad descriptors\n", params.remove);

  number = in.read_double();
  if (!number)
    return refuse_field(in, file_name, out, 7, "min. correlation coefficient for removing");
  params.min = *number;
  if (echo) std::fprintf(out, "%lf - Min correl. coef for removing bad descriptors\n", params.min);

  count = in.read_int();
  if (!count) return refuse_field(in, file_name, out, 8, "starting number of descriptor");
  params.start_no = *count;
  in.read_char();  // the line end behind the last field
  if (refuse_nul(in, file_name, out)) return false;
  if (echo) std::fprintf(out, "%i - Starting no. of descriptor\n", params.start_no);

  if (echo) std::fprintf(out, "\nReading parameters OK ...\n");
  std::fflush(out);
  return true;
}

bool read_parameter_block(Scanner& in, const char* file_name, std::FILE* out, Parameters& params) {
  return read_parameter_block(in, file_name, out, params, true);
}

bool counts_usable(std::FILE* out, int m, int n) {
  if (m < 1) {
    std::fprintf(out, "The number of compounds must be at least 1; %i can not be used.\n", m);
    return false;
  }
  if (n < 1) {
    std::fprintf(out, "The number of descriptors must be at least 1; %i can not be used.\n", n);
    return false;
  }
  return true;
}

bool counts_fit_file(std::FILE* file, const char* file_name, std::FILE* out, int m, int n) {
  struct stat info {};
  if (!file || fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return true;
  const auto values = static_cast<unsigned long long>(m) * static_cast<unsigned long long>(n) +
                      static_cast<unsigned long long>(m);
  const unsigned long long needed = 2 * values;
  const auto size = static_cast<unsigned long long>(info.st_size);
  if (m <= 0 || n <= 0 || needed <= size) return true;
  std::fprintf(out,
               "The file '%s' has %llu bytes, too few for %i compounds of %i descriptors: their "
               "%llu values need at least %llu.\n",
               file_name, size, m, n, values, needed);
  std::fprintf(out, "Please, check the entered numbers of compounds and descriptors [%i,%i]\n", m,
               n);
  return false;
}

namespace {

// Name passes: a word and the one character after it, until that character is a line end.
bool read_names(Scanner& in, const char* file_name, std::FILE* out, Console* dialogue, int n,
                NameList& names, int& count) {
  count = 0;
  for (;;) {
    std::optional<std::string> word = in.read_word();
    int after = word ? in.read_char() : EOF;
    if (refuse_nul(in, file_name, out)) return false;
    if (!word || in.eof()) {
      std::fprintf(out, "The end of the input file has been riched.\n");
      return false;
    }
    if (word->size() > kLongestName) {
      std::fprintf(out, "Descriptor name no. %i in '%s' is longer than 99 characters.\n", count + 1,
                   file_name);
      return false;
    }
    try {
      append_name(names, *word);
    } catch (const std::bad_alloc&) {
      std::fprintf(out, "Shortage of memory [%i]!!!\n", 1);
      return false;
    }
    ++count;
    if (after == '\n') break;
  }
  if (count != n) {
    std::fprintf(
        out, "\n!!!\nMore or less names for descriptors than the number of decriptors [%i, %i]\n",
        n, count);
    std::fprintf(out,
                 "It is recommended to start again the program with correct numbers entered.\n");
    std::fprintf(out, "Otherwise, the program is going on ...\n\n");
    if (!dialogue) return false;
    dialogue->pause(out);
  }
  return true;
}

// How the X values lie on the lines of the file, gathered while they are read: the usual layout
// is one row per line; a row that runs on into the line of the next one shifts every later
// value into another compound's or descriptor's column without any read failing.
class RowLayout {
 public:
  explicit RowLayout(int n) : n_(n) {}

  // Value j (0-based) of a row, read on line `line`.
  void value_read(long line, int j) {
    if (line != line_) {
      close_line();
      line_ = line;
      count_ = 0;
    }
    if (j == 0 && any_row_ && row_end_line_ == line) row_runs_on_ = true;
    if (j == n_ - 1) {
      row_end_line_ = line;
      any_row_ = true;
    }
    ++count_;
  }

  // After the last value: one warning line when the file is laid out one row per line except
  // on some lines and a row runs on into another's line there. Files that wrap every row the
  // same way, or join rows, get none.
  void warn(const char* file_name, std::FILE* out, int m) {
    close_line();
    const bool row_per_line = lines_ == m || 2 * lines_of_n_ > lines_;
    if (!row_runs_on_ || !row_per_line || first_odd_line_ == 0) return;
    std::fprintf(out,
                 "Warning: line %li of '%s' holds %li values, not one row of %i; the values are "
                 "read on across line ends, so later compounds may have their values in the "
                 "wrong columns.\n",
                 first_odd_line_, file_name, first_odd_count_, n_);
  }

 private:
  void close_line() {
    if (line_ == 0) return;
    ++lines_;
    if (count_ == n_) {
      ++lines_of_n_;
    } else if (first_odd_line_ == 0) {
      first_odd_line_ = line_;
      first_odd_count_ = count_;
    }
  }

  int n_;
  long line_ = 0;  // the line being counted; 0 before the first value
  long count_ = 0;
  long lines_ = 0;
  long lines_of_n_ = 0;
  long first_odd_line_ = 0;
  long first_odd_count_ = 0;
  long row_end_line_ = 0;
  bool any_row_ = false;
  bool row_runs_on_ = false;
};

// The name of descriptor j for a message, or its number when the list has no name for it.
std::string descriptor_label(const NameList& names, int count, int j) {
  if (j < count) return "descriptor '" + std::string(name_at(names, j)) + "'";
  return "descriptor no. " + std::to_string(j + 1);
}

// The m rows of n X values, each value with the one character behind it, hash continued over
// them in storage order; false after the message of the first that cannot be read or is not
// finite.
bool read_x_values(Scanner& in, const char* file_name, std::FILE* out, int m, int n, int name_count,
                   DataSet& data, RowLayout& layout, std::uint64_t& hash) {
  double* x = data.x.data();
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      double number = 0.0;
      std::optional<double> value;
      if (in.read_decimal_in_block(number)) {
        value = number;
      } else {
        value = in.read_double();
      }
      const long line = in.line();
      if (value) in.read_char();  // the one character behind a value, whatever it is
      if (refuse_nul(in, file_name, out)) return false;
      if (in.eof()) {
        std::fprintf(
            out,
            "The end of the input file has been riched. You have entered incorrect numbers: %i %i\n",
            m, n);
        return false;
      }
      if (!value) {
        // The slot would stay unfilled and every later read would fail at the same place.
        std::string token = offending_token(in);
        std::fprintf(
            out, "Can not read value no. %i of compound no. %i in '%s': '%s' is not a number.\n",
            j + 1, i + 1, file_name, token.c_str());
        std::fprintf(
            out, "Please, check the entered numbers of compounds and descriptors [%i,%i]\n", m, n);
        return false;
      }
      if (!std::isfinite(*value)) {
        std::fprintf(out,
                     "Compound no. %i, %s in '%s' (line %li): the value is not a finite number "
                     "(NaN, infinity or too large); remove that descriptor or that compound.\n",
                     i + 1, descriptor_label(data.names, name_count, j).c_str(), file_name, line);
        return false;
      }
      layout.value_read(line, j);
      double& stored = x[static_cast<std::size_t>(i) * n + j];
      stored = *value;
      hash = fnv1a(&stored, sizeof stored, hash);
    }
  }

  return true;
}

// The m activities after the 'Y', hash continued over them; false after the message of the
// first that cannot be read or is not finite.
bool read_activities(Scanner& in, const char* file_name, std::FILE* out, int m, int n, double* y,
                     std::uint64_t& hash) {
  for (int i = 0; i < m; ++i) {
    std::optional<double> value = in.read_double();
    if (refuse_nul(in, file_name, out)) return false;
    if (in.eof()) {
      std::fprintf(
          out,
          "The end of the input file has been riched. Maybe you have entered incorrect numbers: [%i,%i]\n",
          m, n);
      return false;
    }
    if (!value) {
      std::string token = offending_token(in);
      std::fprintf(out, "Can not read activity no. %i in '%s': '%s' is not a number.\n", i + 1,
                   file_name, token.c_str());
      return false;
    }
    if (!std::isfinite(*value)) {
      std::fprintf(out,
                   "Compound no. %i in '%s' (line %li): its activity is not a finite number (NaN, "
                   "infinity or too large); remove that compound.\n",
                   i + 1, file_name, in.line());
      return false;
    }
    y[i] = *value;
    hash = fnv1a(&y[i], sizeof y[i], hash);
  }
  return true;
}

}  // namespace

bool read_data_section(Scanner& in, const char* file_name, std::FILE* out, Console* dialogue, int m,
                       int n, DataSet& data, std::uint64_t* fingerprint) {
  if (!counts_usable(out, m, n)) return false;
  if (!counts_fit_file(in.stream(), file_name, out, m, n)) return false;
  data = DataSet{};
  data.file_name = file_name;
  try {
    data.x.reserve(cells(m, n));
    prefer_huge_pages(data.x.data(), sizeof(double) * data.x.capacity());
    data.x.assign(cells(m, n), 0.0);
    data.y.assign(cells(m, 1), 0.0);
  } catch (const std::exception&) {  // bad_alloc, or a size beyond what a vector can hold
    std::fprintf(out, "Shortage of memory !!!\n");
    return false;
  }
  data.m = m;
  data.n = n;
  int marker = in.read_char();
  if (refuse_nul(in, file_name, out)) return false;
  if (marker != 'X' && marker != 'x') {
    std::fprintf(out, "The file including your data must begin with 'X' letter.\n");
    std::fprintf(
        out,
        "See the the input.example file in the current directory so as to see how a correct\ninput file should look like.\n");
    return false;
  }
  int name_count = 0;
  if (!read_names(in, file_name, out, dialogue, n, data.names, name_count)) return false;

  // data_set_fingerprint's hash, made as the values are read: the counts, the names, then the
  // values in the order in which they are stored, which is the order of the file.
  const int counts[] = {data.m, data.n};
  std::uint64_t hash = fnv1a(counts, sizeof counts, fnv1a_start);
  hash = fnv1a(data.names.data(), data.names.size(), hash);
  RowLayout layout(n);
  if (!read_x_values(in, file_name, out, m, n, name_count, data, layout, hash)) return false;

  marker = in.read_char();
  if (refuse_nul(in, file_name, out)) return false;
  if (marker != 'Y' && marker != 'y') {
    std::fprintf(out, "The section of y-variables must begin with 'Y' letter.\n");
    std::fprintf(out, "Please, check the entered numbers of compounds and descriptors [%i,%i]", m,
                 n);
    return false;
  }
  if (!read_activities(in, file_name, out, m, n, data.y.data(), hash)) return false;
  layout.warn(file_name, out, m);
  if (fingerprint) *fingerprint = hash;
  return true;
}

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using DataSetFile = std::unique_ptr<std::FILE, FileCloser>;

// The data set file opened for reading, or nothing after the message saying it can not be.
DataSetFile open_data_set_file(const std::string& path, std::FILE* out) {
  DataSetFile file(std::fopen(path.c_str(), "r"));
  if (!file) std::fprintf(out, "Can not open the data set file '%s'.\n", path.c_str());
  return file;
}

}  // namespace

bool read_data_file(const std::string& path, bool with_parameter_block, std::FILE* out,
                    Parameters& params, DataSet& data) {
  const DataSetFile file = open_data_set_file(path, out);
  if (!file) return false;
  Scanner in(file.get());
  in.read_in_blocks();
  in.skip_byte_order_mark();
  if (with_parameter_block && !read_parameter_block(in, path.c_str(), out, params)) return false;
  return read_data_section(in, path.c_str(), out, nullptr, params.no_compounds,
                           params.no_descriptors, data);
}

bool count_data_section(Scanner& in, const char* file_name, std::FILE* out, int& m, int& n) {
  const int marker = in.read_char();
  if (refuse_nul(in, file_name, out)) return false;
  if (marker != 'X' && marker != 'x') {
    std::fprintf(out, "The file including your data must begin with 'X' letter.\n");
    return false;
  }
  long names = 0;
  for (int after = 0; after != '\n';) {
    const std::optional<std::string> word = in.read_word();
    after = word ? in.read_char() : EOF;
    if (refuse_nul(in, file_name, out)) return false;
    if (!word || in.eof()) {
      std::fprintf(out, "The end of the input file has been riched.\n");
      return false;
    }
    ++names;
  }
  long values = 0;
  for (;;) {
    const std::optional<std::string> word = in.read_word();
    if (refuse_nul(in, file_name, out)) return false;
    if (!word || (*word)[0] == 'Y' || (*word)[0] == 'y') break;
    ++values;
  }
  const long most = 2147483647;
  if (names > most || values % names != 0 || values / names > most) {
    std::fprintf(out,
                 "The data section of '%s' holds %li values before its 'Y', not whole rows of %li "
                 "descriptors.\n",
                 file_name, values, names);
    return false;
  }
  n = static_cast<int>(names);
  m = static_cast<int>(values / names);
  return true;
}

bool read_data_set_file(const std::string& path, std::FILE* out, bool echo,
                        std::optional<Parameters>& block, DataSet& data) {
  block.reset();
  const DataSetFile file = open_data_set_file(path, out);
  if (!file) return false;
  Scanner in(file.get());
  in.read_in_blocks();
  in.skip_byte_order_mark();
  int first = in.get();
  while (first == ' ' || first == '\t' || first == '\n' || first == '\r') first = in.get();
  in.unget(first);
  Parameters params;
  if (first != 'X' && first != 'x') {
    if (!read_parameter_block(in, path.c_str(), out, params, echo)) return false;
    block = params;
  } else {
    const DataSetFile counting = open_data_set_file(path, out);
    if (!counting) return false;
    Scanner ahead(counting.get());
    ahead.read_in_blocks();
    ahead.skip_byte_order_mark();
    if (!count_data_section(ahead, path.c_str(), out, params.no_compounds, params.no_descriptors)) {
      return false;
    }
  }
  return read_data_section(in, path.c_str(), out, nullptr, params.no_compounds,
                           params.no_descriptors, data);
}

int delete_descriptor(DataSet& data, int column, std::string& failure) {
  if (data.first_columns.empty()) {
    data.first_columns.resize(static_cast<std::size_t>(data.n));
    std::iota(data.first_columns.begin(), data.first_columns.end(), 0);
  }
  data.first_columns.erase(data.first_columns.begin() + column);
  // Row by row in place: every value moves to a place at or before its own.
  std::size_t kept = 0;
  for (int i = 0; i < data.m; ++i) {
    for (int j = 0; j < data.n; ++j) {
      if (j != column) data.x[kept++] = data.x[cells(i, data.n) + static_cast<std::size_t>(j)];
    }
  }
  data.x.resize(kept);
  --data.n;
  return deldesc(data.names, column, data.n + 1, failure);
}

int write_dataset(const char* path, const DataSet& data, std::string* reason) {
  const int m = data.m;
  const int n = data.n;
  CheckedFile out(path, true);
  std::FILE* f = out.stream();
  if (!f) {
    if (reason) *reason = out.reason();
    return -1;
  }
  std::fprintf(f, "X\n");
  for (int j = 0; j < n; ++j) {
    std::string name(name_at(data.names, j));
    std::fprintf(f, j + 1 < n ? "%s\t" : "%s\n", name.c_str());
  }
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      std::fprintf(f, "%lf", data.value(i, j));
      std::fputc(j + 1 < n ? '\t' : '\n', f);
    }
  }
  std::fprintf(f, "Y\n");
  for (int i = 0; i < m; ++i) std::fprintf(f, "%lf\n", data.y[i]);
  if (out.close()) return 0;
  // Half a data set appended to a file would be read back as garbage.
  if (reason) *reason = out.reason();
  out.discard_appended();
  return -2;
}

}  // namespace velkor
