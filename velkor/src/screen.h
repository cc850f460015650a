// Fast screening of the candidate models of the combinatorial searches (heavy, chance, random
// and genetic algorithms). Before the engine fits a candidate, the screen tries to prove that
// the fit cannot fail (so it would print nothing) and that the candidate cannot pass the report
// test; only then is the engine skipped. Every other candidate goes through the engine as
// before, so the printed reports are the same byte for byte, with or without the screen.
#pragma once

#include <vector>

namespace velkor {

class CandidateScreen {
 public:
  // Columns the sweeps may compute past the last one (their arrays hold that many more).
  static constexpr int kSweepPad = 4;

  CandidateScreen() = default;
  CandidateScreen(const CandidateScreen&) = delete;
  CandidateScreen& operator=(const CandidateScreen&) = delete;
  ~CandidateScreen() = default;

  // Precomputes, once per search, what the screen needs for models of k descriptors out of the
  // m x n X matrix, for a search of about `candidates` candidates. The screen stays inactive
  // (every candidate goes to the engine) when it is not enabled, memory is short, the data
  // leave nothing to prove (k + 3 > m, non-finite activities), or the search is too short to
  // pay for the precomputation. A search whose candidates hold no column (0-based) before
  // `lowest` (a part of the exhaustive search) gets the tables of the columns from there on
  // only; a candidate with an earlier column is then proven nothing of. Allocates; call it
  // before the search loop.
  void prepare(bool enabled, const double* x, const double* y, int m, int n, int k,
               double candidates, int lowest = 0);

  // True when the candidate (k descriptor numbers counted from 1, in model order) certainly
  // fits without failing and certainly fails the report test against the best r2 `kor` (and,
  // with limit_correlation, the limit max). False: the engine must decide. No allocation.
  // A candidate whose fit fails is thus always tried, whatever `kor`: the shards of a search,
  // each starting from r2 0, meet the same failed fits as the whole search.
  bool rules_out(const int* selected, double kor, bool limit_correlation, double max);

  // The same for a candidate whose first k - 1 descriptors are those of the previous call,
  // as in the exhaustive search while its last descriptor runs up.
  bool rules_out_next_last(const int* selected, double kor, bool limit_correlation, double max);

  // Tells the screen what the engine found for the candidate it was last asked about: fit_ok
  // when the fit succeeded (then it printed nothing). The same candidate in the same order
  // gives the same engine result again, so it is ruled out when it comes up again.
  void engine_result(const int* selected, bool fit_ok);

  bool active() const { return active_; }

  // The report test the sweeps below fold into their verdicts; without it only r2 counts.
  void set_report_test(bool limit_correlation, double max) {
    limit_correlation_ = limit_correlation;
    max_ = max;
  }

  // For the exhaustive search: the verdicts of every candidate made of the first k - 1
  // descriptors of `selected` and a last descriptor column (0-based) from `from` on, indexed by
  // that column. A verdict below the best r2 so far rules the candidate out (its fit cannot fail
  // and it cannot pass the report test: -infinity when the correlation limit refuses it); NaN
  // when the screen proves nothing, not even that the fit succeeds. Null when it proves nothing
  // for any of them. Valid until the next call; needs k >= 2. No allocation. (For tables too
  // large for the levels of sweep_pairs.)
  const double* sweep_last(const int* selected, int from);

  // The same for every candidate made of the first k - 2 descriptors of `selected` and two more
  // columns a < c (0-based), for a from `from_a` on and, with a = from_a, c from `from_c` on:
  // the verdict of (a, c) stands in row a, column c of the n x n array returned. Valid until the
  // next call; needs k >= 2; null when the screen is not prepared for it or proves nothing for
  // any of them. Rows whose verdicts all rule their candidates out against `kor` (the best r2
  // so far, which only grows) are marked closed: pair_row_open(a) is false.
  const double* sweep_pairs(const int* selected, int from_a, int from_c, double kor);
  bool pair_row_open(int a) const { return pair_open_[static_cast<std::size_t>(a)] != 0; }
  bool sweeps_pairs() const { return active_ && tree_ready_; }
  void stop_sweeping_pairs() { tree_ready_ = false; }

  // The highest |paircorcoef| among the k descriptors of `selected` (counted from 1), NaN pairs
  // passed over: the number incorrel finds on the candidate's design matrix.
  double highest_pair(const int* selected, int count) const;

 private:
  void allocate_work();
  bool measure_columns(const double* x, const double* y, long double& y_raw,
                       long double& y_centred);
  void set_bounds(long double y_raw, long double y_centred);
  void set_level(int p, int column);
  bool decide(bool safe, double r2_bound, double r_max, double kor, bool limit_correlation,
              double max);

  bool active_ = false;
  bool limit_correlation_ = false;
  double max_ = 0.0;
  bool r2_screen_ = false;  // false for a (nearly) constant activity: only r_max decides
  int m_ = 0;
  int n_ = 0;
  int k_ = 0;
  int lowest_ = 0;  // the first column measured
  double g_limit_ = 0.0;
  double y_ratio_ = 0.0;  // sum of y^2 over the sum of squares about the mean

  // Per descriptor column, from the data.
  std::vector<double> corr_;              // n x n correlation matrix of the descriptors, its
                                          // diagonal NaN for an unusable column
  std::vector<double> pair_abs_;          // n x n |paircorcoef(column a, column b)|, both orders
  std::vector<double> corr_y_;            // correlation of each descriptor with the activity
  std::vector<double> mean_z_;            // sqrt(m) * mean / sqrt(centred sum of squares)
  std::vector<double> raw_over_centred_;  // sum of x^2 over the centred sum of squares
  std::vector<char> unusable_;            // constant or non-finite column

