#pragma once

// Matrices for the solver's tests and benchmarks. The random ones come from a
// fixed-seed std::mt19937_64 mapped to reals here, not through the standard
// distributions, so that every platform builds the same matrices.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "eigen/real_matrix.h"

namespace kit::eigen {

namespace eigen_test {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : engine_(seed) {}

  // Uniform on [lo, hi): all 64 bits of the draw fit the extended significand.
  long double Uniform(long double lo, long double hi) {
    const long double u = static_cast<long double>(engine_()) * 0x1p-64L;
    return lo + (hi - lo) * u;
  }
  bool Coin() { return (engine_() >> 63) != 0; }

 private:
  std::mt19937_64 engine_;
};

inline RealMatrix FromRows(std::initializer_list<std::initializer_list<long double>> rows) {
  RealMatrix a;
  int i = 0;
  for (const auto& row : rows) {
    ++i;
    int j = 0;
    for (long double value : row) a(i, ++j) = value;
  }
  return a;
}

inline RealMatrix FromRows(const std::vector<std::vector<long double>>& rows) {
  RealMatrix a;
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < rows[i].size(); ++j) a(int(i) + 1, int(j) + 1) = rows[i][j];
  return a;
}

inline RealMatrix Diagonal(std::initializer_list<long double> values) {
  RealMatrix a;
  int i = 0;
  for (long double value : values) {
    ++i;
    a(i, i) = value;
  }
  return a;
}

// Symmetric band with the given diagonal and off-diagonal.
inline RealMatrix Tridiagonal(const std::vector<long double>& d, const std::vector<long double>& e) {
  RealMatrix a;
  for (std::size_t i = 0; i < d.size(); ++i) a(int(i) + 1, int(i) + 1) = d[i];
  for (std::size_t i = 0; i < e.size(); ++i) {
    a(int(i) + 1, int(i) + 2) = e[i];
    a(int(i) + 2, int(i) + 1) = e[i];
  }
  return a;
}

inline RealMatrix RandomSymmetric(int n, Rng& rng) {
  RealMatrix a;
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) a(i, j) = a(j, i) = rng.Uniform(-1.0L, 1.0L);
  return a;
}

inline RealMatrix RandomDiagonal(int n, Rng& rng) {
  RealMatrix a;
  for (int i = 1; i <= n; ++i) a(i, i) = rng.Uniform(-1.0L, 1.0L);
  return a;
}

inline RealMatrix RandomTridiagonal(int n, Rng& rng) {
  RealMatrix a;
  for (int i = 1; i <= n; ++i) a(i, i) = rng.Uniform(-1.0L, 1.0L);
  for (int i = 1; i < n; ++i) a(i, i + 1) = a(i + 1, i) = rng.Uniform(-1.0L, 1.0L);
  return a;
}

// The analysis's product matrix E^T E / (N n (n - 1)^2) for the dominance
// matrix E of N subjects with random responses to all pairs of n stimuli.
// Every row of E sums to 0, so (1, ..., 1) spans a null space.
inline RealMatrix ProductMatrix(int n, int subjects, Rng& rng) {
  std::vector<std::vector<long double>> e(subjects, std::vector<long double>(n, 0.0L));
  for (int s = 0; s < subjects; ++s)
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const long double response = rng.Coin() ? 1.0L : -1.0L;
        e[s][i] += response;
        e[s][j] -= response;
      }
  const long double divisor = static_cast<long double>(subjects) * n * (n - 1) * (n - 1);
  RealMatrix a;
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) {
      long double sum = 0.0L;
      for (int s = 0; s < subjects; ++s) sum += e[s][i - 1] * e[s][j - 1];
      a(i, j) = a(j, i) = sum / divisor;
    }
  return a;
}

// a <- H a H for the reflection H = I - 2 v v^T / (v^T v), v(1..n).
inline void Reflect(RealMatrix& a, int n, const std::vector<long double>& v) {
  long double norm2 = 0.0L;
  for (int i = 1; i <= n; ++i) norm2 += v[i] * v[i];
  std::vector<long double> p(n + 1);
  for (int i = 1; i <= n; ++i) {
    long double sum = 0.0L;
    for (int j = 1; j <= n; ++j) sum += a(i, j) * v[j];
    p[i] = sum * 2.0L / norm2;
  }
  long double k = 0.0L;
  for (int i = 1; i <= n; ++i) k += v[i] * p[i];
  k /= norm2;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a(i, j) = a(i, j) - v[i] * p[j] - p[i] * v[j] + 2.0L * k * v[i] * v[j];
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j) a(j, i) = a(i, j);
}

// Q diag(spectrum) Q^T with Q a product of three random reflections: a
// symmetric matrix whose eigenvalues repeat, to rounding, where the spectrum
// repeats.
inline RealMatrix WithSpectrum(const std::vector<long double>& spectrum, Rng& rng) {
  const int n = int(spectrum.size());
  RealMatrix a;
  for (int i = 1; i <= n; ++i) a(i, i) = spectrum[i - 1];
  for (int reflection = 0; reflection < 3; ++reflection) {
    std::vector<long double> v(n + 1);
    for (int i = 1; i <= n; ++i) v[i] = rng.Uniform(-1.0L, 1.0L);
    Reflect(a, n, v);
  }
  return a;
}

// The shape of the analysis's product matrix: Q diag(0, spectrum) Q^T of
// order n = spectrum size + 1, with (1, ..., 1) / sqrt n, the first column of
// Q, spanning the null space (to rounding), as the rows of a dominance matrix
// sum to 0. Q is the reflection that takes e1 to that vector, followed by
// three random reflections that keep it.
inline RealMatrix WithSpectrumBesideConstantNullVector(const std::vector<long double>& spectrum, Rng& rng) {
  const int n = int(spectrum.size()) + 1;
  RealMatrix a;
  for (int i = 2; i <= n; ++i) a(i, i) = spectrum[i - 2];
  std::vector<long double> v(n + 1, -1.0L / std::sqrt(static_cast<long double>(n)));
  v[1] += 1.0L;
  Reflect(a, n, v);
  for (int reflection = 0; reflection < 3; ++reflection) {
    long double mean = 0.0L;
    for (int i = 1; i <= n; ++i) {
      v[i] = rng.Uniform(-1.0L, 1.0L);
      mean += v[i] / n;
    }
    for (int i = 1; i <= n; ++i) v[i] -= mean;
    Reflect(a, n, v);
  }
  return a;
}

inline long double LargestMagnitude(const RealMatrix& a, int n) {
  long double largest = 0.0L;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) largest = std::fmax(largest, std::fabs(a(i, j)));
  return largest;
}

}  // namespace eigen_test

}  // namespace kit::eigen
