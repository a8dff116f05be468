#include "eigen/symmetric_eigen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "eigen/tests/extended_near.h"
#include "eigen/tests/test_matrices.h"
#include "testing/named_cases.h"

namespace kit::eigen {

namespace {

using eigen_test::FromRows;

constexpr long double kUnwritten = 42.0L;
const long double kRoot2 = std::sqrt(2.0L);

struct Solution {
  int count = -7;
  RealVector eigenvalues;
  RealMatrix eigenvectors;
  Solution() {
    eigenvalues.element.fill(kUnwritten);
    eigenvectors.element.fill(kUnwritten);
  }
};

Solution Solve(RealMatrix& a, int order, int maxCount) {
  Solution s;
  SymmetricEigenSolve(a, order, maxCount, s.count, s.eigenvalues, s.eigenvectors);
  return s;
}

// max_i |(A x - lambda x)_i| / max |A|
long double RelativeResidual(const RealMatrix& a, int n, long double lambda, const RealMatrix& vectors, int k) {
  long double worst = 0.0L;
  for (int i = 1; i <= n; ++i) {
    long double r = -lambda * vectors(i, k);
    for (int j = 1; j <= n; ++j) r += a(i, j) * vectors(j, k);
    worst = std::fmax(worst, std::fabs(r));
  }
  return worst / eigen_test::LargestMagnitude(a, n);
}

struct DriverCase {
  std::string name;
  int order;
  int maxCount;
  std::vector<std::vector<long double>> rows;
  int count;
  std::vector<long double> eigenvalues;           // elements 1..size are written; a 0 is exact
  std::vector<std::vector<long double>> vectors;  // columns 1..count; empty: known only by their residual
  long double tolerance;                          // 0: exact
};

// Results, and what is written and what is not. None of these matrices has
// close eigenvalues, so the matrix must come back unchanged.
class SymmetricEigenSolveSmall : public test_support::NamedCaseTest<DriverCase> {};

TEST_P(SymmetricEigenSolveSmall, SolvesSmallCases) {
  const DriverCase& c = GetParam();
  const int n = c.order;
  RealMatrix a = FromRows(c.rows);
  const RealMatrix original = a;
  const Solution s = Solve(a, n, c.maxCount);

  ASSERT_EQ(s.count, c.count);
  const int written = int(c.eigenvalues.size());
  for (int i = 1; i <= written; ++i) {
    if (c.eigenvalues[i - 1] == 0.0L)
      EXPECT_EQ(s.eigenvalues(i), 0.0L) << "eigenvalue " << i;
    else
      EXPECT_EXTENDED_NEAR(s.eigenvalues(i), c.eigenvalues[i - 1], c.tolerance) << "eigenvalue " << i;
  }
  for (int i = written + 1; i <= MaxOrder; ++i) ASSERT_EQ(s.eigenvalues(i), kUnwritten) << "eigenvalue " << i;

  for (int k = 1; k <= MaxOrder; ++k)
    for (int i = 1; i <= MaxOrder; ++i) {
      if (k > s.count || i > n) {
        ASSERT_EQ(s.eigenvectors(i, k), kUnwritten) << "at (" << i << ", " << k << ")";
      } else if (!c.vectors.empty()) {
        EXPECT_EXTENDED_NEAR(s.eigenvectors(i, k), c.vectors[k - 1][i - 1], c.tolerance) << "at (" << i << ", " << k << ")";
      }
    }
  for (int k = 1; k <= s.count; ++k) EXPECT_LT(RelativeResidual(original, n, s.eigenvalues(k), s.eigenvectors, k), 1e-18L);
  EXPECT_EQ(a.element, original.element);
}

const long double kR = 1 / kRoot2;
constexpr long double kLimit = 1e-10L;

INSTANTIATE_TEST_SUITE_P(
    Matrices, SymmetricEigenSolveSmall,
    test_support::NamedCases<DriverCase>({
        {"TwoByTwo", 2, 2, {{2, 1}, {1, 2}}, 2, {3, 1}, {{kR, kR}, {-kR, kR}}, 1e-19L},
        {"DiagonalSortedByMagnitude", 3, 3, {{3, 0, 0}, {0, -5, 0}, {0, 0, 1}}, 3, {-5, 3, 1},
         {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, 0},
        {"Arrow", 3, 3, {{1, 3, 4}, {3, 1, 0}, {4, 0, 1}}, 3, {6, -4, 1}, {}, 4e-18L},
        {"AllOnesDropsZeroEigenvalue", 2, 2, {{1, 1}, {1, 1}}, 1, {2, 0}, {{kR, kR}}, 1e-19L},
        {"Order1", 1, 1, {{5}}, 1, {5}, {{1}}, 0},
        {"AllEntriesBelowZeroLimit", 3, 3, {{9e-11L, -5e-11L, 0}, {-5e-11L, 1e-12L, 0}, {0, 0, -9.9e-11L}}, 0, {}, {},
         0},
        {"LargestEntryJustBelowZeroLimit", 2, 2, {{std::nextafter(kLimit, 0.0L), 0}, {0, 0}}, 0, {}, {}, 0},
        {"LargestEntryEqualToZeroLimit", 2, 2, {{kLimit, 0}, {0, 0}}, 1, {kLimit, 0}, {{1, 0}}, 0},
        // max |A| = 1, so the retention threshold is 1e-10 itself.
        {"EigenvalueAtThresholdDropped", 2, 2, {{1, 0}, {0, kLimit}}, 1, {1, 0}, {{1, 0}}, 0},
        {"NegativeEigenvalueAtThresholdDropped", 2, 2, {{-kLimit, 0}, {0, 1}}, 1, {1, 0}, {{0, 1}}, 0},
        {"EigenvalueAboveThresholdKept", 2, 2, {{1, 0}, {0, std::nextafter(kLimit, 1.0L)}}, 2,
         {1, std::nextafter(kLimit, 1.0L)}, {{1, 0}, {0, 1}}, 0},
        {"MaxCountLimitsEigenvectorsNotEigenvalues", 3, 2, {{3, 0, 0}, {0, -5, 0}, {0, 0, 1}}, 2, {-5, 3, 1},
         {{0, 1, 0}, {1, 0, 0}}, 0},
        {"MaxCount0", 3, 0, {{3, 0, 0}, {0, -5, 0}, {0, 0, 1}}, 0, {-5, 3, 1}, {}, 0},
    }),
    test_support::CaseName);

struct RepeatedCase {
  std::string name;
  long double c;  // the matrix is c I of order 3
};

// c I has the eigenvalue c three times. The first eigenvector is the null
// vector of the zero matrix, (1, 1, 1)/sqrt 3; it is deflated out of the
// matrix, so the second comes out orthogonal to it. Only two are wanted. With
// c = 3 the products (c x_i) x_j and c (x_i x_j) round differently, which
// shows the order in which the deflation multiplies.
class SymmetricEigenSolveRepeated : public test_support::NamedCaseTest<RepeatedCase> {};

TEST_P(SymmetricEigenSolveRepeated, RepeatedEigenvalueIsDeflated) {
  const long double c = GetParam().c;
  const RealMatrix cI = eigen_test::Diagonal({c, c, c});
  RealMatrix a = cI;
  const Solution s = Solve(a, 3, 2);
  ASSERT_EQ(s.count, 2);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(s.eigenvalues(i), c);

  const RealMatrix& x = s.eigenvectors;
  EXPECT_EXTENDED_NEAR(x(1, 1), 1 / std::sqrt(3.0L), 1e-19L);
  EXPECT_EQ(x(2, 1), x(1, 1));
  EXPECT_EQ(x(3, 1), x(1, 1));
  long double length = 0.0L, dot = 0.0L;
  for (int i = 1; i <= 3; ++i) {
    length += x(i, 2) * x(i, 2);
    dot += x(i, 1) * x(i, 2);
  }
  EXPECT_EXTENDED_NEAR(length, 1.0L, 2e-19L);
  EXPECT_EXTENDED_NEAR(dot, 0.0L, 2e-19L);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(x(i, 3), kUnwritten);

  // The matrix on return: c I - c x1 x1^T - c x2 x2^T, each term formed as
  // (c x_i) x_j and subtracted in turn.
  RealMatrix expected = cI;
  for (int k = 1; k <= 2; ++k)
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) expected(i, j) = expected(i, j) - (c * x(i, k)) * x(j, k);
  EXPECT_EQ(a.element, expected.element);
}

INSTANTIATE_TEST_SUITE_P(Multiples, SymmetricEigenSolveRepeated,
                         test_support::NamedCases<RepeatedCase>({
                             {"TwiceTheIdentity", 2.0L},
                             {"ThreeTimesTheIdentity", 3.0L},
                         }),
                         test_support::CaseName);

struct ClosenessCase {
  std::string name;
  long double lower;
  bool deflated;
};

// Neighbouring eigenvalues are close when their difference is below 1e-7
// times the sum of their magnitudes, strictly: here the sum is 1e7 and the
// difference 1, which the bound equals exactly in extended arithmetic. Close
// eigenvalues make the solver deflate the matrix, which for these diagonal
// matrices leaves it 0.
class SymmetricEigenSolveCloseness : public test_support::NamedCaseTest<ClosenessCase> {};

constexpr long double kUpper = 5000000.5L;
constexpr long double kLower = 4999999.5L;

TEST_P(SymmetricEigenSolveCloseness, ClosenessBoundIsStrict) {
  ASSERT_EQ((kUpper + kLower) * 1e-7L, kUpper - kLower);
  const ClosenessCase& c = GetParam();
  RealMatrix a = eigen_test::Diagonal({c.lower, kUpper});
  const RealMatrix original = a;
  const Solution s = Solve(a, 2, 2);
  ASSERT_EQ(s.count, 2);
  EXPECT_EQ(s.eigenvalues(1), kUpper);
  EXPECT_EQ(s.eigenvalues(2), c.lower);
  EXPECT_EQ(s.eigenvectors(2, 1), 1.0L);
  EXPECT_EQ(s.eigenvectors(1, 2), 1.0L);
  if (c.deflated)
    EXPECT_EQ(a.element, RealMatrix{}.element);
  else
    EXPECT_EQ(a.element, original.element);
}

INSTANTIATE_TEST_SUITE_P(Neighbours, SymmetricEigenSolveCloseness,
                         test_support::NamedCases<ClosenessCase>({
                             {"DifferenceEqualToBoundNotClose", kLower, false},
                             {"DifferenceBelowBoundClose", std::nextafter(kLower, kUpper), true},
                         }),
                         test_support::CaseName);

// Two nearly equal diagonal entries and a small coupling: the discriminant of
// the closed form rounds below zero and is taken as 0, which yields 1 twice.
// 1 is off the true eigenvalues 1 +- 1e-13 by far more than 1e-9 times
// max |A - I| = 1e-13, so A - I has full rank and no eigenvector can be
// found.
TEST(SymmetricEigenSolveTest, InaccurateEigenvalueIsAccuracyFailure) {
  RealMatrix a = FromRows({{1.0L, 1e-13L}, {1e-13L, 1.0L + 0x1p-63L}});
  Solution s;
  try {
    SymmetricEigenSolve(a, 2, 2, s.count, s.eigenvalues, s.eigenvectors);
    FAIL() << "no failure";
  } catch (const EigenSolverFailure& failure) {
    EXPECT_STREQ(failure.what(), "calculation accuracy error occurred.");
  }
}

// Only rows and columns 1..n are read or written: huge values around the
// matrix change nothing, and stay where they are.
TEST(SymmetricEigenSolveTest, IgnoresStorageBeyondOrder) {
  RealMatrix clean = FromRows({{1, 3, 4}, {3, 1, 0}, {4, 0, 1}});
  RealMatrix padded = clean;
  for (int i = 1; i <= MaxOrder; ++i)
    for (int j = 1; j <= MaxOrder; ++j)
      if (i > 3 || j > 3) padded(i, j) = 1e30L;
  const RealMatrix paddedBefore = padded;

  const Solution expected = Solve(clean, 3, 3);
  const Solution actual = Solve(padded, 3, 3);
  ASSERT_EQ(actual.count, expected.count);
  EXPECT_EQ(actual.eigenvalues.element, expected.eigenvalues.element);
  EXPECT_EQ(actual.eigenvectors.element, expected.eigenvectors.element);
  EXPECT_EQ(padded.element, paddedBefore.element);
}

// The order must fit the arrays: a caller's order outside 1..MaxOrder is
// refused before anything is read or written, in every build type.
struct OrderCase {
  std::string name;
  int order;
  bool refused;
};

class SymmetricEigenSolveOrder : public test_support::NamedCaseTest<OrderCase> {};

TEST_P(SymmetricEigenSolveOrder, OrderOutsideTheArraysIsRefused) {
  const OrderCase& c = GetParam();
  RealMatrix a;
  for (int i = 1; i <= MaxOrder; ++i) a(i, i) = i;
  const RealMatrix original = a;
  Solution s;
  const Solution untouched;
  try {
    SymmetricEigenSolve(a, c.order, c.order, s.count, s.eigenvalues, s.eigenvectors);
    ASSERT_FALSE(c.refused) << "order " << c.order << " was not refused; count " << s.count;
    EXPECT_EQ(s.count, c.order);
    EXPECT_EQ(s.eigenvalues(1), c.order);
    EXPECT_EQ(s.eigenvalues(c.order), 1);
  } catch (const std::out_of_range& refusal) {
    ASSERT_TRUE(c.refused) << "order " << c.order << " was refused: " << refusal.what();
    const std::string message = refusal.what();
    EXPECT_NE(message.find("order " + std::to_string(c.order) + " "), std::string::npos) << message;
    EXPECT_NE(message.find("1.." + std::to_string(MaxOrder)), std::string::npos) << message;
    EXPECT_EQ(s.count, untouched.count);
    EXPECT_EQ(s.eigenvalues.element, untouched.eigenvalues.element);
    EXPECT_EQ(s.eigenvectors.element, untouched.eigenvectors.element);
    EXPECT_EQ(a.element, original.element);
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, SymmetricEigenSolveOrder,
                         test_support::NamedCases<OrderCase>({
                             {"Order0Refused", 0, true},
                             {"OrderMinus1Refused", -1, true},
                             {"Order51Refused", MaxOrder + 1, true},
                             {"Order1Solved", 1, false},
                             {"Order50Solved", MaxOrder, false},
                         }),
                         test_support::CaseName);

}  // namespace

}  // namespace kit::eigen
