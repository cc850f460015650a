#include "cross_products.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "failure.h"
#include "fit_stats.h"
#include "huge_pages.h"
#include "matrix.h"

namespace velkor {

namespace {

// Adds the products of the `count` rows from `first` on (count <= 8) into the upper triangle of
// xx and into sum_x and xy, each element taking its terms in row order: eight rows at a time,
// so each element of the triangle is loaded and stored once for all eight.
__attribute__((always_inline)) inline void add_rows(const double* __restrict__ x,
                                                    const double* __restrict__ y, int n, int first,
                                                    int count, double* __restrict__ xx,
                                                    double* __restrict__ sum_x,
                                                    double* __restrict__ xy) {
  const double* r0 = x + cells(first, n);
  for (int a = 0; a < n; ++a) {
    double* out = xx + cells(a, n);
    if (count == 8) {
      const double* r1 = r0 + n;
      const double* r2 = r1 + n;
      const double* r3 = r2 + n;
      const double* r4 = r3 + n;
      const double* r5 = r4 + n;
      const double* r6 = r5 + n;
      const double* r7 = r6 + n;
      const double a0 = r0[a];
      const double a1 = r1[a];
      const double a2 = r2[a];
      const double a3 = r3[a];
      const double a4 = r4[a];
      const double a5 = r5[a];
      const double a6 = r6[a];
      const double a7 = r7[a];
      for (int b = a; b < n; ++b) {
        double v = out[b];
        v += a0 * r0[b];
        v += a1 * r1[b];
        v += a2 * r2[b];
        v += a3 * r3[b];
        v += a4 * r4[b];
        v += a5 * r5[b];
        v += a6 * r6[b];
        v += a7 * r7[b];
        out[b] = v;
      }
    } else {
      for (int r = 0; r < count; ++r) {
        const double* row = r0 + cells(r, n);
        const double xa = row[a];
        for (int b = a; b < n; ++b) out[b] += xa * row[b];
      }
    }
    for (int r = 0; r < count; ++r) {
      const double xa = r0[cells(r, n) + static_cast<std::size_t>(a)];
      sum_x[a] += 1.0 * xa;
      xy[a] += xa * y[first + r];
    }
  }
}

__attribute__((always_inline)) inline void add_all_rows(const double* x, const double* y, int m,
                                                        int n, double* xx, double* sum_x,
                                                        double* xy) {
  int i = 0;
  for (; i + 8 <= m; i += 8) add_rows(x, y, n, i, 8, xx, sum_x, xy);
  if (i < m) add_rows(x, y, n, i, m - i, xx, sum_x, xy);
}

// The same operations in the widest vector registers the processor has (IEEE arithmetic lane by
// lane, no fused multiply-add: the same bits), chosen when the program runs.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx512f"))) void add_all_rows_avx512(const double* x, const double* y, int m,
                                                            int n, double* xx, double* sum_x,
                                                            double* xy) {
  add_all_rows(x, y, m, n, xx, sum_x, xy);
}
__attribute__((target("avx2"))) void add_all_rows_avx2(const double* x, const double* y, int m,
                                                       int n, double* xx, double* sum_x,
                                                       double* xy) {
  add_all_rows(x, y, m, n, xx, sum_x, xy);
}
#endif
void add_all_rows_plain(const double* x, const double* y, int m, int n, double* xx, double* sum_x,
                        double* xy) {
  add_all_rows(x, y, m, n, xx, sum_x, xy);
}

}  // namespace

