#include "null_vector.h"

#include <cassert>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <utility>

// Complete pivoting takes at step k the first entry of largest magnitude in
// rows and columns k..n, visited in row order, (k, k) first: a later entry
// wins only when strictly larger. Every entry of that block has just been
// written by step k - 1 (or copied, for k = 1), so the search runs inside
// those loops instead of as a pass of its own.

template <class Storage>
int Eliminate(const RealMatrix& matrix, int order, BasicElimination<Storage>& e) {
  assert(order >= 1 && order <= MaxOrder);
  const int n = order;
  e.order = n;
  Pivot pivot{1, 1, -1.0L};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const long double x = matrix(i, j);
      e.Set(i, j, x);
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

namespace {

// Whether a sum of doubles is rounded to the full extended significand; it is
// not when the x87 precision control has been lowered.
bool PairSumsAreExact() {
  volatile double one = 1.0;
  volatile double tiny = 0x1p-63;
  return static_cast<long double>(one) + static_cast<long double>(tiny) != 1.0L;
}

bool IsFinite(const RealMatrix& matrix, int n) {
  bool finite = true;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) finite &= std::fabs(matrix(i, j)) <= LDBL_MAX;
  return finite;
}

// Out of line so that the stores whose flags are read afterwards stay inside
// the call.
[[gnu::noinline]] int EliminatePairs(const RealMatrix& matrix, int order, PairElimination& e) {
  return Eliminate(matrix, order, e);
}

template <class Storage>
void Finish(const BasicElimination<Storage>& e, int r, RealVector& vector, int& rank) {
  rank = r;
  if (r >= e.order)
    for (int i = 1; i <= e.order; ++i) vector(i) = 0.0L;
  else
    BackSubstitute(e, r, vector);
}

}  // namespace

bool EliminateInPairs(const RealMatrix& matrix, int order, PairElimination& e, int& rank) {
  // An infinity or a NaN would not come back with its bits (NaN payloads are
  // cut to double's). Arithmetic faults (FE_INVALID...) also make the pairs
  // be dropped: the extended elimination then raises them as it should.
  constexpr int Lossy = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW;
  std::fexcept_t saved;
  std::fegetexceptflag(&saved, FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
  const bool eligible = PairSumsAreExact() && IsFinite(matrix, order);
  if (eligible) rank = EliminatePairs(matrix, order, e);
  const int raised = std::fetestexcept(FE_ALL_EXCEPT);
  std::fesetexceptflag(&saved, FE_ALL_EXCEPT);
  if (!eligible || (raised & Lossy) != 0) return false;
  if ((raised & FE_INEXACT) != 0) std::feraiseexcept(FE_INEXACT);
  return true;
}

void NullVector(const RealMatrix& matrix, int order, RealVector& vector, int& rank) {
  assert(order >= 1 && order <= MaxOrder);
  // Left uninitialised on purpose: only the order x order part is used, and
  // clearing the whole fixed array would cost more than the elimination for
  // small orders.
  PairElimination pairs;
  int r = 0;
  if (EliminateInPairs(matrix, order, pairs, r)) {
    Finish(pairs, r, vector, rank);
    return;
  }
  Elimination e;
  r = Eliminate(matrix, order, e);
  Finish(e, r, vector, rank);
}

template <class Storage>
Pivot EliminationStep(BasicElimination<Storage>& e, int k, int pr, int pc) {
  const int n = e.order;
  if (pc > k) {
    std::swap(e.column[k], e.column[pc]);
    for (int i = 1; i <= n; ++i) e.Swap(i, k, i, pc);
  }
  if (pr > k)
    for (int j = k; j <= n; ++j) e.Swap(k, j, pr, j);

  const long double f = 1.0L / e.Get(k, k);
  for (int j = k + 1; j <= n; ++j) e.Set(k, j, e.Get(k, j) * f);

  // The candidate is kept in locals, which the stores cannot alias, rather
  // than in the returned object.
  int row = k + 1;
  int col = k + 1;
  long double largest = -1.0L;
  for (int i = k + 1; i <= n; ++i) {
    const long double t = e.Get(i, k);
    for (int j = k + 1; j <= n; ++j) {
      const long double x = e.Get(i, j) - t * e.Get(k, j);
      e.Set(i, j, x);
      if (std::fabs(x) > largest) {
        row = i;
        col = j;
        largest = std::fabs(x);
      }
    }
  }
  return {row, col, largest};
}

template <class Storage>
void BackSubstitute(const BasicElimination<Storage>& e, int rank, RealVector& vector) {
  const int n = e.order;
  RealVector y;
  for (int i = rank + 1; i <= n; ++i) y(i) = 1.0L;
  for (int i = rank; i >= 1; --i) {
    long double s = 0.0L;
    for (int j = i + 1; j <= n; ++j) s = s - e.Get(i, j) * y(j);
    y(i) = s;
  }

  // At least one component is 1, so the length is at least 1.
  long double sumOfSquares = 0.0L;
  for (int i = 1; i <= n; ++i) sumOfSquares = sumOfSquares + y(i) * y(i);
  const long double f = 1.0L / std::sqrt(sumOfSquares);
  for (int i = 1; i <= n; ++i) y(i) = y(i) * f;

  for (int i = 1; i <= n; ++i) vector(e.column[i]) = y(i);
}

template int Eliminate(const RealMatrix&, int, Elimination&);
template int Eliminate(const RealMatrix&, int, PairElimination&);
template Pivot EliminationStep(Elimination&, int, int, int);
template Pivot EliminationStep(PairElimination&, int, int, int);
template void BackSubstitute(const Elimination&, int, RealVector&);
template void BackSubstitute(const PairElimination&, int, RealVector&);
