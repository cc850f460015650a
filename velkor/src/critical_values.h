// Critical values of Student t and Fisher F from the exact F distribution, and the decimal
// logarithm of a binomial coefficient.
#pragma once

namespace velkor {

// P(F <= x) for F with (m, n) degrees of freedom (integers), clamped to [0, 1].
double fisher(int m, int n, double x);

// Smallest multiple of 0.001 at which fisher(m, n, .) exceeds x; 10000.0 when none does.
double fcrit(int m, int n, double x);

// The same search made point by point from 0, without the memo or any shortcut: the plain
// form the faster search is checked against.
double fcrit_plain(int m, int n, double x);

// sqrt of the smallest multiple of 0.001 at which fisher(1, df, .) exceeds t; 100.0 when none.
double tcrit(int df, double t);

// log10 of the binomial coefficient C(n, k), 1 <= k <= n.
double comb(int n, int k);

}  // namespace velkor
