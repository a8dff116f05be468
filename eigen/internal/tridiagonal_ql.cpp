#include "eigen/internal/tridiagonal_ql.h"

#include <cmath>
#include <utility>

#include "eigen/eigen_failure.h"

namespace kit::eigen {

namespace {

// The discriminants below equal (d1 - d2)^2 + 4 e^2 >= 0 in exact arithmetic;
// rounding can push them just below zero when d1 and d2 nearly coincide, and
// the root is then taken as 0 rather than raise an invalid operation.
long double RootOfDiscriminant(long double discriminant) {
  return std::sqrt(discriminant < 0.0L ? 0.0L : discriminant);
}

}  // namespace

void TridiagonalQL(RealMatrix& work, int order, int stepBudget) {
  const int n = order;
  if (n <= 1) return;

  long double largest = std::fabs(work(1, 1));
  for (int i = 2; i <= n; ++i) {
    if (std::fabs(work(i, i)) > largest) largest = std::fabs(work(i, i));
    if (std::fabs(work(i - 1, i)) > largest) largest = std::fabs(work(i - 1, i));
  }
  if (!(largest > 0.0L)) return;

  QLIteration iteration{work, largest * 1e-14L, stepBudget, 0, {}, {}};
  SolveBlock(iteration, 1, n);
}

void SolveBlock(QLIteration& iteration, int lo, int hi) {
  if (lo >= hi) return;
  const RealMatrix& W = iteration.work;
  // Whether e(m - 1) is negligible; only the upper copy is read.
  auto negligibleAbove = [&](int m) { return std::fabs(W(m - 1, m)) < iteration.tol; };

  for (;;) {
    int m = hi - 1;
    if (negligibleAbove(hi)) {
      while (m > lo && negligibleAbove(m)) --m;
      if (m == lo) return;
      SolveBlock(iteration, lo, m);
      SolveBlock(iteration, m + 1, hi);
    } else {
      while (m > lo && !negligibleAbove(m)) --m;
      if (m > lo) {
        SolveBlock(iteration, lo, m - 1);
        SolveBlock(iteration, m, hi);
      } else if (hi - lo >= 2) {
        QL3(iteration, lo, hi);
      } else {
        SolveTwoByTwo(iteration.work, lo, hi);
      }
    }
  }
}

void QL3(QLIteration& iteration, int lo, int hi) {
  if (++iteration.steps > iteration.stepBudget)
    throw EigenSolverFailure("QL3 is called too many times");

  RealMatrix& W = iteration.work;
  RealVector& C = iteration.c;
  RealVector& S = iteration.s;

  const long double beta = -(W(lo, lo) + W(lo + 1, lo + 1));
  const long double delta = W(lo, lo) * W(lo + 1, lo + 1) - W(lo, lo + 1) * W(lo + 1, lo);
  const long double r = RootOfDiscriminant(beta * beta - delta * 4.0L);
  const long double mu1 = (-beta + r) * 0.5L;
  const long double mu2 = (-beta - r) * 0.5L;
  const long double mu = std::fabs(mu1) > std::fabs(mu2) ? mu2 : mu1;

  for (int i = lo; i <= hi; ++i) W(i, i) = W(i, i) - mu;

  // Row rotations from the bottom up turn the shifted block B into the lower
  // triangular L = Q^T B; the fill-in two places left of the diagonal goes to
  // work(i, i - 2) and is not needed afterwards.
  for (int i = hi; i >= lo + 1; --i) {
    const long double x = W(i - 1, i);
    const long double y = W(i, i);
    const long double a = W(i - 1, i - 1);
    const long double b = W(i, i - 1);
    const long double g = i > lo + 1 ? W(i - 1, i - 2) : 0.0L;
    // x is an off-diagonal element of an unreduced block, |x| >= tol > 0.
    const long double rho = 1.0L / std::sqrt(y * y + x * x);
    C(i) = y * rho;
    S(i) = (-x) * rho;
    W(i - 1, i) = 0.0L;
    W(i, i) = -(S(i) * x) + C(i) * y;
    W(i - 1, i - 1) = C(i) * a + S(i) * b;
    W(i, i - 1) = -(S(i) * a) + C(i) * b;
    if (i > lo + 1) {
      W(i - 1, i - 2) = C(i) * g;
      W(i, i - 2) = (-S(i)) * g;
    }
  }

  // The same rotations on the columns form L Q = Q^T B Q, which is symmetric
  // tridiagonal; only its diagonal and upper band are computed exactly.
  for (int i = hi; i >= lo + 1; --i) {
    const long double a = W(i - 1, i - 1);
    const long double b = W(i, i - 1);
    const long double d = W(i, i);
    W(i - 1, i - 1) = C(i) * a;
    W(i - 1, i) = -(S(i) * a);
    W(i, i - 1) = C(i) * b + S(i) * d;
    W(i, i) = -(S(i) * b) + C(i) * d;
  }
  for (int i = lo + 1; i <= hi; ++i) W(i, i - 1) = W(i - 1, i);

  for (int i = lo; i <= hi; ++i) W(i, i) = W(i, i) + mu;
}

void SolveTwoByTwo(RealMatrix& work, int p, int q) {
  const long double a = work(p, p);
  const long double d = work(q, q);
  const long double r = RootOfDiscriminant((a + d) * (a + d) - (a * d - work(p, q) * work(q, p)) * 4.0L);
  const long double s = a + d;
  work(p, p) = (s - r) * 0.5L;
  work(q, q) = (s + r) * 0.5L;
  if (std::fabs(work(p, p)) > std::fabs(work(q, q))) std::swap(work(p, p), work(q, q));
  work(p, q) = 0.0L;
  work(q, p) = 0.0L;
}

}  // namespace kit::eigen
