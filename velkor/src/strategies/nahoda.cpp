// Random algorithm, a chance-correlation test: every descriptor value is replaced by a random
// number in 0 ... 1, the exhaustive search runs on that noise with the real activities, and the
// randomized data set may be saved. The r2 reached on noise shows how much of a real model's
// fit chance alone could give.
#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "candidate.h"
#include "console.h"
#include "dataset.h"
#include "random.h"
#include "searches.h"
#include "strategies.h"

namespace velkor {

namespace {

constexpr std::size_t kLongestFileName = 99;

void refuse_saving() {
  std::printf("Can not write the adjusted data into the file !!!\n");
  std::printf("Going on without saving the changed data into the file ...\n");
  console_pause();
}

// The save question, asked in both modes. 0, or -1 after a memory shortage.
int offer_saving(const NameList& name, const double* x, const double* y, int m, int n) {
  std::printf(
      "\n\nDo you want to print out the randomized input ?\n[Yes = y][No = n][Defaul = n]\n\nYour choice: ");
  discard_pending_input();
  const int answer = read_char();
  if (answer != 'y' && answer != 'Y') return 0;
  std::printf("\nEnter the name of the output file including the path\nFilename: ");
  discard_pending_input();
  std::optional<std::string> file_name;
  try {
    file_name = read_word();
  } catch (const std::bad_alloc&) {
    std::printf("Shortage of memory in writing output\n");
    return -1;
  }
  // A longer name is refused rather than cut, so that nothing lands in a file the user did
  // not name.
  if (file_name && file_name->size() > kLongestFileName) {
    std::printf("\nThe file name may have at most %zu characters.\n", kLongestFileName);
    file_name.reset();
  }
  if (!file_name || write_dataset(file_name->c_str(), name, x, y, m, n) != 0) {
    refuse_saving();
    return 0;
  }
  std::printf("\nSaved ...\n");
  discard_pending_input();
  return 0;
}

}  // namespace

void randomize_descriptors(double* x, int m, int n) {
  seed_random();
  const long long values = static_cast<long long>(m) * n;
  for (long long i = 0; i < values; ++i) x[i] = random_int() / static_cast<double>(random_top);
}

int nahoda_search(const NameList& name, const double* x, const double* y, int m, int n,
                  int variables) {
  return exhaustive_search(name, x, y, m, n, variables, 1, false, 0.0, true);
}

int nahoda(const NameList& name, double* x, const double* y, int m, int n, int variables) {
  if (!model_size_usable(n, variables)) return -1;
  randomize_descriptors(x, m, n);
  if (nahoda_search(name, x, y, m, n, variables) != 0) return -1;
  return offer_saving(name, x, y, m, n);
}

}  // namespace velkor
