#include "eigen/internal/householder.h"

#include <cmath>

namespace kit::eigen {

void Tridiagonalize(RealMatrix& work, int order) {
  const int n = order;
  long double largest = 0.0L;
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j)
      if (std::fabs(work(i, j)) > largest) largest = std::fabs(work(i, j));
  if (!(largest > 0.0L)) return;

  // One tolerance for the whole reduction, relative to the input.
  const long double tol = largest * 1e-14L;
  if (n < 3) return;

  HouseholderReduction reduction{work, n, tol, {}, {}, {}};

  for (int k = 1; k <= n - 2; ++k) {
    long double s = 0.0L;
    for (int j = k + 1; j <= n; ++j) s = s + work(k, j) * work(k, j);
    // sigma takes the sign opposite to W(k, k + 1), so that W(k, k + 1) - sigma
    // adds magnitudes and cannot cancel.
    const long double sigma = work(k, k + 1) > 0.0L ? -std::sqrt(s) : std::sqrt(s);
    if (std::fabs(sigma) <= static_cast<long double>(n - k) * tol) continue;
    HouseholderStep(reduction, k, sigma);
  }
}

void HouseholderStep(HouseholderReduction& reduction, int k, long double sigma) {
  RealMatrix& W = reduction.work;
  const int n = reduction.order;
  RealVector& w = reduction.w;
  RealVector& p = reduction.p;
  RealVector& q = reduction.q;

  // h = ||v||^2 for v = (a - sigma, W(k, k + 2..n)), because sigma^2 = s.
  const long double a = W(k, k + 1);
  const long double h = (2.0L * sigma) * (sigma - a);
  const long double alpha = std::sqrt(h);
  if (alpha <= reduction.tol) return;

  const long double rho = 1.0L / alpha;
  w(k + 1) = (a - sigma) * rho;
  for (int j = k + 2; j <= n; ++j) w(j) = W(k, j) * rho;

  for (int i = k + 1; i <= n; ++i) {
    long double sum = 0.0L;
    for (int j = k + 1; j <= n; ++j) sum = sum + W(i, j) * w(j);
    p(i) = sum;
  }
  long double K = 0.0L;
  for (int j = k + 1; j <= n; ++j) K = K + w(j) * p(j);
  for (int i = k + 1; i <= n; ++i) q(i) = (p(i) - K * w(i)) * 2.0L;

  // H B H = B - 2 w p^T - 2 p w^T + 4 K w w^T = B - w q^T - q w^T.
  W(k, k + 1) = sigma;
  W(k + 1, k) = sigma;
  for (int i = k + 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) {
      W(i, j) = (W(i, j) - w(i) * q(j)) - q(i) * w(j);
      W(j, i) = W(i, j);
    }
}

}  // namespace kit::eigen
