#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cfenv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "eigen/symmetric_eigen.h"
#include "eigen/tests/test_matrices.h"
#include "testing/named_cases.h"

namespace kit::eigen {

// The bounds below are reachable only with the 64-bit significand.
static_assert(std::numeric_limits<long double>::digits == 64);

namespace {

using eigen_test::Rng;

enum class Kind { Random, Product, Diagonal, Tridiagonal, Repeated };

// Bounds in units of the extended rounding unit u = 2^-64 ~ 5.4e-20. On these
// matrices the residual max |A x - lambda x| / max |A| stays below 8 n^1.5 u
// and the loss of orthogonality below 10 n u (3.9e-17 and 1.1e-17 for
// n = 20); with repeated eigenvalues, whose blocks split at the fixed
// tolerance and whose vectors pass through the deflated matrix, they reach
// about twice that. The bounds allow a factor 2 above those. The same solver
// in double arithmetic leaves residuals above 200 n^1.5 u and loss of
// orthogonality above 500 n u on the same matrices, so it fails them.
struct Bounds {
  long double residual;
  long double orthogonality;
};

Bounds BoundsFor(Kind kind, int n) {
  const long double u = 0x1p-64L;
  const long double factor = kind == Kind::Repeated ? 32.0L : 16.0L;
  return {factor * n * std::sqrt(static_cast<long double>(n)) * u, factor * n * u};
}

struct PropertyCase {
  std::string name;
  Kind kind;
  int order;
};

const char* KindName(Kind kind) {
  static const char* const kNames[] = {"RandomSymmetric", "ProductMatrix", "RandomDiagonal", "RandomTridiagonal",
                                       "RepeatedEigenvalues"};
  return kNames[int(kind)];
}

// A spectrum with repeats: multiplicities 1, 2 and 3 in turn, random signs,
// and distinct magnitudes at least 0.5 / n apart, so that only the repeats
// are close.
std::vector<long double> RepeatedSpectrum(int n, Rng& rng) {
  std::vector<long double> spectrum;
  for (int slot = 0; int(spectrum.size()) < n; ++slot) {
    const long double magnitude = 1.0L + (slot + rng.Uniform(0.0L, 0.5L)) / n;
    const long double value = rng.Coin() ? magnitude : -magnitude;
    const int times = std::min(n - int(spectrum.size()), 1 + slot % 3);
    for (int t = 0; t < times; ++t) spectrum.push_back(value);
  }
  return spectrum;
}

RealMatrix MakeMatrix(const PropertyCase& c) {
  Rng rng(0x5eed0000u + 64u * unsigned(c.kind) + unsigned(c.order));
  switch (c.kind) {
    case Kind::Random: return eigen_test::RandomSymmetric(c.order, rng);
    case Kind::Product: return eigen_test::ProductMatrix(c.order, 30, rng);
    case Kind::Diagonal: return eigen_test::RandomDiagonal(c.order, rng);
    case Kind::Tridiagonal: return eigen_test::RandomTridiagonal(c.order, rng);
    case Kind::Repeated: return eigen_test::WithSpectrum(RepeatedSpectrum(c.order, rng), rng);
  }
  return {};
}

class SymmetricEigenPropertyTest : public test_support::NamedCaseTest<PropertyCase> {};

TEST_P(SymmetricEigenPropertyTest, ReturnsAccurateOrthonormalEigenpairs) {
  const PropertyCase c = GetParam();
  const int n = c.order;
  const RealMatrix original = MakeMatrix(c);
  const long double scale = eigen_test::LargestMagnitude(original, n);
  RealMatrix a = original;
  int count = -1;
  RealVector lambda;
  RealMatrix x;

  std::feclearexcept(FE_ALL_EXCEPT);
  SymmetricEigenSolve(a, n, n, count, lambda, x);
  EXPECT_FALSE(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW)) << "a floating-point fault was raised";

  ASSERT_GE(count, 1);
  ASSERT_LE(count, n);
  for (int k = 1; k <= count; ++k) {
    EXPECT_GT(std::fabs(lambda(k)), 1e-10L * scale);
    if (k > 1) {
      EXPECT_LE(std::fabs(lambda(k)), std::fabs(lambda(k - 1))) << "order at " << k;
    }
  }
  for (int k = count + 1; k <= n; ++k) EXPECT_EQ(lambda(k), 0.0L);

