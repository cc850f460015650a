#include "dataset.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "console.h"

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

bool refuse_field(Scanner& in, const char* file_name, int field, const char* what) {
  if (in.eof()) {
    std::printf("The parameter block of '%s' ends before field %i, the %s.\n", file_name, field,
                what);
    return false;
  }
  std::string token = offending_token(in);
  std::printf("Can not read the %s (field %i of the parameter block of '%s'): '%s' is not a number.\n",
              what, field, file_name, token.c_str());
  return false;
}

}  // namespace

bool read_parameter_block(Scanner& in, const char* file_name, Parameters& params) {
  std::optional<int> count = in.read_int();
  if (!count) return refuse_field(in, file_name, 1, "number of compounds");
  params.no_compounds = *count;
  std::printf("%s - File\n", file_name);
  std::printf("%i - Compounds\n", params.no_compounds);

  count = in.read_int();
  if (!count) return refuse_field(in, file_name, 2, "number of descriptors");
  params.no_descriptors = *count;
  std::printf("%i - Descriptors\n", params.no_descriptors);

  // The letter is the character written directly behind the descriptor count (as in 20f).
  int letter = in.read_char();
  if (letter == EOF) return refuse_field(in, file_name, 3, "algorithm letter");
  params.algorithm = static_cast<char>(letter);
  std::printf("%c - Algorithm\n", params.algorithm);

  std::optional<double> number = in.read_double();
  if (!number) return refuse_field(in, file_name, 4, "max. correlation coefficient for the model");
  params.max = *number;
  std::printf("%lf - Max correl. coef for model\n", params.max);

  count = in.read_int();
  if (!count) return refuse_field(in, file_name, 5, "number of descriptors for the model");
  params.use = *count;
  std::printf("%i - Descriptors for model\n", params.use);

  count = in.read_int();
  if (!count) return refuse_field(in, file_name, 6, "removing flag");
  params.remove = *count;
  std::printf("%i - Removing bad descriptors\n", params.remove);

  number = in.read_double();
  if (!number) return refuse_field(in, file_name, 7, "min. correlation coefficient for removing");
  params.min = *number;
  std::printf("%lf - Min correl. coef for removing bad descriptors\n", params.min);

  count = in.read_int();
  if (!count) return refuse_field(in, file_name, 8, "starting number of descriptor");
  params.start_no = *count;
  in.read_char();  // the line end behind the last field
  std::printf("%i - Starting no. of descriptor\n", params.start_no);

  std::printf("\nReading parameters OK ...\n");
  std::fflush(stdout);
  return true;
}

namespace {

// Name passes: a word and the one character after it, until that character is a line end.
bool read_names(Scanner& in, const char* file_name, int n, bool batch, NameList& names) {
  int count = 0;
  for (;;) {
    std::optional<std::string> word = in.read_word();
    int after = word ? in.read_char() : EOF;
    if (!word || in.eof()) {
      std::printf("The end of the input file has been riched.\n");
      return false;
    }
    if (word->size() > kLongestName) {
      std::printf("Descriptor name no. %i in '%s' is longer than 99 characters.\n", count + 1,
                  file_name);
      return false;
    }
    try {
      append_name(names, *word);
    } catch (const std::bad_alloc&) {
      std::printf("Shortage of memory [%i]!!!\n", 1);
      return false;
    }
    ++count;
    if (after == '\n') break;
  }
  if (count != n) {
    std::printf("\n!!!\nMore or less names for descriptors than the number of decriptors [%i, %i]\n",
                n, count);
    std::printf("It is recommended to start again the program with correct numbers entered.\n");
    std::printf("Otherwise, the program is going on ...\n\n");
    if (batch) return false;
    console_pause();
  }
  return true;
}

}  // namespace

bool read_data_section(Scanner& in, const char* file_name, bool batch, int m, int n,
                       NameList& names, double* x, double* y) {
  int marker = in.read_char();
  if (marker != 'X' && marker != 'x') {
    std::printf("The file including your data must begin with 'X' letter.\n");
    std::printf("See the the input.example file in the current directory so as to see how a correct\ninput file should look like.\n");
    return false;
  }
  if (!read_names(in, file_name, n, batch, names)) return false;

  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      std::optional<double> value = in.read_double();
      if (value) in.read_char();  // the one character behind a value, whatever it is
      if (in.eof()) {
        std::printf("The end of the input file has been riched. You have entered incorrect numbers: %i %i\n",
                    m, n);
        return false;
      }
      if (!value) {
        // The slot would stay unfilled and every later read would fail at the same place.
        std::string token = offending_token(in);
        std::printf("Can not read value no. %i of compound no. %i in '%s': '%s' is not a number.\n",
                    j + 1, i + 1, file_name, token.c_str());
        std::printf("Please, check the entered numbers of compounds and descriptors [%i,%i]\n", m,
                    n);
        return false;
      }
      x[static_cast<std::size_t>(i) * n + j] = *value;
    }
  }

  marker = in.read_char();
  if (marker != 'Y' && marker != 'y') {
    std::printf("The section of y-variables must begin with 'Y' letter.\n");
    std::printf("Please, check the entered numbers of compounds and descriptors [%i,%i]", m, n);
    return false;
  }
  for (int i = 0; i < m; ++i) {
    std::optional<double> value = in.read_double();
    if (in.eof()) {
      std::printf("The end of the input file has been riched. Maybe you have entered incorrect numbers: [%i,%i]\n",
                  m, n);
      return false;
    }
    if (!value) {
      std::string token = offending_token(in);
      std::printf("Can not read activity no. %i in '%s': '%s' is not a number.\n", i + 1, file_name,
                  token.c_str());
      return false;
    }
    y[i] = *value;
  }
  return true;
}

int write_dataset(const char* path, const NameList& names, const double* x, const double* y, int m,
                  int n) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> out(std::fopen(path, "a"));
  if (!out) return -1;
  std::FILE* f = out.get();
  std::fprintf(f, "X\n");
  for (int j = 0; j < n; ++j) {
    std::string name(name_at(names, j));
    std::fprintf(f, j + 1 < n ? "%s\t" : "%s\n", name.c_str());
  }
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      std::fprintf(f, "%lf", x[static_cast<std::size_t>(i) * n + j]);
      std::fputc(j + 1 < n ? '\t' : '\n', f);
    }
  }
  std::fprintf(f, "Y\n");
  for (int i = 0; i < m; ++i) std::fprintf(f, "%lf\n", y[i]);
  bool failed = std::ferror(f) != 0;
  return (std::fclose(out.release()) != 0 || failed) ? -1 : 0;
}

}  // namespace velkor
