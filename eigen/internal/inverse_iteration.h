#pragma once

#include "eigen/real_matrix.h"

namespace kit::eigen {

// Refinement of an eigenvector by inverse iteration (Wilkinson, The Algebraic
// Eigenvalue Problem, ch. 9; Golub & Van Loan, Matrix Computations, inverse
// iteration): with B = A - lambda I for a computed eigenvalue lambda, each
// step solves B y = x and normalises y. The component of x along an
// eigenvector of eigenvalue mu is multiplied by 1 / (mu - lambda), so the
// eigenvector of the eigenvalue nearest lambda wins over every other by the
// ratio of their distances to lambda: about max |A| 2^-64 / (gap) per step.
//
// The solver needs it where the elimination of B finds more than one null
// direction at its pivot tolerance: then B's numerical null space holds, next
// to the eigenvector of lambda, the eigenvectors of every eigenvalue within
// the tolerance of lambda (the zero eigenvalue of a singular A beside a small
// kept lambda, or a neighbour closer than the tolerance), and the
// back-substitution returns a mixture of them.

// The rounding level of a residual: an eigenvector whose residual
// max_i |(B x)(i)| is at most order * 2^-64 * max |A(i, j)| is an eigenvector
// to working accuracy, and inverse iteration cannot improve it.
long double WorkingAccuracy(int order, long double largestMagnitude);

// max_i |(B x)(i)| over rows 1..order.
long double Residual(const RealMatrix& shifted, int order, const RealVector& vector);

// Reads rows and columns 1..order of shifted = A - lambda I (not changed),
// columns 1..found of eigenvectors (unit eigenvectors already returned for
// other eigenvalues) and vector(1..order), a unit start vector; writes the
// refined unit vector into vector(1..order).
//
// B is factorised once, P B Q = L U by elimination with complete pivoting,
// and every pivot smaller in magnitude than 2^-64 max |B| is replaced by that
// value with its sign (Wilkinson's perturbation of a singular B: the solve
// then amplifies the null direction instead of dividing by zero). Each step
// solves with the factors, normalises, and removes the components along the
// found eigenvectors (classical Gram-Schmidt, twice), so that an eigenvalue
// that the elimination could not tell from one found before still gets an
// orthogonal vector. At least two steps and at most eight are taken; the
// iteration stops once the residual is within `accuracy`, and the vector of
// smallest residual is kept. Its sign is chosen so that it points the way of
// the start vector (a non-negative dot product).
void RefineByInverseIteration(const RealMatrix& shifted, int order, const RealMatrix& eigenvectors, int found,
                              long double accuracy, RealVector& vector);

}  // namespace kit::eigen
