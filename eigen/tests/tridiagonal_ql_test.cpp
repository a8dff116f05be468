#include "eigen/internal/tridiagonal_ql.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "eigen/eigen_failure.h"
#include "eigen/tests/extended_near.h"
#include "eigen/tests/test_matrices.h"
#include "testing/named_cases.h"

namespace kit::eigen {

namespace {

using eigen_test::Rng;
using eigen_test::Tridiagonal;

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// The message of the EigenSolverFailure that f throws, or an empty string
// when it returns. Any other exception fails the test.
template <typename F>
std::string FailureOf(F&& f) {
  try {
    f();
  } catch (const EigenSolverFailure& failure) {
    return failure.what();
  }
  return {};
}

std::string RunWithBudget(RealMatrix& w, int n, int budget) {
  return FailureOf([&] { TridiagonalQL(w, n, budget); });
}

// The smallest budget with which TridiagonalQL succeeds on a: the number of
// QL steps it takes.
int StepsTaken(const RealMatrix& a, int n) {
  for (int budget = 0; budget <= 200; ++budget) {
    RealMatrix w = a;
    if (RunWithBudget(w, n, budget).empty()) return budget;
  }
  return -1;
}

struct UnchangedCase {
  std::string name;
  int order;
  std::vector<long double> diagonal;
  std::vector<long double> offDiagonal;
};

// A band that is already diagonal to within tol needs no work at all; a zero
// budget proves that no QL step is taken.
class TridiagonalQLReducedBand : public test_support::NamedCaseTest<UnchangedCase> {};

TEST_P(TridiagonalQLReducedBand, LeavesReducedBandUnchanged) {
  const UnchangedCase& c = GetParam();
  RealMatrix w = Tridiagonal(c.diagonal, c.offDiagonal);
  // Beyond the band, and beyond the order, nothing may be read or written.
  for (int i = 1; i <= MaxOrder; ++i)
    for (int j = 1; j <= MaxOrder; ++j)
      if (std::abs(i - j) > 1 || i > c.order || j > c.order) w(i, j) = kNaN;
  const RealMatrix before = w;
  EXPECT_EQ(RunWithBudget(w, c.order, 0), "");
  for (int i = 1; i <= MaxOrder; ++i)
    for (int j = 1; j <= MaxOrder; ++j) {
      if (std::isnan(before(i, j)))
        ASSERT_TRUE(std::isnan(w(i, j))) << "at (" << i << ", " << j << ")";
      else
        ASSERT_EQ(before(i, j), w(i, j)) << "at (" << i << ", " << j << ")";
    }
}

// tol = 1e-14 * 4 for the last case; its off-diagonal elements are below it.
INSTANTIATE_TEST_SUITE_P(
    Bands, TridiagonalQLReducedBand,
    test_support::NamedCases<UnchangedCase>({
        {"Order1", 1, {3.0L}, {}},
        {"ZeroBand", 4, {0.0L, 0.0L, 0.0L, 0.0L}, {0.0L, 0.0L, 0.0L}},
        {"Diagonal", 4, {3.0L, -5.0L, 1.0L, 0.0L}, {0.0L, 0.0L, 0.0L}},
        {"OffDiagonalBelowTol", 4, {4.0L, -1.0L, 2.0L, 1.0L}, {3.9e-14L, -1e-20L, 2e-14L}},
    }),
    test_support::CaseName);

struct TwoByTwoCase {
  std::string name;
  long double a, e, d;
  long double atP, atQ;  // expected W(1, 1) and W(2, 2)
};

// An unreduced 2 x 2 is solved in closed form without a QL step: the value of
// smaller magnitude goes first, and the off-diagonal becomes 0 in both copies.
class TridiagonalQLTwoByTwo : public test_support::NamedCaseTest<TwoByTwoCase> {};

TEST_P(TridiagonalQLTwoByTwo, SolvesTwoByTwoInClosedForm) {
  const TwoByTwoCase& c = GetParam();
  RealMatrix w = Tridiagonal({c.a, c.d}, {c.e});
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(RunWithBudget(w, 2, 0), "");
  EXPECT_FALSE(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW));
  EXPECT_EQ(w(1, 1), c.atP);
  EXPECT_EQ(w(2, 2), c.atQ);
  EXPECT_EQ(w(1, 2), 0.0L);
  EXPECT_EQ(w(2, 1), 0.0L);
}

constexpr long double kJustAboveOne = 1.0L + 0x1p-63L;

INSTANTIATE_TEST_SUITE_P(
    Bands, TridiagonalQLTwoByTwo,
    test_support::NamedCases<TwoByTwoCase>({
        {"Eigenvalues1And3", 2.0L, 1.0L, 2.0L, 1.0L, 3.0L},
        {"LargerMagnitudeFirstIsExchanged", -0.5L, 1.0L, -0.5L, 0.5L, -1.5L},
        // (a + d)^2 - (a d - e^2) 4 rounds to -2^-61 < 0 here; its root is
        // taken as 0, not as an invalid operation.
        {"DiscriminantRoundedBelowZero", 1.0L, 1e-13L, kJustAboveOne, 1.0L, 1.0L},
    }),
    test_support::CaseName);

struct SplitCase {
  std::string name;
  long double e;
  long double expectedE;
};

// An off-diagonal element equal to tol keeps the matrix whole (the 2 x 2 is
// then solved and its off-diagonal set to 0); one just below tol splits it
// and is left as it is. Here tol = 1 * 1e-14.
class TridiagonalQLSplit : public test_support::NamedCaseTest<SplitCase> {};

TEST_P(TridiagonalQLSplit, SplitsOnlyBelowTolerance) {
  const SplitCase& c = GetParam();
  RealMatrix w = Tridiagonal({1.0L, 0.5L}, {c.e});
  EXPECT_EQ(RunWithBudget(w, 2, 0), "");
  EXPECT_EQ(w(1, 2), c.expectedE);
}

constexpr long double kTol = 1e-14L;
const long double kJustBelowTol = std::nextafter(kTol, 0.0L);

INSTANTIATE_TEST_SUITE_P(Bands, TridiagonalQLSplit,
                         test_support::NamedCases<SplitCase>({
                             {"EqualToTolIsSolved", kTol, 0.0L},
                             {"BelowTolSplits", kJustBelowTol, kJustBelowTol},
                         }),
                         test_support::CaseName);

// The band (2, 1, 0; 1, 2, 1; 0, 1, 2) has eigenvalues 2 - sqrt 2, 2 and
// 2 + sqrt 2. QL steps drive e(1) below tol; the 2 x 2 left at rows 2..3 is
// then solved in closed form.
TEST(TridiagonalQLTest, IteratesThreeByThreeUntilItSplits) {
  RealMatrix w = Tridiagonal({2.0L, 2.0L, 2.0L}, {1.0L, 1.0L});
  EXPECT_EQ(RunWithBudget(w, 3, 0), "QL3 is called too many times") << "needs QL steps";
  w = Tridiagonal({2.0L, 2.0L, 2.0L}, {1.0L, 1.0L});
  TridiagonalQL(w, 3);
  const long double root2 = std::sqrt(2.0L);
  EXPECT_EXTENDED_NEAR(w(1, 1), 2.0L - root2, 2e-18L);
  EXPECT_EXTENDED_NEAR(w(2, 2), 2.0L, 2e-18L);
  EXPECT_EXTENDED_NEAR(w(3, 3), 2.0L + root2, 2e-18L);
  EXPECT_LT(std::fabs(w(1, 2)), 2.0L * 1e-14L);
  EXPECT_EQ(w(2, 3), 0.0L);
  EXPECT_EQ(w(3, 2), 0.0L);
}

// A leading 2 x 2 whose discriminant rounds below zero must still give a
// finite shift; a NaN shift would make the iteration run out of steps.
TEST(TridiagonalQLTest, ShiftFromDiscriminantRoundedBelowZeroIsFinite) {
  const RealMatrix a = Tridiagonal({1.0L, 1.0L + 0x1p-63L, 1.0L}, {1e-13L, 0.5L});
  RealMatrix w = a;
  std::feclearexcept(FE_ALL_EXCEPT);
  TridiagonalQL(w, 3);
  EXPECT_FALSE(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW));
  long double trace = 0.0L, squares = 0.0L;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(std::isfinite(w(i, i)));
    trace += w(i, i);
    squares += w(i, i) * w(i, i);
  }
  EXPECT_EXTENDED_NEAR(trace, 3.0L + 0x1p-63L, 1e-18L);
  EXPECT_EXTENDED_NEAR(squares, 3.0L + 2.0L * 0.25L, 1e-17L);
}

