#include "eigen/symmetric_eigen.h"

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "eigen/internal/householder.h"
#include "eigen/internal/inverse_iteration.h"
#include "eigen/internal/null_vector.h"
#include "eigen/internal/tridiagonal_ql.h"

namespace kit::eigen {

// The constants below and the bit-for-bit reproducibility of the results
// assume the x87 extended type.
static_assert(std::numeric_limits<long double>::digits == 64);

namespace {

long double LargestMagnitude(const RealMatrix& a, int n) {
  long double largest = 0.0L;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      if (std::fabs(a(i, j)) > largest) largest = std::fabs(a(i, j));
  return largest;
}

// Selection sort of the diagonal by non-increasing magnitude; of equal
// magnitudes the one found first stays first.
void SortDiagonalByMagnitude(RealMatrix& w, int n) {
  for (int i = 1; i <= n - 1; ++i) {
    int b = i;
    for (int j = i + 1; j <= n; ++j)
      if (std::fabs(w(j, j)) > std::fabs(w(b, b))) b = j;
    if (b > i) std::swap(w(i, i), w(b, b));
  }
}

}  // namespace

void SymmetricEigenSolve(RealMatrix& matrix, int order, int maxCount, int& count, RealVector& eigenvalues,
                         RealMatrix& eigenvectors) {
  // An order the arrays cannot hold is the caller's fault: refused in every
  // build before anything is read, never read or written past the arrays.
  if (order < 1 || order > MaxOrder)
    throw std::out_of_range("SymmetricEigenSolve: order " + std::to_string(order) + " is outside 1.." +
                            std::to_string(MaxOrder) + ", the capacity of its arrays");
  const int n = order;
  RealMatrix& a = matrix;

  if (LargestMagnitude(a, n) < 1e-10L) {
    count = 0;
    return;
  }
  if (n == 1) {
    eigenvalues(1) = a(1, 1);
    eigenvectors(1, 1) = 1.0L;
    count = 1;
    return;
  }

  RealMatrix w;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) w(i, j) = a(i, j);
  Tridiagonalize(w, n);
  TridiagonalQL(w, n);
  SortDiagonalByMagnitude(w, n);

  // Eigenvalues that are negligible relative to A are dropped; being sorted,
  // the retained ones come first.
  const long double threshold = 1e-10L * LargestMagnitude(a, n);
  int retained = 0;
  for (int i = 1; i <= n; ++i) {
    if (std::fabs(w(i, i)) <= threshold) {
      eigenvalues(i) = 0.0L;
    } else {
      ++retained;
      eigenvalues(retained) = w(i, i);
    }
  }

  bool close = false;
  for (int k = 1; k <= retained - 1; ++k) {
    const long double l1 = eigenvalues(k);
    const long double l2 = eigenvalues(k + 1);
    if ((std::fabs(l1) + std::fabs(l2)) * 1e-7L > std::fabs(l1 - l2)) close = true;
  }

  count = retained > maxCount ? maxCount : retained;
  if (count <= 0) return;

  // With close eigenvalues, each found eigenpair is deflated out of A before
  // the next: x then belongs to an eigenvalue near 0, and the null vector for
  // an equal eigenvalue comes out orthogonal to x.
  //
  // The elimination's vector is not always an eigenvector of lambda:
  //   - a null space of A - lambda I of more than one dimension at the
  //     elimination's tolerance (1e-9 max |A - lambda I|, coarser than the
  //     retention threshold) holds the eigenvectors of every eigenvalue within
  //     that tolerance of lambda, the null vector of a singular A beside a
  //     small kept lambda or a neighbour that is not close by the test above,
  //     and back-substitution returns a mixture of them;
  //   - a deflated matrix carries the rounding of every term taken out of it,
  //     lambda_j times the error of x_j, which can be as large as a small
  //     eigenvalue still in it.
  // In those cases the vector is held against A as passed, and unless it is an
  // eigenvector of it to working accuracy (as for a truly repeated
  // eigenvalue), it is refined by inverse iteration on A - lambda I, which
  // separates lambda's own eigenvector from the others, and made orthogonal to
  // the vectors already found. A simple eigenvalue of an undeflated matrix
  // keeps the elimination's vector bit for bit.
  const long double accuracy = WorkingAccuracy(n, LargestMagnitude(a, n));
  std::optional<RealMatrix> undeflated;
  if (close) undeflated = a;
  RealVector x;
  for (int k = 1; k <= count; ++k) {
    const long double lambda = eigenvalues(k);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) w(i, j) = a(i, j);
    for (int i = 1; i <= n; ++i) w(i, i) = w(i, i) - lambda;

    int rank = 0;
    NullVector(w, n, x, rank);
    if (rank >= n) throw EigenSolverFailure("calculation accuracy error occurred.");
    if (rank < n - 1 || close) {
      if (close) {
        for (int i = 1; i <= n; ++i)
          for (int j = 1; j <= n; ++j) w(i, j) = (*undeflated)(i, j);
        for (int i = 1; i <= n; ++i) w(i, i) = w(i, i) - lambda;
      }
      if (Residual(w, n, x) > accuracy) RefineByInverseIteration(w, n, eigenvectors, k - 1, accuracy, x);
    }

    for (int i = 1; i <= n; ++i) eigenvectors(i, k) = x(i);
    if (close)
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) a(i, j) = a(i, j) - (lambda * x(i)) * x(j);
  }
}

}  // namespace kit::eigen
