#include "eigen/jacobi_svd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "eigen/tests/extended_near.h"
#include "eigen/tests/test_matrices.h"
#include "testing/named_cases.h"

namespace kit::eigen {

namespace {

using Reals = std::vector<long double>;

// A few hundred units of the extended type's last place: far below what
// double arithmetic (2^-52 = 2.2e-16) could reach.
constexpr long double Tight = 256 * std::numeric_limits<long double>::epsilon();

// k x k, row by row.
Reals Product(const Reals& a, const Reals& b, int k) {
  Reals c(a.size(), 0.0L);
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) {
      long double sum = 0;
      for (int l = 0; l < k; ++l) sum += a[i * k + l] * b[l * k + j];
      c[i * k + j] = sum;
    }
  return c;
}

Reals Transposed(const Reals& a, int k) {
  Reals t(a.size());
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) t[j * k + i] = a[i * k + j];
  return t;
}

// An orthogonal k x k matrix: the plane rotations (p, q) by the given angles,
// one after the other, in the order (0, 1), (0, 2), ..., (k-2, k-1).
Reals Rotations(int k, long double angle) {
  Reals q(static_cast<std::size_t>(k * k), 0.0L);
  for (int i = 0; i < k; ++i) q[i * k + i] = 1;
  for (int p = 0; p < k - 1; ++p)
    for (int r = p + 1; r < k; ++r) {
      const long double c = std::cos(angle * (p + 2 * r)), s = std::sin(angle * (p + 2 * r));
      for (int row = 0; row < k; ++row) {
        const long double a = q[row * k + p], b = q[row * k + r];
        q[row * k + p] = c * a - s * b;
        q[row * k + r] = s * a + c * b;
      }
    }
  return q;
}

// U diag(sigma) Vᵀ for two orthogonal matrices of rotations.
Reals WithSingularValues(const Reals& sigma) {
  const int k = static_cast<int>(sigma.size());
  Reals d(static_cast<std::size_t>(k * k), 0.0L);
  for (int i = 0; i < k; ++i) d[i * k + i] = sigma[i];
  return Product(Product(Rotations(k, 0.7L), d, k), Transposed(Rotations(k, -0.4L), k), k);
}

long double MaxAbs(const Reals& a) {
  long double m = 0;
  for (long double x : a) m = std::max(m, std::fabs(x));
  return m;
}

// max |QᵀQ - I|.
long double Departure(const Reals& q, int k) {
  const Reals qtq = Product(Transposed(q, k), q, k);
  long double worst = 0;
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) worst = std::max(worst, std::fabs(qtq[i * k + j] - (i == j ? 1 : 0)));
  return worst;
}

// A column of U is a column of M V over its σ, so its error grows as σ_max
// over its own σ: the bound for U's orthogonality, over the kept σ (those
// above the routine's threshold for the completed columns).
long double UBound(const Reals& sigma) {
  const int k = static_cast<int>(sigma.size());
  long double largest = 0;
  for (long double x : sigma) largest = std::max(largest, x);
  long double smallest = largest;
  for (long double x : sigma)
    if (x > k * 8 * std::numeric_limits<long double>::epsilon() * largest) smallest = std::min(smallest, x);
  return smallest > 0 ? Tight * largest / smallest : Tight;
}

struct SvdCase {
  const char* name;
  int k;
  std::function<Reals()> matrix;  // row by row
  Reals sigma;                    // expected, non-increasing
};

class JacobiSvdOf : public test_support::NamedCaseTest<SvdCase> {};

