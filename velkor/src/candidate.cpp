#include "candidate.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <new>

#include "fit_stats.h"
#include "matrix.h"

namespace velkor {

static std::size_t cells(int rows, int cols) {
  if (rows <= 0 || cols <= 0) return 0;
  return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
}

bool allocate_work(CandidateWork& work, int m, int k) {
  try {
    work.block.assign(cells(m, k), 0.0);
    work.design.assign(cells(m, k + 1), 1.0);
    work.c.assign(cells(k + 1, 1), 0.0);
    work.errors.assign(cells(k + 1, 1), 0.0);
    work.model_cols.assign(cells(k, 1), 0);
    work.selected.assign(cells(k, 1), 0);
  } catch (const std::bad_alloc&) {
    std::printf("Shortage of memory in the heavy algorithm.\n");
    return false;
  }
  return true;
}

bool model_size_usable(int n, int variables) {
  if (variables >= 1 && variables <= n) return true;
  std::printf("\nModels of %i descriptors can not be built from %i descriptors.\n", variables, n);
  return false;
}

void load_candidate(CandidateWork& work, const double* x, int m, int n, const int* selected,
                    int k) {
  copycol(x, work.block.data(), selected, m, n, k);
  addone(work.design.data(), work.block.data(), m, k);
}

bool passes_report_test(CandidateWork& work, const double* y, int m, int k, double kor,
                        bool limit_correlation, double max, double& r2, bool& fit_ok) {
  std::fill(work.c.begin(), work.c.end(), 0.0);
  r2 = 0.0;
  fit_ok = regresion(work.design.data(), y, work.c.data(), work.errors.data(), m, k + 1) != -1;
  if (!fit_ok) return false;
  r2 = corrcoef(work.design.data(), y, work.c.data(), m, k + 1);
  if (!(r2 > kor)) return false;
  return !limit_correlation || incorrel(work.design.data(), m, k + 1) < max;
}

void report_candidate(const BlockStyle& style, const NameList& name, CandidateWork& work,
                      const int* selected, int k, const double* y, int m, double r2, double ttest,
                      double ftest) {
  for (int z = 0; z < k; ++z) work.model_cols[z] = selected[z] - 1;
  print_model_block(style, name, work.model_cols.data(), k, work.design.data(), y, m, work.c.data(),
                    work.errors.data(), r2, ttest, ftest);
}

}  // namespace velkor