// T' = L Q + mu I for T - mu I = Q L, with Q L computed independently by
// Gram-Schmidt on the columns from the last one. The factor is unique up to
// the signs of Q's columns, so the off-diagonal is compared in magnitude.
RealMatrix QLStepByGramSchmidt(const RealMatrix& w, int lo, int hi, long double mu) {
  const int m = hi - lo + 1;
  std::vector<std::vector<long double>> b(m, std::vector<long double>(m, 0.0L));
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      if (std::abs(i - j) <= 1) b[i][j] = i == j ? w(lo + i, lo + i) - mu : w(lo + std::min(i, j), lo + std::max(i, j));
  std::vector<std::vector<long double>> q(m, std::vector<long double>(m, 0.0L));  // q[col][row]
  std::vector<std::vector<long double>> l(m, std::vector<long double>(m, 0.0L));
  for (int j = m - 1; j >= 0; --j) {
    std::vector<long double> v(m);
    for (int r = 0; r < m; ++r) v[r] = b[r][j];
    for (int k = m - 1; k > j; --k) {
      long double dot = 0.0L;
      for (int r = 0; r < m; ++r) dot += q[k][r] * v[r];
      l[k][j] = dot;
      for (int r = 0; r < m; ++r) v[r] -= dot * q[k][r];
    }
    long double norm = 0.0L;
    for (int r = 0; r < m; ++r) norm += v[r] * v[r];
    norm = std::sqrt(norm);
    l[j][j] = norm;
    for (int r = 0; r < m; ++r) q[j][r] = v[r] / norm;
  }
  RealMatrix t;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) {
      long double sum = 0.0L;
      for (int k = 0; k < m; ++k) sum += l[i][k] * q[j][k];
      t(lo + i, lo + j) = sum + (i == j ? mu : 0.0L);
    }
  return t;
}

