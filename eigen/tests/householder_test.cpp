#include "eigen/internal/householder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "eigen/tests/extended_near.h"
#include "eigen/tests/test_matrices.h"
#include "testing/named_cases.h"

namespace kit::eigen {

namespace {

using eigen_test::FromRows;
using eigen_test::Rng;
using eigen_test::Tridiagonal;

void ExpectBitwiseEqual(const RealMatrix& expected, const RealMatrix& actual) {
  for (int i = 1; i <= MaxOrder; ++i)
    for (int j = 1; j <= MaxOrder; ++j)
      ASSERT_EQ(expected(i, j), actual(i, j)) << "at (" << i << ", " << j << ")";
}

struct UnchangedCase {
  std::string name;
  int order;
  std::vector<std::vector<long double>> rows;  // the rest of the matrix is 0
};

// Orders below 3 need no reduction; the zero matrix has nothing to reduce;
// a row whose part beyond the diagonal is 0, or below (n - k) tol, is skipped
// (here n = 4, k = 1, tol = 1e-14 and the row holds 2e-14, which a reflection
// would otherwise rotate into W(1, 2)). The entries outside the order must
// never be touched either.
class TridiagonalizeNoReduction : public test_support::NamedCaseTest<UnchangedCase> {};

TEST_P(TridiagonalizeNoReduction, LeavesMatrixUnchanged) {
  const UnchangedCase& c = GetParam();
  RealMatrix w = FromRows(c.rows);
  for (int i = c.order + 1; i <= MaxOrder; ++i) w(i, i) = w(1, i) = w(i, 1) = 99.0L;
  const RealMatrix before = w;
  Tridiagonalize(w, c.order);
  ExpectBitwiseEqual(before, w);
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, TridiagonalizeNoReduction,
    test_support::NamedCases<UnchangedCase>({
        {"Order1", 1, {{7.25L}}},
        {"Order2", 2, {{1.0L, 2.0L}, {2.0L, -3.0L}}},
        {"ZeroMatrix", 4, {{0.0L, 0.0L, 0.0L, 0.0L}, {0.0L, 0.0L, 0.0L, 0.0L}, {0.0L, 0.0L, 0.0L, 0.0L},
                           {0.0L, 0.0L, 0.0L, 0.0L}}},
        {"OnlyRowNeedingReductionIsZeroBeyondDiagonal", 3,
         {{1.0L, 0.0L, 0.0L}, {0.0L, 2.0L, 3.0L}, {0.0L, 3.0L, 1.0L}}},
        {"RowBelowSkipBound", 3, {{1.0L, 1e-14L, 1e-14L}, {1e-14L, 0.5L, 0.25L}, {1e-14L, 0.25L, -1.0L}}},
    }),
    test_support::CaseName);

TEST(TridiagonalizeTest, SkipsRowBelowBoundButReducesTheNext) {
  // Row 1 beyond the diagonal, (2e-14, 0, 0), is below 3 tol and stays as it
  // is; row 2 is reduced.
  RealMatrix w = FromRows({{1.0L, 2e-14L, 0.0L, 0.0L},
                           {2e-14L, 0.5L, 0.5L, 0.5L},
                           {0.0L, 0.5L, -1.0L, 0.25L},
                           {0.0L, 0.5L, 0.25L, 0.75L}});
  Tridiagonalize(w, 4);
  EXPECT_EQ(w(1, 2), 2e-14L);
  EXPECT_EQ(w(2, 1), 2e-14L);
  EXPECT_EQ(w(1, 1), 1.0L);
  EXPECT_EQ(w(2, 2), 0.5L);
  EXPECT_EQ(w(2, 3), -std::sqrt(0.5L));
  EXPECT_EQ(w(3, 2), w(2, 3));
  EXPECT_EQ(w(2, 4), 0.5L) << "row 2 beyond the band keeps its old value";
}

TEST(TridiagonalizeTest, ReducesArrowMatrixWithOneReflection) {
  // s = 25 and W(1, 2) = 3 > 0 give sigma = -5 and w = (2, 1) / sqrt(5); the
  // trailing identity is mapped to itself up to rounding.
  RealMatrix w = FromRows({{1.0L, 3.0L, 4.0L}, {3.0L, 1.0L, 0.0L}, {4.0L, 0.0L, 1.0L}});
  Tridiagonalize(w, 3);
  EXPECT_EQ(w(1, 1), 1.0L);
  EXPECT_EQ(w(1, 2), -5.0L);
  EXPECT_EQ(w(2, 1), -5.0L);
  EXPECT_EXTENDED_NEAR(w(2, 2), 1.0L, 4e-19L);
  EXPECT_EXTENDED_NEAR(w(3, 3), 1.0L, 4e-19L);
  EXPECT_EXTENDED_NEAR(w(2, 3), 0.0L, 4e-19L);
  EXPECT_EQ(w(2, 3), w(3, 2));
  EXPECT_EQ(w(1, 3), 4.0L) << "left beyond the band, stands for 0";
  EXPECT_EQ(w(3, 1), 4.0L);
}

struct TridiagonalCase {
  std::string name;
  std::vector<long double> diagonal;
  std::vector<long double> offDiagonal;
  std::vector<long double> reducedOffDiagonal;
};

// On a matrix that is already tridiagonal each reflection is the sign change
// of row and column k + 1: W(1, 2) and W(n - 1, n) change sign, the inner
// off-diagonal elements change sign twice, and the diagonal stays. With
// powers of two and these small integers every operation is exact.
class TridiagonalizeTridiagonal : public test_support::NamedCaseTest<TridiagonalCase> {};

TEST_P(TridiagonalizeTridiagonal, FlipsSignsOfAlreadyTridiagonalMatrix) {
  const TridiagonalCase& c = GetParam();
  const int n = int(c.diagonal.size());
  RealMatrix w = Tridiagonal(c.diagonal, c.offDiagonal);
  Tridiagonalize(w, n);
  for (int i = 1; i <= n; ++i) EXPECT_EQ(w(i, i), c.diagonal[i - 1]) << "diagonal " << i;
  for (int i = 1; i < n; ++i) {
    EXPECT_EQ(w(i, i + 1), c.reducedOffDiagonal[i - 1]) << "off-diagonal " << i;
    EXPECT_EQ(w(i + 1, i), c.reducedOffDiagonal[i - 1]) << "off-diagonal " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, TridiagonalizeTridiagonal,
    test_support::NamedCases<TridiagonalCase>({
        {"Order4", {2.0L, -1.0L, 3.0L, 0.5L}, {1.0L, -2.0L, 5.0L}, {-1.0L, -2.0L, -5.0L}},
        {"Order3", {1.0L, 1.0L, 1.0L}, {-4.0L, 0.25L}, {4.0L, -0.25L}},
        {"Order6", {0.0L, 1.0L, -2.0L, 4.0L, 8.0L, -0.5L},
         {0.5L, 2.0L, -8.0L, 1.0L, -0.125L},
         {-0.5L, 2.0L, -8.0L, 1.0L, 0.125L}},
    }),
    test_support::CaseName);

// A similarity keeps the trace and the Frobenius norm; the band comes out
// mirrored bitwise, and row 1, which no reflection touches beyond the band,
// keeps its input values.
TEST(TridiagonalizeTest, ReducesRandomMatricesBySimilarity) {
  for (int n = 3; n <= MaxOrder; ++n) {
    SCOPED_TRACE("order " + std::to_string(n));
    Rng rng(1000 + n);
    const RealMatrix a = eigen_test::RandomSymmetric(n, rng);
    RealMatrix w = a;
    Tridiagonalize(w, n);

    long double traceA = 0.0L, traceT = 0.0L, normA = 0.0L, normT = 0.0L;
    for (int i = 1; i <= n; ++i) {
      traceA += a(i, i);
      traceT += w(i, i);
      normT += w(i, i) * w(i, i);
      for (int j = 1; j <= n; ++j) normA += a(i, j) * a(i, j);
    }
    for (int i = 1; i < n; ++i) {
      normT += 2.0L * w(i, i + 1) * w(i, i + 1);
      ASSERT_EQ(w(i, i + 1), w(i + 1, i));
    }
    EXPECT_EXTENDED_NEAR(traceT, traceA, 1e-17L * n);
    EXPECT_EXTENDED_NEAR(normT / normA, 1.0L, 1e-17L);
    for (int j = 3; j <= n; ++j) {
      EXPECT_EQ(w(1, j), a(1, j));
      EXPECT_EQ(w(j, 1), a(j, 1));
    }
  }
}

}  // namespace

}  // namespace kit::eigen