// Every element grows in row order from zero; x_a x_b is formed once for both orders.
bool prepare_cross_products(CrossProducts& table, const double* x, const double* y, int m, int n) {
  try {
    table.xx.assign(cells(n, n), 0.0);
    table.sum_x.assign(cells(n, 1), 0.0);
    table.xy.assign(cells(n, 1), 0.0);
    table.predicted.assign(cells(m, 1), 0.0);
    table.columns.clear();
    table.columns.reserve(cells(n, m));
    prefer_huge_pages(table.columns.data(), sizeof(double) * table.columns.capacity());
    table.columns.assign(cells(n, m), 0.0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  table.m = m;
  table.n = n;
  table.ones = 0.0;
  table.sum_y = 0.0;
  auto add = add_all_rows_plain;
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx512f")) {
    add = add_all_rows_avx512;
  } else if (__builtin_cpu_supports("avx2")) {
    add = add_all_rows_avx2;
  }
#endif
  add(x, y, m, n, table.xx.data(), table.sum_x.data(), table.xy.data());
  for (int i = 0; i < m; ++i) {
    table.ones += 1.0 * 1.0;
    table.sum_y += 1.0 * y[i];
  }
  for (int a = 0; a < n; ++a) {
    for (int b = 0; b < a; ++b) table.xx[cells(a, n) + b] = table.xx[cells(b, n) + a];
  }
  for (int i = 0; i < m; ++i) {
    for (int a = 0; a < n; ++a) table.columns[cells(a, m) + i] = x[cells(i, n) + a];
  }
  double sum = 0.0;
  for (int i = 0; i < m; ++i) sum += y[i];
  table.mean_y = sum / m;
  double tss = 0.0;
  for (int i = 0; i < m; ++i) tss += std::pow(y[i] - table.mean_y, 2);
  table.tss = tss;
  double yy = 0.0;
  for (int i = 0; i < m; ++i) yy += y[i] * y[i];
  table.yy = yy;
  table.column_tss.assign(cells(n, 1), std::nan(""));
  table.pair_r.assign(cells(n, n), 0.0);
  table.pair_known.assign(cells(n, n), 0);
  return true;
}

namespace {

// Whether the r2 that regresion_from_products goes on to form from the coefficients c (the
// computed doubles, on the design matrix [1 | x_cols]) is at most `floor`, proven without the
// m predictions; false when that can not be shown.
//
// Why. Let e = y - X c in exact arithmetic and N = ||y|| + sum_j |c_j| ||x_j|| (2-norms, x_0
// the constant column). Each computed prediction, a sum of k + 1 rounded products from 0.0, is
// within eta_i = gamma_(k+1) |x_i|' |c| of x_i' c, so the computed residual is
// (y_i - x_i' c + t_i)(1 + d) with |t_i| <= eta_i, |d| <= u, and ||eta|| <= gamma_(k+1) N
// (Minkowski). Squares and a sum of m non-negative terms each lose at most a factor (1 - u):
// rss >= (1 - u)^(m + 2) (||e|| - gamma_(k+1) N)^2 while ||e|| exceeds that. And
// ||e||^2 = y'y - 2 c'X'y + c'X'X c: the table holds those sums, each a sum of m rounded
// products within gamma_m of the sum of the absolute values, and
// y'y + 2 |c|'|X|'|y| + |c|'|X|'|X| |c| = ||(|y| + |X| |c|)||^2 <= N^2; evaluated from the table
// in long double (its own rounding far below gamma_m N^2), ||e||^2 >= F - 2 gamma_m N^2. The
// norms come from the table's y'y and diagonal, each at most gamma_m below the exact sum. So
// rss >= L, and since division by tss > 0 and 1 - . are monotone in correctly rounded
// arithmetic, the computed r2 = 1 - rss / tss is at most 1 - L / tss, computed the same way.
bool r2_at_most(const CrossProducts& table, const int* cols, int k, const double* c, double floor) {
  using Real = long double;
  const int n = k + 1;
  const int m = table.m;
  const double tss = table.tss;
  if (!(tss > 0.0) || !std::isfinite(tss) || !std::isfinite(floor)) return false;
  constexpr Real u = DBL_EPSILON / 2;
  const Real gamma_m = (m + 2) * u / (1.0L - (m + 2) * u);
  const Real gamma_k = (n + 1) * u / (1.0L - (n + 1) * u);
  if (!(gamma_m < 0.01L)) return false;
  const Real grow = 1.0L / (1.0L - gamma_m);  // exact sums of squares are at most this times
  Real norm = std::sqrt(static_cast<Real>(table.yy) * grow);
  for (int j = 0; j < n; ++j) {
    const Real square =
        j == 0 ? static_cast<Real>(table.ones)
               : static_cast<Real>(
                     table.xx[cells(cols[j - 1], table.n) + static_cast<std::size_t>(cols[j - 1])]);
    norm += std::fabs(static_cast<Real>(c[j])) * std::sqrt(square * grow);
  }
  const double* product = table.product_copy.data();
  Real f = table.yy;
  for (int j = 0; j < n; ++j) {
    Real row = 0.0L;
    for (int l = 0; l < n; ++l) row += static_cast<Real>(product[cells(j, n) + l]) * c[l];
    f += (row - 2.0L * table.xty[j]) * c[j];
  }
  const Real squared_norm = norm * norm;
  const Real lowest_square = f - (2.0L * gamma_m + 1e-15L) * squared_norm;
  if (!std::isfinite(lowest_square) || !(lowest_square > 0.0L)) return false;
  const Real above = std::sqrt(lowest_square) * (1.0L - 1e-15L) - gamma_k * norm;
  if (!(above > 0.0L)) return false;
  // (1 - u)^(m + 2) >= 1 - (m + 2) u; and room for this routine's own rounding.
  const Real lowest = above * above * (1.0L - (m + 2) * u) * (1.0L - 1e-12L);
  const double rss_floor = static_cast<double>(lowest);
  if (!(rss_floor > 0.0) || !std::isfinite(rss_floor)) return false;
  return 1.0 - rss_floor / tss <= floor;
}

}  // namespace

// regresion's steps on the design matrix [1 | x_cols]: X'X and X'y from the table, the same
// inversion and products, then the predictions as multiply forms them (constant first) for
// stanerror's and corrcoef's sums, in their order.
int regresion_from_products(CrossProducts& table, const double* y, const int* cols, int k,
                            double* c, double* errors, double& r2, std::string& failure,
                            const double* floor, double* se) {
  const int n = k + 1;
  const int m = table.m;
  try {
    table.product.assign(cells(n, n), 0.0);
    table.xty.assign(cells(n, 1), 0.0);
  } catch (const std::bad_alloc&) {
    note_failure(failure, "Shortage of memory. Can not compute regression.\n");
    return -1;
  }
  double* product = table.product.data();
  product[0] = table.ones;
  table.xty[0] = table.sum_y;
  for (int j = 1; j < n; ++j) {
    const int a = cols[j - 1];
    product[j] = table.sum_x[a];
    product[cells(j, n)] = table.sum_x[a];
    for (int l = 1; l < n; ++l)
      product[cells(j, n) + l] = table.xx[cells(a, table.n) + cols[l - 1]];
    table.xty[j] = table.xy[a];
  }
  if (floor) table.product_copy.assign(table.product.begin(), table.product.end());
  if (inversion(product, n, failure) != 0) {
    note_failure(failure, "Can not inverse the matrix\n");
    return -1;
  }
  for (int b = 0; b < n; ++b) errors[b] = std::sqrt(product[cells(b, n) + b]);
  multiply(product, table.xty.data(), c, 1, n, n);
  if (floor && r2_at_most(table, cols, k, c, *floor)) return 1;
  // Each prediction is 1.0 * c[0] plus the products in model order, as multiply sums a row;
  // the passes run over one column at a time, each prediction still taking its terms in order.
  double* predicted = table.predicted.data();
  const double constant = 1.0 * c[0];
  for (int i = 0; i < m; ++i) predicted[i] = 0.0 + constant;
  for (int j = 1; j < n; ++j) {
    const double* column = &table.columns[cells(cols[j - 1], m)];
    const double cj = c[j];
    for (int i = 0; i < m; ++i) predicted[i] += column[i] * cj;
  }
  // stanerror's and corrcoef's sums of squared residuals are the same sum in the same order:
  // formed once. corrcoef's mean and TSS depend on y alone: formed with the table.
  double rss = 0.0;
  for (int i = 0; i < m; ++i) rss += std::pow(y[i] - predicted[i], 2);
  const double s = std::sqrt(rss / static_cast<double>(m - n));
  for (int b = 0; b < n; ++b) errors[b] = s * errors[b];
  r2 = 1.0 - rss / table.tss;
  if (se) *se = s;
  return 0;
}

namespace {

constexpr int kConstant = -1;  // a design item that is the constant column, not an X column

// multiply's sum over the compounds of the product of two design items (the constant or X
// columns), as the table holds it.
double item_product(const CrossProducts& table, int a, int b) {
  if (a == kConstant && b == kConstant) return table.ones;
  if (a == kConstant) return table.sum_x[static_cast<std::size_t>(b)];
  if (b == kConstant) return table.sum_x[static_cast<std::size_t>(a)];
  return table.xx[cells(a, table.n) + static_cast<std::size_t>(b)];
}

// regresion's fit of `dependent` (an X column, or y when it is kConstant) on the n design
// items, up to its coefficients: X'X and X'dependent from the table, the same inversion and
// product. Then the residual sum of squares as stanerror and corrcoef sum it, from predictions
// formed as multiply forms them (item by item, each prediction taking its terms in order).
// False when the inversion fails.
bool fit_items(CrossProducts& table, const std::vector<int>& items, int dependent,
               const double* values, double& rss) {
  const int n = static_cast<int>(items.size());
  const int m = table.m;
  std::string failure;  // the engine's routine notes the same when it runs
  std::vector<double> product(cells(n, n), 0.0);
  std::vector<double> xty(cells(n, 1), 0.0);
  std::vector<double> c(cells(n, 1), 0.0);
  for (int j = 0; j < n; ++j) {
    for (int l = 0; l < n; ++l) product[cells(j, n) + l] = item_product(table, items[j], items[l]);
    if (dependent == kConstant) {
      xty[j] = items[j] == kConstant ? table.sum_y : table.xy[static_cast<std::size_t>(items[j])];
    } else {
      xty[j] = item_product(table, items[j], dependent);
    }
  }
  if (inversion(product.data(), n, failure) != 0) return false;
  multiply(product.data(), xty.data(), c.data(), 1, n, n);
  double* predicted = table.predicted.data();
  for (int i = 0; i < m; ++i) predicted[i] = 0.0;
  for (int j = 0; j < n; ++j) {
    const double cj = c[j];
    if (items[j] == kConstant) {
      for (int i = 0; i < m; ++i) predicted[i] += 1.0 * cj;
    } else {
      const double* column = &table.columns[cells(items[j], m)];
      for (int i = 0; i < m; ++i) predicted[i] += column[i] * cj;
    }
  }
  rss = 0.0;
  for (int i = 0; i < m; ++i) rss += std::pow(values[i] - predicted[i], 2);
  return true;
}

}  // namespace

// nokonst's fit: the design without its constant, r2 about the mean of y (the table's), SE with
// m - k degrees of freedom, and its F.
std::optional<NoConstantFit> nokonst_from_products(CrossProducts& table, const double* y,
                                                   const int* cols, int k) {
  double rss = 0.0;
  try {
    if (!fit_items(table, std::vector<int>(cols, cols + k), kConstant, y, rss)) return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  const int m = table.m;
  const int n = k + 1;
  NoConstantFit fit;
  fit.compared = true;
  fit.r2 = 1.0 - rss / table.tss;
  fit.se = std::sqrt(rss / static_cast<double>(m - k));
  fit.f = fit.r2 * (m - n + 1) / ((n - 1) * (1.0 - fit.r2));
  return fit;
}

// vnitrni_r2's fit of the column on the others, the constant first; corrcoef's mean and sum of
// squares of the column are the same for every model and kept with the table.
std::optional<double> vnitrni_r2_from_products(CrossProducts& table, const int* cols, int k,
                                               int dep) {
  const int m = table.m;
  const int column = cols[dep - 2];
  const double* values = &table.columns[cells(column, m)];
  double rss = 0.0;
  try {
    std::vector<int> items{kConstant};
    for (int z = 0; z < k; ++z) {
      if (z != dep - 2) items.push_back(cols[z]);
    }
    if (!fit_items(table, items, column, values, rss)) return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  double& tss = table.column_tss[static_cast<std::size_t>(column)];
  if (std::isnan(tss)) {
    double sum = 0.0;
    for (int i = 0; i < m; ++i) sum += values[i];
    const double mean = sum / m;
    double squares = 0.0;
    for (int i = 0; i < m; ++i) squares += std::pow(values[i] - mean, 2);
    tss = squares;
  }
  return 1.0 - rss / tss;
}

// incorrel compares the pairs (i, j), i < j, of the model's columns in model order with a strict
// greater-than from 0, passing over NaN; paircorcoef(a, b) depends only on the two columns (and
// on their order, through its last product), so the kept value is the one it would return.
double incorrel_from_products(CrossProducts& table, const int* cols, int k) {
  const int m = table.m;
  double best = 0.0;
  for (int i = 0; i < k - 1; ++i) {
    for (int j = i + 1; j < k; ++j) {
      const std::size_t at = cells(cols[i], table.n) + static_cast<std::size_t>(cols[j]);
      if (!table.pair_known[at]) {
        table.pair_r[at] =
            paircorcoef(&table.columns[cells(cols[i], m)], &table.columns[cells(cols[j], m)], m);
        table.pair_known[at] = 1;
      }
      const double r = std::fabs(table.pair_r[at]);
      if (r > best) best = r;
    }
  }
  return best;
}

}  // namespace velkor