  // Per level p of the current candidate (its first p + 1 descriptors): the factorisation
  // L D L' (L unit lower triangular) of their correlation matrix, grown one row per level.
  std::vector<int> level_col_;       // the 0-based column at level p, -1 when not set
  std::vector<double> lower_;        // k x k: L
  std::vector<double> scaled_;       // k x k: L[p][i] * d[i], the row before the division
  std::vector<double> inv_d_;        // 1 / d[p]
  std::vector<double> w_y_;          // L^-1 applied to corr_y_
  std::vector<double> w_mean_;       // L^-1 applied to mean_z_
  std::vector<double> r2_;           // r2 of the first p + 1 descriptors
  std::vector<double> trace_;        // bound on the trace of the inverse of the scaled
                                     // normal-equation matrix
  std::vector<double> plain_trace_;  // bound on the trace of the inverse correlation matrix
  std::vector<double> weight_max_;   // largest sum of x^2 over centred sum of squares so far
  std::vector<double> r_max_;        // highest |r| among the first p + 1 descriptors
  std::vector<char> broken_;         // the first p + 1 descriptors prove nothing
  double margin_base_ = 0.0;         // the r2 margin is margin_base_ + margin_slope_ * trace
  double margin_slope_ = 0.0;

  // The last level for every column from sweep_from_ on, with the first k - 1 levels fixed:
  // built when a second candidate shares the same first k - 1 descriptors (the exhaustive
  // search runs its last descriptor through all the higher columns).
  void build_sweep(int from);
  bool sweep_ready_ = false;
  int sweep_from_ = 0;
  int prefix_uses_ = 0;              // candidates seen since the first k - 1 levels changed
  bool sweeping_ = false;            // some first k - 1 descriptors served several candidates
  int prefix_candidates_ = 0;        // candidates asked about since the first k - 1 changed
  int single_prefixes_ = 0;          // first k - 1 descriptors in a row asked about once each
  std::vector<double> sweep_h_;      // (k - 1) x n work rows
  std::vector<double> sweep_l_;      // (k - 1) x n work rows
  std::vector<double> sweep_bound_;  // per column: screened r2 plus margin; NaN: prove nothing
  std::vector<double> sweep_r_max_;  // per column: highest |r| of the candidate
  std::vector<double> sweep_cut_;    // per column: the verdict of sweep_last
  // The part of the sweep that the first k - 2 descriptors fix, for columns from base_from_ on:
  // the pivot, the two forward substitutions and the highest |r| so far, per column.
  void build_base(int from);
  // Row i of the sweep for the columns from `from` on: the correlations of the descriptor of
  // level i less the parts of the levels before it. Returns the row.
  double* sweep_row(int i, int from);
  bool base_ready_ = false;
  int base_from_ = 0;
  std::vector<double> base_d_;
  std::vector<double> base_wy_;
  std::vector<double> base_wm_;
  std::vector<double> base_r_max_;

  // The levels of sweep_pairs (screen_tree.cpp), formed along the exhaustive search's
  // combinations: level j (0 ... k - 2) holds the correlations among the columns above the
  // prefix's j-th descriptor with its first j descriptors taken out (the part of L D L' that
  // the first j descriptors fix), so one more descriptor costs one rank-one update of a level
  // instead of a row of L per candidate.
  void prepare_tree();
  bool tree_step(int j);
  void tree_add(int j);
  bool tree_sweep(int from, double* verdicts, double kor);
  void sweep_rows(int from_a, int from_c, double kor);
  bool pairs_swept_ = false;
  int pairs_a_ = 0;
  int pairs_c_ = 0;
  std::vector<double> pair_cut_;  // n x n: the verdicts of sweep_pairs
  std::vector<char> pair_open_;   // n: rows of pair_cut_ with a verdict that rules nothing out
  bool tree_ready_ = false;
  int tree_valid_ = 0;                         // prefix descriptors whose levels are current
  std::vector<int> tree_col_;                  // the k - 1 prefix columns, -1 when unset
  std::vector<std::vector<double>> tree_res_;  // levels 1 ... k - 3: n x n, rows <= columns used
  std::vector<double> tree_zero_;              // n zeros, the level before level 0
  // Level j's matrix: corr_ for level 0.
  const double* tree_level(int j) const {
    return j == 0 ? corr_.data() : tree_res_[static_cast<std::size_t>(j) - 1].data();
  }
  std::vector<std::vector<double>> tree_diag_;  // per level: the diagonal (NaN: unusable)
  std::vector<std::vector<double>> tree_wy_;    // per level: the activity's correlations
  std::vector<std::vector<double>> tree_wm_;    // per level: the scaled means
  std::vector<std::vector<double>> tree_top_;   // per level: highest pair |r| with the prefix
  // Per prefix of j = 0 ... k - 1 descriptors: as the levels of set_level.
  std::vector<double> tree_r2_, tree_trace_, tree_plain_, tree_weight_, tree_r_max_;
  std::vector<double> tree_inv_d_, tree_last_wy_, tree_last_wm_;  // of its last descriptor
  std::vector<char> tree_broken_;

  std::vector<int> last_engine_;  // the candidate last handed to the engine
  bool last_engine_ok_ = false;
};

}  // namespace velkor
