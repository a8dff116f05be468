#include "null_vector.h"

#include <cassert>
#include <cmath>
#include <utility>

// Complete pivoting takes at step k the first entry of largest magnitude in
// rows and columns k..n, visited in row order, (k, k) first: a later entry
// wins only when strictly larger. Every entry of that block has just been
// written by step k - 1 (or copied, for k = 1), so the search runs inside
// those loops instead of as a pass of its own.

void NullVector(const RealMatrix& matrix, int order, RealVector& vector, int& rank) {
  assert(order >= 1 && order <= MaxOrder);
  const int n = order;

  // Left uninitialised on purpose: only the order x order part is used, and
  // clearing the whole fixed array would cost more than the elimination for
  // small orders.
  Elimination e;
  e.order = n;
  Pivot pivot{1, 1, -1.0L};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      e(i, j) = matrix(i, j);
      if (std::fabs(e(i, j)) > pivot.magnitude) pivot = {i, j, std::fabs(e(i, j))};
    }
  // The first pivot is the largest magnitude of the whole matrix.
  const long double tol = 1e-9L * pivot.magnitude;
  for (int i = 1; i <= n; ++i) e.column[i] = i;

  int r = 0;
  for (int k = 1;; ++k) {
    if (pivot.magnitude <= tol) {
      r = k - 1;
      break;
    }
    if (k == n) {
      r = n;
      break;
    }
    pivot = EliminationStep(e, k, pivot.row, pivot.column);
  }

  rank = r;
  if (r >= n) {
    for (int i = 1; i <= n; ++i) vector(i) = 0.0L;
    return;
  }
  BackSubstitute(e, r, vector);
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

  Pivot next{k + 1, k + 1, -1.0L};
  for (int i = k + 1; i <= n; ++i) {
    const long double t = e(i, k);
    for (int j = k + 1; j <= n; ++j) {
      e(i, j) = e(i, j) - t * e(k, j);
      if (std::fabs(e(i, j)) > next.magnitude) next = {i, j, std::fabs(e(i, j))};
    }
  }
  return next;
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