struct QLStepCase {
  std::string name;
  std::vector<long double> diagonal, offDiagonal;
  int lo, hi;
  long double shift;  // the eigenvalue nearer to 0 of the block's leading 2 x 2
};

class QL3Block : public test_support::NamedCaseTest<QLStepCase> {};

TEST_P(QL3Block, PerformsOneShiftedStepOnItsBlockOnly) {
  const QLStepCase& c = GetParam();
  const int n = int(c.diagonal.size());
  RealMatrix w = Tridiagonal(c.diagonal, c.offDiagonal);
  const RealMatrix before = w;
  const RealMatrix expected = QLStepByGramSchmidt(w, c.lo, c.hi, c.shift);
  QLIteration iteration{w, 1e-14L, QLStepBudget, 0, {}, {}};
  QL3(iteration, c.lo, c.hi);
  EXPECT_EQ(iteration.steps, 1);
  for (int i = c.lo; i <= c.hi; ++i) EXPECT_EXTENDED_NEAR(w(i, i), expected(i, i), 2e-18L) << "diagonal " << i;
  for (int i = c.lo; i < c.hi; ++i) {
    EXPECT_EXTENDED_NEAR(std::fabs(w(i, i + 1)), std::fabs(expected(i, i + 1)), 2e-18L) << "off-diagonal " << i;
    EXPECT_EQ(w(i + 1, i), w(i, i + 1));
  }
  for (int i = 1; i <= n; ++i) {
    if (i < c.lo || i > c.hi) {
      EXPECT_EQ(w(i, i), before(i, i)) << "diagonal outside the block " << i;
    }
  }
  if (c.lo > 1) {
    EXPECT_EQ(w(c.lo - 1, c.lo), before(c.lo - 1, c.lo));
  }
  if (c.hi < n) {
    EXPECT_EQ(w(c.hi, c.hi + 1), before(c.hi, c.hi + 1));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bands, QL3Block,
    test_support::NamedCases<QLStepCase>({
        {"LeadingEigenvalues1And3", {2.0L, 2.0L, 2.0L}, {1.0L, 1.0L}, 1, 3, 1.0L},
        {"LeadingEigenvalues2And4", {3.0L, 3.0L, -1.0L, 0.5L}, {1.0L, 0.75L, -2.0L}, 1, 4, 2.0L},
        {"LeadingEigenvalues1AndMinus3", {-1.0L, -1.0L, 2.0L, 0.25L}, {2.0L, 0.5L, 1.5L}, 1, 4, 1.0L},
        {"EqualMagnitudesTakePlus1", {0.0L, 0.0L, 0.5L}, {1.0L, 0.25L}, 1, 3, 1.0L},
        {"BlockInsideLargerBand", {5.0L, -1.0L, -1.0L, 2.0L, 0.25L, 7.0L}, {0.0L, 2.0L, 0.5L, 1.5L, 0.0L}, 2, 5,
         1.0L},
    }),
    test_support::CaseName);

// The QL steps of one call are counted over all its blocks, against a budget
// that starts afresh with each call; the step after the last allowed one
// fails with the message, and nothing leaves the process.
TEST(TridiagonalQLTest, StepBudgetCountsAllBlocksOfOneCall) {
  const RealMatrix single = Tridiagonal({2.0L, 2.0L, 2.0L}, {1.0L, 1.0L});
  const int k = StepsTaken(single, 3);
  ASSERT_GE(k, 2);

  RealMatrix w = single;
  EXPECT_EQ(RunWithBudget(w, 3, k - 1), "QL3 is called too many times");
  for (int call = 1; call <= 3; ++call) {
    SCOPED_TRACE("call " + std::to_string(call));
    w = single;
    EXPECT_EQ(RunWithBudget(w, 3, k), "");
  }

  // Two copies of the block, split by a zero off-diagonal element.
  const RealMatrix twice = Tridiagonal({2.0L, 2.0L, 2.0L, 2.0L, 2.0L, 2.0L}, {1.0L, 1.0L, 0.0L, 1.0L, 1.0L});
  w = twice;
  EXPECT_EQ(RunWithBudget(w, 6, 2 * k - 1), "QL3 is called too many times");
  w = twice;
  EXPECT_EQ(RunWithBudget(w, 6, 2 * k), "");
}

// A band that never converges (NaN off-diagonal elements are never
// negligible) ends with the failure after the default budget of 10000 steps
// instead of iterating for ever.
TEST(TridiagonalQLTest, DefaultBudgetEndsNonConvergingIteration) {
  RealMatrix w = Tridiagonal({1.0L, 2.0L, 3.0L}, {kNaN, kNaN});
  EXPECT_EQ(FailureOf([&] { TridiagonalQL(w, 3); }), "QL3 is called too many times");
}

// Random bands: every off-diagonal element ends below tol or at 0, and the
// eigenvalues keep the trace and the sum of squares of the band.
TEST(TridiagonalQLTest, DiagonalisesRandomBands) {
  for (int n = 2; n <= MaxOrder; ++n) {
    SCOPED_TRACE("order " + std::to_string(n));
    Rng rng(2000 + n);
    const RealMatrix a = eigen_test::RandomTridiagonal(n, rng);
    RealMatrix w = a;
    TridiagonalQL(w, n);
    long double largest = 0.0L, trace = 0.0L, traceW = 0.0L, squares = 0.0L, squaresW = 0.0L;
    for (int i = 1; i <= n; ++i) {
      largest = std::fmax(largest, std::fabs(a(i, i)));
      if (i > 1) largest = std::fmax(largest, std::fabs(a(i - 1, i)));
      trace += a(i, i);
      traceW += w(i, i);
      squares += a(i, i) * a(i, i) + (i > 1 ? 2.0L * a(i - 1, i) * a(i - 1, i) : 0.0L);
      squaresW += w(i, i) * w(i, i);
    }
    for (int i = 1; i < n; ++i) EXPECT_LT(std::fabs(w(i, i + 1)), largest * 1e-14L) << "off-diagonal " << i;
    EXPECT_EXTENDED_NEAR(traceW, trace, 1e-18L * n);
    EXPECT_EXTENDED_NEAR(squaresW / squares, 1.0L, 1e-17L);
  }
}

}  // namespace

}  // namespace kit::eigen