  long double worstResidual = 0.0L, worstLength = 0.0L, worstOrthogonality = 0.0L;
  for (int k = 1; k <= count; ++k) {
    long double length = 0.0L;
    for (int i = 1; i <= n; ++i) {
      long double r = -lambda(k) * x(i, k);
      for (int j = 1; j <= n; ++j) r += original(i, j) * x(j, k);
      worstResidual = std::fmax(worstResidual, std::fabs(r) / scale);
      length += x(i, k) * x(i, k);
    }
    worstLength = std::fmax(worstLength, std::fabs(length - 1.0L));
    // Eigenvectors of distinct eigenvalues are orthogonal up to about
    // residual / gap, so their product is weighted by the relative gap (at
    // most 1); those of equal eigenvalues are made orthogonal by the
    // deflation and count in full.
    for (int l = 1; l < k; ++l) {
      long double dot = 0.0L;
      for (int i = 1; i <= n; ++i) dot += x(i, k) * x(i, l);
      const long double gap = std::fabs(lambda(k) - lambda(l)) / scale;
      const long double weight = gap > 1e-7L ? std::fmin(gap, 1.0L) : 1.0L;
      worstOrthogonality = std::fmax(worstOrthogonality, std::fabs(dot) * weight);
    }
  }
  const Bounds bounds = BoundsFor(c.kind, n);
  EXPECT_LE(worstResidual, bounds.residual);
  EXPECT_LE(worstLength, bounds.orthogonality);
  EXPECT_LE(worstOrthogonality, bounds.orthogonality);

  switch (c.kind) {
    case Kind::Product:
      // E^T E / c with the rows of E summing to 0: (1, ..., 1) is a null
      // vector, whose eigenvalue is dropped; all others are positive.
      EXPECT_LE(count, n - 1);
      for (int k = 1; k <= count; ++k) EXPECT_GT(lambda(k), 0.0L);
      break;
    case Kind::Diagonal:
      // Nothing to rotate: the eigenvalues are the diagonal entries and the
      // eigenvectors the unit vectors, exactly, with the component +1.
      ASSERT_EQ(count, n);
      for (int k = 1; k <= n; ++k) {
        int ones = 0;
        for (int i = 1; i <= n; ++i) {
          if (x(i, k) == 1.0L) {
            ++ones;
            EXPECT_EQ(lambda(k), original(i, i));
          } else {
            EXPECT_EQ(x(i, k), 0.0L);
          }
        }
        EXPECT_EQ(ones, 1) << "eigenvector " << k;
      }
      break;
    case Kind::Random:
    case Kind::Tridiagonal:
    case Kind::Repeated:
      EXPECT_EQ(count, n);
      break;
  }
}

std::vector<PropertyCase> AllCases() {
  std::vector<PropertyCase> cases;
  for (Kind kind : {Kind::Random, Kind::Product, Kind::Diagonal, Kind::Tridiagonal, Kind::Repeated})
    for (int n = kind == Kind::Product ? 2 : 1; n <= MaxOrder; ++n)
      cases.push_back({std::string(KindName(kind)) + "_Order" + std::to_string(n), kind, n});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Orders1To50, SymmetricEigenPropertyTest, test_support::NamedCases(AllCases()),
                         test_support::CaseName);

}  // namespace

}  // namespace kit::eigen

namespace kit::eigen {

namespace {

// Matrices shaped like the analysis's product matrix, (1, ..., 1) spanning
// the null space, with eigenvalues that the elimination's tolerance,
// 1e-9 max |A - lambda I|, cannot tell apart: a kept eigenvalue between the
// retention threshold 1e-10 max |A| and that tolerance beside the null
// vector, or two kept ones closer than the tolerance but not close by the
// 1e-7 test. Back-substitution with more than one free variable mixes their
// vectors; each vector returned must still be an eigenvector of its own
// eigenvalue, orthogonal to the others and to the null vector.
struct SmallCase {
  std::string name;
  std::vector<long double> spectrum;  // the nonzero eigenvalues; 0 is added
};

class SmallAndNearlyEqualEigenvalues : public test_support::NamedCaseTest<SmallCase> {};

// Bounds, with u = 2^-64: a backward stable eigenvector has a residual
// |A x - lambda x| of a few n u max |A| plus the error of lambda itself (the
// QL iteration neglects off-diagonal elements below 1e-14 max |A|, which can
// move an eigenvalue of a cluster by about that much), whatever lambda; so
// relative to lambda it is that bound over lambda (about 1e-9 for lambda =
// 3e-10 max |A| at n = 8). Its component along the eigenvector of another
// eigenvalue mu is about the residual over |lambda - mu|: so the products of
// two eigenvectors are weighted by their relative gap (at most 1), and those
// of eigenvalues closer than 1e-7 max |A| count in full. The null vector's
// eigenvalue 0 is lambda away. A mixed vector misses all three by orders of
// magnitude: its residual is |lambda - mu| times the weight of the other
// vector, and the weight of the null vector in it is of order 1.
TEST_P(SmallAndNearlyEqualEigenvalues, EachVectorBelongsToItsOwnEigenvalue) {
  const SmallCase& c = GetParam();
  const int n = int(c.spectrum.size()) + 1;
  Rng rng(0x5a11u + unsigned(n));
  const RealMatrix original = eigen_test::WithSpectrumBesideConstantNullVector(c.spectrum, rng);
  const long double scale = eigen_test::LargestMagnitude(original, n);
  std::vector<long double> spectrum = c.spectrum;
  std::sort(spectrum.begin(), spectrum.end(), std::greater<>());
  RealMatrix a = original;
  int count = -1;
  RealVector lambda;
  RealMatrix x;
  std::feclearexcept(FE_ALL_EXCEPT);
  SymmetricEigenSolve(a, n, n, count, lambda, x);
  EXPECT_FALSE(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW)) << "a floating-point fault was raised";
  ASSERT_EQ(count, n - 1) << "every nonzero eigenvalue is above the retention threshold";

