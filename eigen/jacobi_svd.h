#pragma once

#include <vector>

namespace kit::eigen {

// The singular value decomposition M = U Σ Vᵀ of a real k x k matrix, in
// 80-bit extended precision, by one-sided Jacobi (Hestenes, Inversion of
// matrices by biorthogonalization and related results, J. SIAM 6, 1958;
// Demmel & Veselić, Jacobi's method is more accurate than QR, SIAM J. Matrix
// Anal. Appl. 13, 1992): plane rotations V applied to the columns of A = M
// until every two columns are orthogonal, when A = M V = U Σ. Each rotation
// makes its pair of columns orthogonal by the smaller of the two angles that
// do (Demmel and Veselić's choice); sweeps over the pairs (p, q), p < q, in
// row order repeat until a sweep needs none.
// Departures from the textbook form, on purpose: a pair counts as orthogonal
// when |a_pᵀ a_q| <= 8 ε ‖a_p‖ ‖a_q‖ (ε of long double); the squared column
// lengths are carried through the rotations of a sweep (α - tγ and β + tγ, as
// in the two-sided method) and taken afresh at the start of the next; the
// sweeps stop after 100 without a failure (for the small k it serves, a
// handful suffice); the singular values are not sorted.
//
// On entry: `matrix` holds M row by row (k >= 0, k² entries; not changed).
// On exit:
//   - sigma(j) >= 0, j = 0..k-1, the length of column j of M V, in the order
//     the columns come out of the rotations;
//   - v: the orthogonal product of the rotations, row by row;
//   - u: column j is column j of M V over sigma(j); where sigma(j) <= k 8 ε
//     max σ (or is 0), column j is instead the unit vector e_i that is
//     farthest from the columns kept so far, made orthogonal to them (twice,
//     for the last bits): U is orthogonal also for a singular M, and
//     M = U Σ Vᵀ holds to about that bound, the replaced columns meeting
//     singular values below it.
struct JacobiSvdResult {
  std::vector<long double> u;      // row r, column j at r k + j
  std::vector<long double> sigma;  // k values
  std::vector<long double> v;      // row r, column j at r k + j
};

JacobiSvdResult JacobiSvd(const std::vector<long double>& matrix, int k);

}  // namespace kit::eigen
