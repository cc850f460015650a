// Fast screening of the candidate models of the combinatorial searches (heavy, chance, random
// and genetic algorithms). Before the engine fits a candidate, the screen tries to prove that
// the fit cannot fail (so it would print nothing) and that the candidate cannot pass the report
// test; only then is the engine skipped. Every other candidate goes through the engine as
// before, so the printed reports are the same byte for byte, with or without the screen.
#pragma once

#include <vector>

namespace velkor {

// Switches the screen on (the default) or off. Only the tests and the benchmark switch it off,
// to compare the screened searches with the engine alone.
void set_screening(bool on);
bool screening();

class CandidateScreen {
 public:
  // Precomputes, once per search, what the screen needs for models of k descriptors out of the
  // m x n X matrix. The screen stays inactive (every candidate goes to the engine) when it is
  // switched off, memory is short, or the data leave nothing to prove (k + 3 > m, non-finite
  // activities). Allocates; call it before the search loop.
  void prepare(const double* x, const double* y, int m, int n, int k);

  // True when the candidate (k descriptor numbers counted from 1, in model order) certainly
  // fits without failing and certainly fails the report test against the best r2 `kor` (and,
  // with limit_correlation, the limit max). False: the engine must decide. No allocation.
  bool rules_out(const int* selected, double kor, bool limit_correlation, double max);

  // Tells the screen what the engine found for the candidate it was last asked about: fit_ok
  // when the fit succeeded (then it printed nothing). The same candidate in the same order
  // gives the same engine result again, so it is ruled out when it comes up again.
  void engine_result(const int* selected, bool fit_ok);

  bool active() const { return active_; }
  long engine_fits() const { return engine_fits_; }  // candidates handed to the engine

 private:
  void set_level(int p, int column);

  bool active_ = false;
  bool r2_screen_ = false;  // false for a (nearly) constant activity: only r_max decides
  int m_ = 0;
  int n_ = 0;
  int k_ = 0;
  double g_limit_ = 0.0;
  double y_ratio_ = 0.0;  // sum of y^2 over the sum of squares about the mean
  long engine_fits_ = 0;

  // Per descriptor column, from the data.
  std::vector<double> corr_;      // n x n correlation matrix of the descriptors
  std::vector<double> pair_abs_;  // n x n |paircorcoef(column a, column b)|, both orders
  std::vector<double> corr_y_;    // correlation of each descriptor with the activity
  std::vector<double> mean_z_;    // sqrt(m) * mean / sqrt(centred sum of squares)
  std::vector<double> raw_over_centred_;  // sum of x^2 over the centred sum of squares
  std::vector<char> unusable_;    // constant or non-finite column

  // Per level p of the current candidate (its first p + 1 descriptors).
  std::vector<int> level_col_;      // the 0-based column at level p, -1 when not set
  std::vector<double> chol_;        // k x k Cholesky factor of the candidate's correlations
  std::vector<double> inv_diag_;    // 1 / chol_[p][p]
  std::vector<double> chol_inv_;    // k x k inverse of that factor
  std::vector<double> z_y_;         // forward substitution of corr_y_
  std::vector<double> z_mean_;      // forward substitution of mean_z_
  std::vector<double> r2_;          // r2 of the first p + 1 descriptors
  std::vector<double> trace_;       // trace of the inverse of the scaled normal-equation matrix
  std::vector<double> r_max_;       // highest |r| among the first p + 1 descriptors
  std::vector<char> broken_;        // the first p + 1 descriptors prove nothing

  std::vector<int> last_engine_;    // the candidate last handed to the engine
  bool last_engine_ok_ = false;
};

}  // namespace velkor