  const long double u = 0x1p-64L;
  for (int k = 1; k <= count; ++k) {
    SCOPED_TRACE("eigenvalue " + std::to_string(k) + " = " + std::to_string(static_cast<double>(lambda(k))));
    const long double bound = 16.0L * n * u * scale + std::fabs(lambda(k) - spectrum[std::size_t(k - 1)]);
    long double residual = 0.0L, sum = 0.0L;
    for (int i = 1; i <= n; ++i) {
      long double r = -lambda(k) * x(i, k);
      for (int j = 1; j <= n; ++j) r += original(i, j) * x(j, k);
      residual = std::fmax(residual, std::fabs(r));
      sum += x(i, k);
    }
    EXPECT_LE(residual / lambda(k), bound / lambda(k)) << "residual relative to lambda";
    EXPECT_LE(std::fabs(sum) / std::sqrt(static_cast<long double>(n)), bound / lambda(k))
        << "component along the null vector (1, ..., 1) / sqrt n";
    for (int l = 1; l <= k; ++l) {
      long double dot = 0.0L;
      for (int i = 1; i <= n; ++i) dot += x(i, k) * x(i, l);
      const long double gap = std::fabs(lambda(k) - lambda(l)) / scale;
      const long double weight = gap > 1e-7L ? std::fmin(gap, 1.0L) : 1.0L;
      EXPECT_LE(std::fabs(dot - (k == l ? 1.0L : 0.0L)) * weight, 16.0L * n * u) << "against eigenvector " << l;
    }
  }
}

std::vector<long double> Spectrum(std::initializer_list<long double> values, long double factor = 1.0L) {
  std::vector<long double> spectrum;
  for (long double v : values) spectrum.push_back(v * factor);
  return spectrum;
}

// Twelve spread values of a 20-stimulus study, then the small ones.
std::vector<long double> Order20(std::initializer_list<long double> small, long double factor = 1.0L) {
  std::vector<long double> spectrum;
  for (int k = 0; k < 19 - int(small.size()); ++k) spectrum.push_back(factor * (0.9L - 0.045L * k));
  for (long double v : small) spectrum.push_back(v * factor);
  return spectrum;
}

INSTANTIATE_TEST_SUITE_P(
    ProductMatrices, SmallAndNearlyEqualEigenvalues,
    test_support::NamedCases<SmallCase>({
        {"Order8SmallestAt3em10", Spectrum({0.9L, 0.7L, 0.5L, 0.4L, 0.3L, 0.2L, 3e-10L})},
        {"Order8SmallestJustAboveRetention", Spectrum({0.9L, 0.7L, 0.5L, 0.4L, 0.3L, 0.2L, 1.2e-10L})},
        {"Order8TwoSmallNearlyEqual", Spectrum({0.9L, 0.7L, 0.5L, 0.4L, 0.3L, 5e-10L, 3e-10L})},
        {"Order8PairCloserThanTolerance", Spectrum({0.9L, 0.7L, 0.5L, 0.4L, 1e-4L + 2e-10L, 1e-4L, 0.01L})},
        {"Order8EtaSquared1em12", Spectrum({0.9L, 0.7L, 0.5L, 0.4L, 0.3L, 0.2L, 1e-10L}, 0.01L)},
        {"Order20SmallestAt3em10", Order20({3e-10L})},
        {"Order20ThreeSmall", Order20({6e-10L, 4e-10L, 2e-10L})},
        {"Order20PairCloserThanToleranceAndSmallest", Order20({1e-3L + 1e-10L, 1e-3L, 2e-10L})},
        {"Order20EtaSquared1em12", Order20({2e-10L}, 0.005L)},
    }),
    test_support::CaseName);

}  // namespace

}  // namespace kit::eigen
