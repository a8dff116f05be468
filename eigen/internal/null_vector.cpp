#include "eigen/internal/null_vector.h"

#include <cassert>
#include <cmath>
#include <utility>

namespace kit::eigen {

// Complete pivoting takes at step k the first entry of largest magnitude in
// rows and columns k..n, visited in row order, (k, k) first: a later entry
// wins only when strictly larger. Every entry of that block has just been
// written by step k - 1 (or copied, for k = 1), so the search runs inside
// those loops instead of as a pass of its own.

int Eliminate(const RealMatrix& matrix, int order, Elimination& e) {
  assert(order >= 1 && order <= MaxOrder);
  const int n = order;
  e.order = n;
  Pivot pivot{1, 1, -1.0L};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const long double x = matrix(i, j);
      e(i, j) = x;
      if (std::fabs(x) > pivot.magnitude) pivot = {i, j, std::fabs(x)};
    }
  // The first pivot is the largest magnitude of the whole matrix.
  const long double tol = 1e-9L * pivot.magnitude;
  for (int i = 1; i <= n; ++i) e.column[i] = i;

  for (int k = 1;; ++k) {
    if (pivot.magnitude <= tol) return k - 1;
    if (k == n) return n;
    pivot = EliminationStep(e, k, pivot.row, pivot.column);
  }
}

void NullVector(const RealMatrix& matrix, int order, RealVector& vector, int& rank) {
  Elimination e;
  rank = Eliminate(matrix, order, e);
  if (rank >= order)
    for (int i = 1; i <= order; ++i) vector(i) = 0.0L;
  else
    BackSubstitute(e, rank, vector);
}

Pivot EliminationStep(Elimination& e, int k, int pr, int pc) {
  const int n = e.order;
  if (pc > k) {
    std::swap(e.column[k], e.column[pc]);
    for (int i = 1; i <= n; ++i) std::swap(e(i, k), e(i, pc));
  }
  if (pr > k)
    for (int j = k; j <= n; ++j) std::swap(e(k, j), e(pr, j));

  const long double f = 1.0L / e(k, k);
  for (int j = k + 1; j <= n; ++j) e(k, j) = e(k, j) * f;

  // The candidate is kept in locals, which the stores cannot alias, rather
  // than in the returned object.
  int row = k + 1;
  int col = k + 1;
  long double largest = -1.0L;
  for (int i = k + 1; i <= n; ++i) {
    const long double t = e(i, k);
    for (int j = k + 1; j <= n; ++j) {
      const long double x = e(i, j) - t * e(k, j);
      e(i, j) = x;
      if (std::fabs(x) > largest) {
        row = i;
        col = j;
        largest = std::fabs(x);
      }
    }
  }
  return {row, col, largest};
}

void BackSubstitute(const Elimination& e, int rank, RealVector& vector) {
  const int n = e.order;
  RealVector y;
  for (int i = rank + 1; i <= n; ++i) y(i) = 1.0L;
  for (int i = rank; i >= 1; --i) {
    long double s = 0.0L;
    for (int j = i + 1; j <= n; ++j) s = s - e(i, j) * y(j);
    y(i) = s;
  }

  // At least one component is 1, so the length is at least 1.
  long double sumOfSquares = 0.0L;
  for (int i = 1; i <= n; ++i) sumOfSquares = sumOfSquares + y(i) * y(i);
  const long double f = 1.0L / std::sqrt(sumOfSquares);
  for (int i = 1; i <= n; ++i) y(i) = y(i) * f;

  for (int i = 1; i <= n; ++i) vector(e.column[i]) = y(i);
}

}  // namespace kit::eigen