TEST_P(JacobiSvdOf, GivesOrthogonalFactorsTheSingularValuesAndTheMatrixBack) {
  const SvdCase& c = GetParam();
  const int k = c.k;
  const Reals m = c.matrix();
  const JacobiSvdResult svd = JacobiSvd(m, k);
  ASSERT_EQ(svd.u.size(), m.size());
  ASSERT_EQ(svd.v.size(), m.size());
  ASSERT_EQ(svd.sigma.size(), static_cast<std::size_t>(k));

  EXPECT_LE(Departure(svd.u, k), UBound(svd.sigma)) << "U is not orthogonal";
  EXPECT_LE(Departure(svd.v, k), Tight) << "V is not orthogonal";

  Reals sorted = svd.sigma;
  std::sort(sorted.rbegin(), sorted.rend());
  const long double scale = std::max(MaxAbs(m), 1.0L);
  for (int j = 0; j < k; ++j) {
    EXPECT_GE(svd.sigma[j], 0) << "sigma " << j;
    EXPECT_EXTENDED_NEAR(sorted[j], c.sigma[j], Tight * scale);
  }

  // M = U Σ Vᵀ.
  Reals us = svd.u;
  for (int r = 0; r < k; ++r)
    for (int j = 0; j < k; ++j) us[r * k + j] *= svd.sigma[j];
  const Reals back = Product(us, Transposed(svd.v, k), k);
  for (std::size_t i = 0; i < m.size(); ++i) EXPECT_EXTENDED_NEAR(back[i], m[i], Tight * scale) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, JacobiSvdOf,
    test_support::NamedCases<SvdCase>({
        {"NoRowsAtAll", 0, [] { return Reals{}; }, {}},
        {"OneByOneNegative", 1, [] { return Reals{-2}; }, {2}},
        // σ1² + σ2² = 50 (the squares of the entries), σ1 σ2 = 15 (|det|).
        {"TwoByTwo", 2, [] { return Reals{3, 0, 4, 5}; }, {std::sqrt(45.0L), std::sqrt(5.0L)}},
        {"TwoByTwoTurned", 2, [] { return WithSingularValues({7, 0.25L}); }, {7, 0.25L}},
        {"DiagonalWithSigns", 3, [] { return Reals{2, 0, 0, 0, -3, 0, 0, 0, 1}; }, {3, 2, 1}},
        {"ZeroMatrix", 3, [] { return Reals(9, 0.0L); }, {0, 0, 0}},
        {"AZeroColumn", 3, [] { return Reals{1, 0, 2, 3, 0, 4, 5, 0, 6}; },
         // The singular values of the 3 x 2 matrix of the other columns.
         [] {
           // Its Gram matrix [[35, 44], [44, 56]]: eigenvalues 45.5 ± √(10.5² + 44²).
           const long double r = std::sqrt(10.5L * 10.5L + 44.0L * 44.0L);
           return Reals{std::sqrt(45.5L + r), std::sqrt(45.5L - r), 0};
         }()},
        {"RankTwoOfFour", 4, [] { return WithSingularValues({5, 2, 0, 0}); }, {5, 2, 0, 0}},
        {"RepeatedSingularValues", 4, [] { return WithSingularValues({3, 2, 2, 0.5L}); }, {3, 2, 2, 0.5L}},
        {"AllSingularValuesEqual", 3, [] { return WithSingularValues({1.5L, 1.5L, 1.5L}); }, {1.5L, 1.5L, 1.5L}},
        {"WideRange", 5, [] { return WithSingularValues({400, 40, 1, 0.5L, 0.25L}); }, {400, 40, 1, 0.5L, 0.25L}},
    }),
    test_support::CaseName);

TEST(JacobiSvd, OfARandomMatrixMeetsTheExtendedTolerances) {
  eigen_test::Rng random(31);
  for (int k : {2, 3, 6, 10}) {
    Reals m(static_cast<std::size_t>(k * k));
    for (long double& x : m) x = random.Uniform(-1, 1);
    const JacobiSvdResult svd = JacobiSvd(m, k);
    EXPECT_LE(Departure(svd.u, k), UBound(svd.sigma)) << "k = " << k;
    EXPECT_LE(Departure(svd.v, k), Tight) << "k = " << k;
    Reals us = svd.u;
    for (int r = 0; r < k; ++r)
      for (int j = 0; j < k; ++j) us[r * k + j] *= svd.sigma[j];
    const Reals back = Product(us, Transposed(svd.v, k), k);
    long double residual = 0;
    for (std::size_t i = 0; i < m.size(); ++i) residual = std::max(residual, std::fabs(back[i] - m[i]));
    EXPECT_LE(residual, Tight) << "k = " << k;
  }
}

}  // namespace

}  // namespace kit::eigen
