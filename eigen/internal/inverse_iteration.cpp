#include "eigen/internal/inverse_iteration.h"

#include <array>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

namespace kit::eigen {

namespace {

constexpr long double RoundingUnit = 0x1p-64L;
constexpr int MinimumSteps = 2;
constexpr int MaximumSteps = 8;

// P B Q = L U: L unit lower triangular below the diagonal of `element`, U on
// and above it; row[k] and column[k] are the indices in B of the row and
// column at position k.
struct Factors {
  RealMatrix element;
  std::array<int, MaxOrder + 1> row;
  std::array<int, MaxOrder + 1> column;
};

void Factorise(const RealMatrix& b, int n, Factors& f) {
  long double largest = 0.0L;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      f.element(i, j) = b(i, j);
      largest = std::fmax(largest, std::fabs(b(i, j)));
    }
  for (int k = 1; k <= n; ++k) f.row[k] = f.column[k] = k;
  const long double floor = RoundingUnit * largest;

  for (int k = 1; k <= n; ++k) {
    int pr = k, pc = k;
    for (int i = k; i <= n; ++i)
      for (int j = k; j <= n; ++j)
        if (std::fabs(f.element(i, j)) > std::fabs(f.element(pr, pc))) {
          pr = i;
          pc = j;
        }
    if (pr != k) {
      std::swap(f.row[k], f.row[pr]);
      for (int j = 1; j <= n; ++j) std::swap(f.element(k, j), f.element(pr, j));
    }
    if (pc != k) {
      std::swap(f.column[k], f.column[pc]);
      for (int i = 1; i <= n; ++i) std::swap(f.element(i, k), f.element(i, pc));
    }
    long double& pivot = f.element(k, k);
    if (std::fabs(pivot) < floor) pivot = std::signbit(pivot) ? -floor : floor;
    for (int i = k + 1; i <= n; ++i) {
      const long double l = f.element(i, k) / pivot;
      f.element(i, k) = l;
      for (int j = k + 1; j <= n; ++j) f.element(i, j) = f.element(i, j) - l * f.element(k, j);
    }
  }
}

// y = B^-1 x through the factors: L z = P x, U w = z, y = Q w.
void Solve(const Factors& f, int n, const RealVector& x, RealVector& y) {
  RealVector z;
  for (int i = 1; i <= n; ++i) {
    long double s = x(f.row[i]);
    for (int j = 1; j < i; ++j) s = s - f.element(i, j) * z(j);
    z(i) = s;
  }
  for (int i = n; i >= 1; --i) {
    long double s = z(i);
    for (int j = i + 1; j <= n; ++j) s = s - f.element(i, j) * z(j);
    z(i) = s / f.element(i, i);
  }
  for (int i = 1; i <= n; ++i) y(f.column[i]) = z(i);
}

long double Length(const RealVector& x, int n) {
  // Scaled by the largest component first: after a solve with a perturbed
  // pivot the components can be near 1 / (2^-64 max |B|).
  long double largest = 0.0L;
  for (int i = 1; i <= n; ++i) largest = std::fmax(largest, std::fabs(x(i)));
  if (largest == 0.0L) return 0.0L;
  long double sum = 0.0L;
  for (int i = 1; i <= n; ++i) sum += (x(i) / largest) * (x(i) / largest);
  return largest * std::sqrt(sum);
}

// x / |x|; false when x is 0.
bool Normalise(RealVector& x, int n) {
  const long double length = Length(x, n);
  if (length == 0.0L) return false;
  for (int i = 1; i <= n; ++i) x(i) = x(i) / length;
  return true;
}

void RemoveFoundDirections(const RealMatrix& v, int found, int n, RealVector& x) {
  for (int pass = 0; pass < 2; ++pass)
    for (int k = 1; k <= found; ++k) {
      long double dot = 0.0L;
      for (int i = 1; i <= n; ++i) dot += v(i, k) * x(i);
      for (int i = 1; i <= n; ++i) x(i) = x(i) - dot * v(i, k);
    }
}

}  // namespace

long double WorkingAccuracy(int order, long double largestMagnitude) {
  return static_cast<long double>(order) * RoundingUnit * largestMagnitude;
}

long double Residual(const RealMatrix& b, int n, const RealVector& x) {
  long double worst = 0.0L;
  for (int i = 1; i <= n; ++i) {
    long double s = 0.0L;
    for (int j = 1; j <= n; ++j) s += b(i, j) * x(j);
    worst = std::fmax(worst, std::fabs(s));
  }
  return worst;
}

void RefineByInverseIteration(const RealMatrix& shifted, int order, const RealMatrix& eigenvectors, int found,
                              long double accuracy, RealVector& vector) {
  assert(order >= 1 && order <= MaxOrder && found >= 0 && found < order);
  const int n = order;
  Factors factors;
  Factorise(shifted, n, factors);

  const RealVector start = vector;
  RealVector x = start;
  RealVector best = start;
  long double bestResidual = std::numeric_limits<long double>::infinity();
  RealVector y;
  for (int step = 1; step <= MaximumSteps; ++step) {
    Solve(factors, n, x, y);
    if (!Normalise(y, n)) break;
    // Without the found directions nothing may be left when the start lay in
    // their span; the step is then kept as it came from the solve.
    RealVector orthogonal = y;
    RemoveFoundDirections(eigenvectors, found, n, orthogonal);
    x = Normalise(orthogonal, n) ? orthogonal : y;
    const long double residual = Residual(shifted, n, x);
    if (residual < bestResidual) {
      best = x;
      bestResidual = residual;
    }
    if (step >= MinimumSteps && bestResidual <= accuracy) break;
  }

  long double dot = 0.0L;
  for (int i = 1; i <= n; ++i) dot += best(i) * start(i);
  const long double sign = dot < 0.0L ? -1.0L : 1.0L;
  for (int i = 1; i <= n; ++i) vector(i) = sign * best(i);
}

}  // namespace kit::eigen
