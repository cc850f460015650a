// Removal of inter-correlated descriptors: every pair of descriptor columns whose absolute
// correlation exceeds the threshold loses one of its descriptors (the one less correlated with
// the activity) or both, with a report of what went and what is left, and in the dialogue an
// optional save of the changed data set.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "conditioning.h"
#include "console.h"
#include "dataset.h"
#include "fit_stats.h"
#include "matrix.h"
#include "names.h"
#include "run_state.h"

namespace velkor {

namespace {

// The longest file name the save prompt accepts.
constexpr std::size_t max_file_name = 99;

// Work arrays of one removal stage.
struct RemovalWork {
  std::vector<double> improved;  // the X matrix without the column being removed
  std::vector<double> cola;      // first column of the pair under test
  std::vector<double> colb;      // second column of the pair under test
};

// What removing one column came to.
enum class Removal { done, limit, shortage };

void copy_column(const double* x, int m, int n, int column, std::vector<double>& into) {
  for (int j = 0; j < m; ++j) into[j] = x[j * n + column];
}

// This stage's waiting line is three times as long as the driver's: up to 30 dots.
void long_dotted_line() {
  for (long pass = 0; pass < 600000; ++pass) {
    if (key_waiting()) break;
    if (pass % 20000 == 0) std::putchar('.');
  }
  std::fflush(stdout);
}

void print_whole_heading() {
  std::printf("\n\tW H O L E   I N T E R - C O R R E L A T I O N   M A T R I X\n\n");
  std::printf("\nDescriptor            \t\tr\t\t\tDescriptor\n\n");
}

void print_removed_row(const NameList& names, int first, double r, int second) {
  prdesc(names, first);
  std::printf("\t\t%1.5lf", r);
  std::printf("\t\t\t");
  prdesc(names, second);
  std::printf("\n");
}

// Removes column p of the current n columns from x and the name list. With only two columns
// left nothing is removed (no pair could go anyway) and the scan must end. The REMOVED row,
// when there is one (row_first >= 0), is printed while both names are still in the list.
Removal remove_column(NameList& names, double* x, int m, int& n, int p, RemovalWork& work,
                      const char* shortage_message, int row_first, double r, int row_second) {
  if (n - 1 <= 1) {
    std::printf("\nOnly 1 descriptor remains. It is going to be retained.\n");
    return Removal::limit;
  }
  try {
    work.improved.resize(static_cast<std::size_t>(m) * static_cast<std::size_t>(n - 1));
  } catch (const std::bad_alloc&) {
    // Nothing has been removed yet, so the matrix, the names and n still agree.
    std::printf("%s", shortage_message);
    return Removal::shortage;
  }
  remcoll(work.improved.data(), x, m, n, p);
  --n;
  for (int v = 0; v < m * n; ++v) x[v] = work.improved[v];
  if (row_first >= 0) print_removed_row(names, row_first, r, row_second);
  deldesc(names, p, n + 1);
  return Removal::done;
}

// Keep-better mode: of two inter-correlated descriptors the one better correlated with the
// activity stays; on a tie the later one stays.
Removal scan_keep_better(NameList& names, double* x, const double* y, int m, int& n, double min,
                         RemovalWork& work) {
  int i = 0;
  while (i < n - 1) {
    copy_column(x, m, n, i, work.cola);
    bool restart = false;
    int k = i + 1;
    while (k < n) {
      copy_column(x, m, n, k, work.colb);
      double r = std::fabs(paircorcoef(work.cola.data(), work.colb.data(), m));
      if (!(r > min)) {
        ++k;
        continue;
      }
      double a = std::fabs(paircorcoef(work.cola.data(), y, m));
      double b = std::fabs(paircorcoef(work.colb.data(), y, m));
      if (b >= a) {
        Removal done =
            remove_column(names, x, m, n, i, work, "Shortage of memory in delebad 4.\n", i, r, k);
        if (done != Removal::done) return done;
        restart = true;  // position i now holds the column that followed
        break;
      }
      // Column k goes; position k now holds the next column, tested against the same column i.
      Removal done =
          remove_column(names, x, m, n, k, work, "Shortage of memory in delebad 6.\n", k, r, i);
      if (done != Removal::done) return done;
    }
    if (!restart) ++i;
  }
  return Removal::done;
}

// Both mode: both descriptors of an inter-correlated pair go, the later one first.
Removal scan_both(NameList& names, double* x, int m, int& n, double min, RemovalWork& work) {
  int i = 0;
  while (i < n - 1) {
    copy_column(x, m, n, i, work.cola);
    bool restart = false;
    for (int k = i + 1; k < n; ++k) {
      copy_column(x, m, n, k, work.colb);
      double r = std::fabs(paircorcoef(work.cola.data(), work.colb.data(), m));
      if (!(r > min)) continue;
      Removal done =
          remove_column(names, x, m, n, k, work, "Shortage of memory in delebad 4.\n", i, r, k);
      if (done != Removal::done) return done;
      done =
          remove_column(names, x, m, n, i, work, "Shortage of memory in delebad 6.\n", -1, r, -1);
      if (done != Removal::done) return done;
      restart = true;
      break;
    }
    if (!restart) ++i;
  }
  return Removal::done;
}

// First question: remove both descriptors of a pair? Batch runs take the default.
bool ask_both() {
  discard_pending_input();
  int both = 0;
  if (!dofile) {
    std::printf(
        "\n\nDo you want to remove both correlated descriptors which\nwill be found ?\n[YES = y][NO = n][Defaulf = n]\n\nYour choice: ");
    both = read_char();
  }
  if (both == 'y' || both == 'Y') {
    std::printf("\nBoth will be removed ... ");
    return true;
  }
  if (both == 'n' || both == 'N') {
    std::printf("\n");
  } else {
    std::printf("\n\nDefault choice ......\n\n");
  }
  std::printf(
      "If found hihgly correlated descriptors, the one providing better\ncorrelation with the dependent variable will be kept.\n\nThe other will be removed ... ");
  return false;
}

// Second question: show the whole inter-correlation matrix? Batch runs take the default.
bool ask_whole() {
  discard_pending_input();
  int whole = 0;
  if (!dofile) {
    std::printf(
        "\n\nDo you want to see the whole inter-correlation matrix ?\n[Yes = y][No = n][Defaul = n]\n\nYour choice: ");
    whole = read_char();
  }
  bool w = whole == 'y' || whole == 'Y';
  if (w) {
    std::printf("\nGoing to show the matrix ");
  } else {
    std::printf("\nGoing to show nothing ");
  }
  if (!dofile) {
    long_dotted_line();
    clear_screen();
  }
  return w;
}

void print_survivors(const NameList& names, const double* x, int m, int n, int start) {
  std::printf("\n\n\t\t       S U R V I V E D   D E S C R I P T O R S\n\n");
  std::printf("\nNo. descriptors before: %i\n\n", start);
  std::printf("No. descriptors now: %i\n\n", n);
  std::printf("Highest pairwise intercorrelation\nin the current set of descriptors: %lf\n\n\n",
              selfcorrel(x, m, n, false, names));
  for (int j = 0; j < n; ++j) {
    std::string name(name_at(names, j));
    std::printf("%s\n", name.c_str());
  }
  std::printf("\n");
}

// Asks for the file name until one of at most 99 characters is typed; nothing at the end of
// the input.
std::optional<std::string> ask_file_name() {
  for (;;) {
    std::printf("\nEnter the name of the output file including the path\nFilename: ");
    discard_pending_input();
    std::optional<std::string> name = read_word();
    if (!name || name->size() <= max_file_name) return name;
    std::printf("\nThe file name is longer than %i characters. Please enter a shorter one.\n",
                static_cast<int>(max_file_name));
  }
}

// Appends the changed data set to a file named in the dialogue. -1 after a memory shortage.
int save_adjusted_data(const NameList& names, const double* x, const double* y, int m, int n) {
  std::optional<std::string> file_name;
  try {
    file_name = ask_file_name();
  } catch (const std::bad_alloc&) {
    std::printf("Shortage of memory in writing output\n");
    return -1;
  }
  if (!file_name) {
    // The input has ended: there is no name to save under.
    std::printf("\nNothing saved ... ");
    return 0;
  }
  if (write_dataset(file_name->c_str(), names, x, y, m, n) != 0) {
    std::printf("Can not write the adjusted data into the file !!!\n");
    std::printf("Going on without saving the changed data into the file ...\n");
    console_pause();
    return 0;
  }
  std::printf("\nSaved ...\n");
  discard_pending_input();
  std::fflush(stdout);
  while (!key_waiting()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return 0;
}

int ask_save(const NameList& names, const double* x, const double* y, int m, int n) {
  console_pause();
  discard_pending_input();
  std::printf(
      "\nDo you want to print out the changed datas into a file ?\n[Yes = y][No = n][Defaul = n]\n\nYour choice: ");
  int answer = read_char();
  if (answer == 'Y' || answer == 'y') return save_adjusted_data(names, x, y, m, n);
  std::printf("\nNothing saved ... ");
  read_char();
  return 0;
}

}  // namespace

double selfcorrel(const double* x, int m, int n, bool w, const NameList& names) {
  std::vector<double> first;
  std::vector<double> second;
  try {
    first.resize(static_cast<std::size_t>(m));
    second.resize(static_cast<std::size_t>(m));
  } catch (const std::bad_alloc&) {
    std::printf("Shortage of memory in incorrel.\n");
    return -1.0;
  }
  double highest = 0.0;
  for (int i = 0; i < n - 1; ++i) {
    copy_column(x, m, n, i, first);
    for (int k = i + 1; k < n; ++k) {
      copy_column(x, m, n, k, second);
      double r = std::fabs(paircorcoef(first.data(), second.data(), m));
      if (w) {
        prdesc(names, i);
        std::printf("\t\t%1.5lf\t\t\t", r);
        prdesc(names, k);
        std::printf("\n");
        if (k == n - 1) {
          if (!dofile) console_pause();
          print_whole_heading();
        }
      }
      if (r > highest) highest = r;
    }
  }
  std::fflush(stdout);
  return highest;
}

int delebad(NameList& names, double* x, const double* y, int m, int& n, double min) {
  const int start = n;
  RemovalWork work;
  try {
    work.improved.assign(x, x + static_cast<std::size_t>(m) * static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    std::printf("Shortage of memory in delebad 1.\n");
    return -1;
  }
  try {
    work.cola.resize(static_cast<std::size_t>(m));
  } catch (const std::bad_alloc&) {
    std::printf("Shortage of memory in delebad 2.\n");
    return -1;
  }
  try {
    work.colb.resize(static_cast<std::size_t>(m));
  } catch (const std::bad_alloc&) {
    std::printf("Shortage of memory in delebad. 3\n");
    return -1;
  }

  bool rrr = ask_both();
  bool w = ask_whole();
  if (w) {
    print_whole_heading();
    selfcorrel(x, m, n, true, names);
    if (!dofile) {
      console_pause();
      clear_screen();
    }
  }

  std::printf(
      "\n\tD E L E T I N G   D E S C R I P T O R S   W I T H   P A I R W I S E\n\n          \tC O R R E L A T I O N   G R E A T E R   T H A N\n\n                     \t    ***      %1.2lf       ***\n\n\n",
      min);
  std::printf("\n\n\t\t       R E M O V E D   D E S C R I P T O R S\n\n");
  std::printf("\nHighest pairwise intercorrelation\nin the initial set of descriptors: %lf\n\n\n",
              selfcorrel(x, m, n, false, names));
  std::printf("\nRemoved               \t\tr\t\t\tCorrelated with\n\n");

  Removal scanned =
      rrr ? scan_both(names, x, m, n, min, work) : scan_keep_better(names, x, y, m, n, min, work);
  if (scanned == Removal::shortage) return -1;

  print_survivors(names, x, m, n, start);

  if (!dofile && ask_save(names, x, y, m, n) != 0) return -1;

  discard_pending_input();
  std::fflush(stdout);
  return 0;
}

}  // namespace velkor
