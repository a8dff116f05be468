#include "null_vector.h"

#include <cassert>
#include <cmath>
#include <utility>

void NullVector(const RealMatrix& matrix, int order, RealVector& vector, int& rank) {
  assert(order >= 1 && order <= MaxOrder);
  const int n = order;

  // Left uninitialised on purpose: only the order x order part is used, and
  // clearing the whole fixed array would cost more than the elimination for
  // small orders.
  Elimination e;
  e.order = n;
  long double largest = 0.0L;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      e(i, j) = matrix(i, j);
      if (std::fabs(matrix(i, j)) > largest) largest = std::fabs(matrix(i, j));
    }
  const long double tol = 1e-9L * largest;
  for (int i = 1; i <= n; ++i) e.column[i] = i;

  int r = 0;
  for (int k = 1;; ++k) {
    // The first entry of largest magnitude in row order; (k, k) wins ties.
    int pr = k;
    int pc = k;
    long double pivot = std::fabs(e(k, k));
    for (int i = k; i <= n; ++i)
      for (int j = k; j <= n; ++j)
        if (std::fabs(e(i, j)) > pivot) {
          pivot = std::fabs(e(i, j));
          pr = i;
          pc = j;
        }
    if (pivot <= tol) {
      r = k - 1;
      break;
    }
    if (k == n) {
      r = n;
      break;
    }
    EliminationStep(e, k, pr, pc);
  }

  rank = r;
  if (r >= n) {
    for (int i = 1; i <= n; ++i) vector(i) = 0.0L;
    return;
  }
  BackSubstitute(e, r, vector);
}

void EliminationStep(Elimination& e, int k, int pr, int pc) {
  const int n = e.order;
  if (pc > k) {
    std::swap(e.column[k], e.column[pc]);
    for (int i = 1; i <= n; ++i) std::swap(e(i, k), e(i, pc));
  }
  if (pr > k)
    for (int j = k; j <= n; ++j) std::swap(e(k, j), e(pr, j));

  const long double f = 1.0L / e(k, k);
  for (int j = k + 1; j <= n; ++j) e(k, j) = e(k, j) * f;
  for (int i = k + 1; i <= n; ++i) {
    const long double t = e(i, k);
    for (int j = k + 1; j <= n; ++j) e(i, j) = e(i, j) - t * e(k, j);
  }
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
