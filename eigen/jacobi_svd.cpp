/*
 * Computes the singular value decomposition of a k x k row-major matrix by one-sided Jacobi.
 * OrthogonaliseColumns rotates a copy of the columns and applies the same rotations to v, starting
 * from the identity. The final column lengths become sigma, and u takes each long enough column
 * divided by its length. The short columns are then rebuilt by CompleteColumn, which keeps them
 * orthogonal to every normalised column and to the columns rebuilt before them.
 */
#include "eigen/jacobi_svd.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace kit::eigen {

namespace {

using Reals = std::vector<long double>;

// Row-major offset; At(k, 0, k) equals k * k, which is why it also serves as the entry count.
std::size_t At(int row, int column, int columns) {
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column);
}

// Column j of the k x k matrix a (row by row) as a dot product with column l
// of b.
long double ColumnDot(const Reals& a, int j, const Reals& b, int l, int k) {
  long double sum = 0;
  for (int r = 0; r < k; ++r) sum += a[At(r, j, k)] * b[At(r, l, k)];
  return sum;
}

constexpr long double Tolerance = 8 * std::numeric_limits<long double>::epsilon();
constexpr int MaxSweeps = 100;

// Rotates the columns of a, and the same rotations into v, until every two
// columns of a are orthogonal.
void OrthogonaliseColumns(Reals& a, Reals& v, int k) {
  Reals squares(static_cast<std::size_t>(k));
  for (int sweep = 0; sweep < MaxSweeps; ++sweep) {
    for (int j = 0; j < k; ++j) squares[static_cast<std::size_t>(j)] = ColumnDot(a, j, a, j, k);
    bool rotated = false;
    for (int p = 0; p < k - 1; ++p)
      for (int q = p + 1; q < k; ++q) {
        long double& alpha = squares[static_cast<std::size_t>(p)];
        long double& beta = squares[static_cast<std::size_t>(q)];
        const long double gamma = ColumnDot(a, p, a, q, k);
        // A zero column makes both gamma and the bound exactly 0, so its pairs are skipped and
        // never divided by.
        if (std::fabs(gamma) <= Tolerance * std::sqrt(alpha) * std::sqrt(beta)) continue;
        rotated = true;
        const long double zeta = (beta - alpha) / (2 * gamma);
        // t is the root of smaller magnitude of t² + 2 zeta t - 1 = 0, so |t| <= 1, written
        // without cancellation; for example, zeta = 0 (equal lengths) gives t = 1, c = s = 1/√2, a
        // 45-degree turn.
        const long double t = (zeta >= 0 ? 1 : -1) / (std::fabs(zeta) + std::sqrt(1 + zeta * zeta));
        const long double c = 1 / std::sqrt(1 + t * t);
        const long double s = c * t;
        for (Reals* matrix : {&a, &v})
          for (int r = 0; r < k; ++r) {
            long double& xp = (*matrix)[At(r, p, k)];
            long double& xq = (*matrix)[At(r, q, k)];
            const long double oldP = xp;
            xp = c * oldP - s * xq;
            xq = s * oldP + c * xq;
          }
        alpha -= t * gamma;
        beta += t * gamma;
      }
    if (!rotated) break;
  }
}

// Column j of u, not yet set, as the unit vector e_i farthest from the kept
// columns, made orthogonal to them.
void CompleteColumn(Reals& u, const std::vector<bool>& kept, int j, int k) {
  Reals best;
  // Starting below any length means the first candidate is always taken, so best is filled before
  // the division below.
  long double bestLength = -1;
  for (int e = 0; e < k; ++e) {
    Reals candidate(static_cast<std::size_t>(k), 0.0L);
    candidate[static_cast<std::size_t>(e)] = 1;
    for (int pass = 0; pass < 2; ++pass)  // twice, for orthogonality to the last bits
      for (int l = 0; l < k; ++l) {
        // Only kept columns are projected out; the columns not yet set are still all zero.
        if (!kept[static_cast<std::size_t>(l)]) continue;
        long double dot = 0;
        for (int r = 0; r < k; ++r) dot += u[At(r, l, k)] * candidate[static_cast<std::size_t>(r)];
        for (int r = 0; r < k; ++r) candidate[static_cast<std::size_t>(r)] -= dot * u[At(r, l, k)];
      }
    long double length = 0;
    for (long double x : candidate) length += x * x;
    length = std::sqrt(length);
    if (length > bestLength) {
      bestLength = length;
      best = candidate;
    }
  }
  for (int r = 0; r < k; ++r) u[At(r, j, k)] = best[static_cast<std::size_t>(r)] / bestLength;
}

}  // namespace

JacobiSvdResult JacobiSvd(const std::vector<long double>& matrix, int k) {
  assert(k >= 0 && matrix.size() == At(k, 0, k));
  JacobiSvdResult result;
  Reals a = matrix;
  result.v.assign(At(k, 0, k), 0.0L);
  // v starts as the identity, so after the sweeps it holds the product of the rotations.
  for (int j = 0; j < k; ++j) result.v[At(j, j, k)] = 1;
  OrthogonaliseColumns(a, result.v, k);

  result.sigma.resize(static_cast<std::size_t>(k));
  long double largest = 0;
  for (int j = 0; j < k; ++j) {
    result.sigma[static_cast<std::size_t>(j)] = std::sqrt(ColumnDot(a, j, a, j, k));
    largest = std::max(largest, result.sigma[static_cast<std::size_t>(j)]);
  }
  Reals& u = result.u;
  u.assign(At(k, 0, k), 0.0L);
  std::vector<bool> kept(static_cast<std::size_t>(k), false);
  for (int j = 0; j < k; ++j) {
    const long double length = result.sigma[static_cast<std::size_t>(j)];
    // Example: with k = 3 the cut-off is 24 ε times the largest length; a column at or below it is
    // left zero here.
    if (length <= k * Tolerance * largest || length == 0) continue;
    for (int r = 0; r < k; ++r) u[At(r, j, k)] = a[At(r, j, k)] / length;
    kept[static_cast<std::size_t>(j)] = true;
  }
  // This runs after every long column is marked, so each rebuilt column is orthogonal to all of
  // them, and marking it afterwards makes later rebuilt columns orthogonal to it too.
  for (int j = 0; j < k; ++j) {
    if (kept[static_cast<std::size_t>(j)]) continue;
    CompleteColumn(u, kept, j, k);
    kept[static_cast<std::size_t>(j)] = true;
  }
  return result;
}

}  // namespace kit::eigen
