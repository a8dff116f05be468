#pragma once

#include "eigen/real_matrix.h"

namespace kit::eigen {

// Reduction of a symmetric matrix to tridiagonal form by Householder
// similarity transformations (Wilkinson & Reinsch, Handbook for Automatic
// Computation II, tred1; Golub & Van Loan, Matrix Computations).
// The reflections are applied and forgotten: nothing is accumulated.
// Departures from the textbook form, on purpose: the rows are reduced from the
// top (tred1 starts from the last row), without scaling, and a row is skipped
// below a tolerance fixed once from the largest entry of the input.

// On entry: work holds a symmetric matrix W of the given order (both triangles
// read). On exit: rows and columns 1..order hold T = Q^T W Q, of which only
// the band is meaningful: diagonal work(i, i) and off-diagonal
// work(i, i + 1) == work(i + 1, i), bitwise equal. Entries beyond the band are
// not cleared: after reflection k, row and column k beyond the band keep the
// values they had before it. Orders below 3, and the zero matrix, are left
// unchanged; so is every row whose part beyond the diagonal is below
// (order - k) * tol, where tol = 1e-14 * max |W(i, j)| over the upper triangle.
void Tridiagonalize(RealMatrix& work, int order);

// One reduction in progress: the matrix, its order, the fixed tolerance, and
// the three vectors of a reflection (elements k + 1..order are used).
struct HouseholderReduction {
  RealMatrix& work;
  int order;
  long double tol;
  RealVector w;  // unit reflection vector, H = I - 2 w w^T
  RealVector p;  // B w
  RealVector q;  // 2 (p - (w^T p) w)
};

// Reflection k, for sigma = -sign(W(k, k + 1)) * ||W(k, k + 1..order)||: sets
// W(k, k + 1) = W(k + 1, k) = sigma and replaces the trailing block B
// (rows and columns k + 1..order) by H B H = B - w q^T - q w^T, upper triangle
// computed and mirrored. Does nothing when ||v|| <= tol, v the unnormalised
// reflection vector.
void HouseholderStep(HouseholderReduction& reduction, int k, long double sigma);

}  // namespace kit::eigen
