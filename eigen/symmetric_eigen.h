#pragma once

#include "eigen/eigen_failure.h"
#include "eigen/real_matrix.h"

namespace kit::eigen {

// Eigenvalues and unit eigenvectors of a real symmetric matrix A of order n
// (1 <= n <= MaxOrder), in 80-bit extended precision: Householder tridiagonal
// reduction and shifted QL iteration for the eigenvalues (Wilkinson & Reinsch,
// Handbook for Automatic Computation II, tred1 and tql1; Golub & Van Loan,
// Matrix Computations), and each eigenvector as a null vector of A - lambda I
// by elimination with complete pivoting.
// Departure from the textbook, on purpose: the eigenvectors are not
// accumulated from the transformations (tred2, tql2); a repeated eigenvalue is
// handled by deflating A instead.
// Where the elimination cannot single out lambda's vector (its tolerance
// leaves more than one null direction: an eigenvalue of A within 1e-9
// max |A - lambda I| of lambda, such as the 0 of a singular A beside a small
// kept lambda), and wherever A has been deflated, the vector is checked
// against A as passed: unless its residual |A x - lambda x| is within
// n 2^-64 max |A| already, it is refined by inverse iteration on A - lambda I
// (Wilkinson, The Algebraic Eigenvalue Problem; Golub & Van Loan) and made
// orthogonal to the vectors found before it. A simple eigenvalue of a matrix
// that is not deflated keeps the elimination's vector as it is.
//
// Reads rows and columns 1..n of matrix (both triangles; symmetry is assumed,
// not checked). Returns in count the number of eigenpairs, at most maxCount:
//   - count = 0 and nothing else written when max |A(i, j)| < 1e-10;
//   - otherwise eigenvalues(1..n) holds the eigenvalues with
//     |lambda| > 1e-10 * max |A(i, j)|, in order of non-increasing magnitude,
//     followed by zeros (all of them, also beyond count; only element 1 when
//     n = 1);
//   - column k of eigenvectors, rows 1..n, is the unit eigenvector of
//     eigenvalues(k), k = 1..count, orthogonal to the other columns to about
//     the residual over their eigenvalues' gap (to a few n 2^-64 for
//     eigenvalues that the elimination cannot tell apart); other columns and
//     rows are untouched.
// matrix is left unchanged unless two neighbouring retained eigenvalues are
// close (|l1 - l2| < 1e-7 * (|l1| + |l2|)); then each computed eigenpair is
// deflated out of it in turn, A <- A - (lambda x) x^T, so that a repeated
// eigenvalue yields orthogonal eigenvectors.
//
// Throws std::out_of_range, naming n and MaxOrder, when n is outside
// 1..MaxOrder, before anything is read or written: the caller's fault, not a
// failure to show the user.
// Throws EigenSolverFailure("calculation accuracy error occurred.") when
// A - lambda I has full rank for a returned lambda, and
// EigenSolverFailure("QL3 is called too many times") when the QL iteration
// exceeds its step budget; the outputs are then partly written.
void SymmetricEigenSolve(RealMatrix& matrix, int order, int maxCount, int& count, RealVector& eigenvalues,
                         RealMatrix& eigenvectors);

}  // namespace kit::eigen
