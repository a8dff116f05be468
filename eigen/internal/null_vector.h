#pragma once

#include <array>
#include <cassert>

#include "eigen/real_matrix.h"

namespace kit::eigen {

// A null vector of a square matrix by Gaussian elimination with complete
// pivoting (Golub & Van Loan, Matrix Computations, complete pivoting and
// numerical rank): P M Q = L U with U unit upper triangular on its first r
// rows gives Ker M = Q Ker U, and Ker U is spanned by back-substitution after
// setting the free variables r + 1..n to 1. The rank r is the number of pivots
// larger than tol = 1e-9 * max |M(i, j)| (a pivot equal to tol is not
// accepted).
// Departure from the textbook, on purpose: the solver's eigenvectors are these
// null vectors of A - lambda I, with a fixed rank tolerance, instead of inverse
// iteration (Wilkinson & Reinsch, tinvit) or accumulated transformations
// (tql2); x spans Ker(A - lambda I) when lambda is a simple eigenvalue and no
// other eigenvalue lies within the tolerance of it. With rank < order - 1, x
// is one vector of a numerical null space of several dimensions, a mixture of
// the eigenvectors of every eigenvalue that near lambda; the solver then
// refines it by inverse iteration (inverse_iteration.h).

// Reads rows and columns 1..order of matrix (1 <= order <= MaxOrder) and does
// not change it. Writes vector(1..order) and rank. When rank < order, vector
// is a unit vector with M x ~ 0; for rank = order - 1 its component belonging
// to the free variable is positive. When rank == order, vector is 0.
void NullVector(const RealMatrix& matrix, int order, RealVector& vector, int& rank);

// The elimination in progress: a copy of rows and columns 1..order of the
// matrix, and the column permutation, column[i] being the index in the matrix
// as passed of the column that now stands at position i. After step k, row k
// holds in columns k + 1..order the pivot row divided by the pivot; entries
// left of the diagonal are stale.
struct Elimination {
  // Row by row with the stride of a RealMatrix; only the order x order part is
  // set. Not a RealMatrix, which clears all its 50 x 50 entries: at small
  // orders that would cost more than the elimination.
  std::array<long double, MaxOrder * MaxOrder> element;
  std::array<int, MaxOrder + 1> column;  // 1-based
  int order;

  long double& operator()(int i, int j) {
    assert(i >= 1 && i <= order && j >= 1 && j <= order);
    return element[(i - 1) * MaxOrder + (j - 1)];
  }
  long double operator()(int i, int j) const {
    assert(i >= 1 && i <= order && j >= 1 && j <= order);
    return element[(i - 1) * MaxOrder + (j - 1)];
  }
};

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
int Eliminate(const RealMatrix& matrix, int order, Elimination& elimination);

// Pivot step k with the pivot at (pr, pc), pr, pc >= k: exchanges columns k
// and pc over all rows, then rows k and pr over columns k..order, divides row
// k right of the pivot by the pivot and subtracts multiples of it from rows
// k + 1..order in columns k + 1..order. Returns the pivot candidate for step
// k + 1, found while those entries are updated.
Pivot EliminationStep(Elimination& elimination, int k, int pr, int pc);

// The unit null vector of the eliminated matrix of the given rank < order,
// mapped back through the column permutation into vector(1..order).
void BackSubstitute(const Elimination& elimination, int rank, RealVector& vector);

}  // namespace kit::eigen
