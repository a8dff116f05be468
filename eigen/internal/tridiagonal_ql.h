#pragma once

#include "eigen/real_matrix.h"

namespace kit::eigen {

// Eigenvalues of a symmetric tridiagonal matrix by the QL iteration with
// Givens rotations (Wilkinson & Reinsch, Handbook for Automatic Computation II,
// tql1; Golub & Van Loan, Matrix Computations), splitting recursively at
// negligible off-diagonal elements and solving unreduced 2 x 2 blocks in
// closed form.
// Departures from the textbook form, on purpose: the shift is explicit (the
// eigenvalue nearer to zero of the block's leading 2 x 2), the tolerance is
// fixed per call (1e-14 times the largest band entry), and the number of QL
// steps per call is limited.

inline constexpr int QLStepBudget = 10000;

// On entry: the band of work (diagonal d(i) = work(i, i), off-diagonal
// e(i) = work(i, i + 1) == work(i + 1, i)), rows 1..order; nothing beyond the
// band is read. On exit: every work(i, i + 1) is below tol in magnitude or 0,
// and work(1, 1)..work(order, order) are the eigenvalues, in no particular
// order. Entries work(i, i - 2) inside iterated blocks and the lower copies of
// the band are used as scratch. An off-diagonal element splits the matrix when
// |work(i, i + 1)| < tol, strictly.
// Throws EigenSolverFailure("QL3 is called too many times") when the call needs
// more than stepBudget QL steps; the count starts at 0 with each call.
void TridiagonalQL(RealMatrix& work, int order, int stepBudget = QLStepBudget);

// The state of one call of TridiagonalQL, shared by its block solver and its
// QL steps.
struct QLIteration {
  RealMatrix& work;
  long double tol;
  int stepBudget;
  int steps;      // QL steps taken so far in this call, over all blocks
  RealVector c;   // rotation coefficients of the current step, rows lo + 1..hi
  RealVector s;
};

// Iterates on rows and columns lo..hi until each of e(lo)..e(hi - 1) is
// negligible. Recursive, depth at most hi - lo + 1.
void SolveBlock(QLIteration& iteration, int lo, int hi);

// One QL step T - mu I = Q L, T <- L Q + mu I on the unreduced block lo..hi,
// hi - lo >= 2, with mu the eigenvalue of T(lo..lo + 1, lo..lo + 1) nearer to
// zero (the larger root on a tie). Writes the band of the block and scratch in
// work(i, i - 2), i = lo + 2..hi; the upper band copies carry the result and
// the lower ones are then set equal to them.
void QL3(QLIteration& iteration, int lo, int hi);

// Closed-form eigenvalues of the 2 x 2 block p..q = p + 1: the one of smaller
// magnitude goes to work(p, p), the other to work(q, q), and both copies of the
// off-diagonal become 0. Not a QL step.
void SolveTwoByTwo(RealMatrix& work, int p, int q);

}  // namespace kit::eigen
