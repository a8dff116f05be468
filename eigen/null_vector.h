#pragma once

#include <array>
#include <cassert>
#include <utility>

#include "real_matrix.h"

// A null vector of a square matrix by Gaussian elimination with complete
// pivoting: PMQ = LU with U unit upper triangular on its first r rows gives
// Ker M = Q Ker U, and Ker U is spanned by back-substitution after setting
// the r + 1..n free variables to 1. The rank r is the number of pivots larger
// than tol = 1e-9 * max |M(i, j)| (a pivot equal to tol is not accepted).
// Used for eigenvectors in place of accumulated transformations: x spans
// Ker(A - lambda I) when lambda is a simple eigenvalue.

// Reads rows and columns 1..order of matrix (1 <= order <= MaxOrder) and does
// not change it. Writes vector(1..order) and rank. When rank < order, vector
// is a unit vector with M x ~ 0; for rank = order - 1 its component belonging
// to the free variable is positive. When rank == order, vector is 0.
void NullVector(const RealMatrix& matrix, int order, RealVector& vector, int& rank);

// How the elimination keeps its entries. All arithmetic is done on extended
// values; a storage only has to give back exactly what was put in.

// One extended value per entry.
struct ExtendedStorage {
  std::array<long double, MaxOrder * MaxOrder> value;

  long double Get(int index) const { return value[index]; }
  void Set(int index, long double x) { value[index] = x; }
  void Swap(int index1, int index2) { std::swap(value[index1], value[index2]); }
};

// Each entry as two doubles, 80-bit loads and stores being far slower than
// 64-bit ones: hi is x rounded to double and below = hi - x, so that
// x = hi - below. below is exact in extended and has at most 11 significant
// bits, so the pair is exact unless storing hi overflows or storing below
// underflows, which the stores report in the status flags. hi - (hi - x)
// also gives back the sign of a zero x, in every rounding mode.
struct PairStorage {
  std::array<double, MaxOrder * MaxOrder> hi;
  std::array<double, MaxOrder * MaxOrder> below;

  long double Get(int index) const {
    return static_cast<long double>(hi[index]) - static_cast<long double>(below[index]);
  }
  void Set(int index, long double x) {
    StoreRounded(hi[index], x);
    StoreRounded(below[index], static_cast<long double>(hi[index]) - x);
  }
  void Swap(int index1, int index2) {
    std::swap(hi[index1], hi[index2]);
    std::swap(below[index1], below[index2]);
  }

  // to = x, stored straight from the x87 register: the compiler would route
  // the double through the stack and an SSE register.
  static void StoreRounded(double& to, long double x) { __asm__("fstpl %0" : "=m"(to) : "t"(x) : "st"); }
};

// The elimination in progress: a copy of rows and columns 1..order of the
// matrix, and the column permutation, column[i] being the index in the matrix
// as passed of the column that now stands at position i. After step k, row k
// holds in columns k + 1..order the pivot row divided by the pivot; entries
// left of the diagonal are stale.
template <class Storage>
struct BasicElimination {
  Storage element;                         // row by row, only the order x order part is set
  std::array<int, MaxOrder + 1> column;    // 1-based
  int order;

  static int Index(int i, int j) { return (i - 1) * MaxOrder + (j - 1); }
  long double Get(int i, int j) const {
    assert(i >= 1 && i <= order && j >= 1 && j <= order);
    return element.Get(Index(i, j));
  }
  void Set(int i, int j, long double x) {
    assert(i >= 1 && i <= order && j >= 1 && j <= order);
    element.Set(Index(i, j), x);
  }
  void Swap(int i1, int j1, int i2, int j2) {
    assert(i1 >= 1 && i1 <= order && j1 >= 1 && j1 <= order);
    assert(i2 >= 1 && i2 <= order && j2 >= 1 && j2 <= order);
    element.Swap(Index(i1, j1), Index(i2, j2));
  }
};

using Elimination = BasicElimination<ExtendedStorage>;
using PairElimination = BasicElimination<PairStorage>;

// A pivot candidate: the first entry of largest magnitude, in row order, of
// the trailing block still to be eliminated.
struct Pivot {
  int row;
  int column;
  long double magnitude;
};

// Copies rows and columns 1..order of matrix into the elimination and pivots
// until the next pivot is not larger than the tolerance or order pivots are
// taken; returns their number, the rank.
template <class Storage>
int Eliminate(const RealMatrix& matrix, int order, BasicElimination<Storage>& elimination);

// The same in pairs of doubles. Returns false, with the floating-point status
// flags as they were on entry, when an entry may not have been kept exactly
// (matrix not finite, range of double exceeded, x87 precision lowered) or an
// arithmetic fault was raised; the elimination must then be done with
// ExtendedStorage. Returns true with the flags that Eliminate would have
// raised, except that FE_INEXACT may also come from the stores.
bool EliminateInPairs(const RealMatrix& matrix, int order, PairElimination& elimination, int& rank);

// Pivot step k with the pivot at (pr, pc), pr, pc >= k: exchanges columns k
// and pc over all rows, then rows k and pr over columns k..order, divides row
// k right of the pivot by the pivot and subtracts multiples of it from rows
// k + 1..order in columns k + 1..order. Returns the pivot candidate for step
// k + 1, found while those entries are updated.
template <class Storage>
Pivot EliminationStep(BasicElimination<Storage>& elimination, int k, int pr, int pc);

// The unit null vector of the eliminated matrix of the given rank < order,
// mapped back through the column permutation into vector(1..order).
template <class Storage>
void BackSubstitute(const BasicElimination<Storage>& elimination, int rank, RealVector& vector);
