#include "eigen/internal/null_vector.h"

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

struct NullVectorCase {
  std::string name;
  std::vector<std::vector<long double>> rows;
  int rank;
  std::vector<long double> vector;
  long double tolerance;  // 0: the components are exact
};

const long double kRoot2 = std::sqrt(2.0L);
const long double kRoot3 = std::sqrt(3.0L);
const long double kRoot17 = std::sqrt(17.0L);

class NullVectorOfMatrix : public test_support::NamedCaseTest<NullVectorCase> {};

TEST_P(NullVectorOfMatrix, FindsRankAndNullVector) {
  const NullVectorCase& c = GetParam();
  const int n = int(c.rows.size());
  const RealMatrix m = FromRows(c.rows);
  const RealMatrix before = m;
  RealVector x;
  x.element.fill(7.0L);
  int rank = -1;
  NullVector(m, n, x, rank);
  EXPECT_EQ(rank, c.rank);
  for (int i = 1; i <= n; ++i) EXPECT_EXTENDED_NEAR(x(i), c.vector[i - 1], c.tolerance) << "component " << i;
  for (int i = n + 1; i <= MaxOrder; ++i) ASSERT_EQ(x(i), 7.0L) << "beyond the order, component " << i;
  EXPECT_EQ(m.element, before.element);
}

constexpr long double kTol = 1e-9L;  // for the last two cases, whose largest entry is 1

INSTANTIATE_TEST_SUITE_P(
    Matrices, NullVectorOfMatrix,
    test_support::NamedCases<NullVectorCase>({
        {"ZeroMatrixAllVariablesFree", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 0, {1 / kRoot3, 1 / kRoot3, 1 / kRoot3},
         1e-19L},
        {"Order1Zero", {{0}}, 0, {1}, 0},
        {"AllOnes", {{1, 1}, {1, 1}}, 1, {-1 / kRoot2, 1 / kRoot2}, 1e-19L},
        {"DiagonalPivotWinsTie", {{-1, 1}, {1, -1}}, 1, {1 / kRoot2, 1 / kRoot2}, 1e-19L},
        // Pivots 8 at (1, 1) and then 6 at (3, 3), which exchanges columns 2 and
        // 3 and then rows 2 and 3; the last pivot is 0.
        {"Diagonal8And0And6", {{8, 0, 0}, {0, 0, 0}, {0, 0, 6}}, 2, {0, 1, 0}, 0},
        // u u^T for u = (1, 2, 2): the first 4 in row order, at (2, 2), is the
        // pivot; the free variables x1 and x3 are 1, and x2 = -(1/2 + 1).
        {"FirstLargestInRowOrderWins", {{1, 2, 2}, {2, 4, 4}, {2, 4, 4}}, 1,
         {2 / kRoot17, -3 / kRoot17, 2 / kRoot17}, 1e-19L},
        {"NonsingularGivesZeroVector", {{2, 1, 0}, {1, 3, 1}, {0, 1, -4}}, 3, {0, 0, 0}, 0},
        {"Order1Nonzero", {{-2.5L}}, 1, {0}, 0},
        {"PivotEqualToTolIsRejected", {{1, 0}, {0, kTol}}, 1, {0, 1}, 0},
        {"PivotJustAboveTolIsAccepted", {{1, 0}, {0, std::nextafter(kTol, 1.0L)}}, 2, {0, 0}, 0},
    }),
    test_support::CaseName);

// For a simple eigenvalue the rank is n - 1 and the vector spans the
// kernel: M x is 0 to rounding, |x| = 1, and the component set to 1 before
// normalising is positive, so x and -x are told apart.
TEST(NullVectorTest, SpansKernelOfRankDeficientMatrix) {
  // M = A - 2 I for A with eigenvalues 2, 5, -1 and eigenvectors
  // (1, 2, 2)/3, (2, 1, -2)/3, (2, -2, 1)/3; M v = 0 for v = (1, 2, 2)/3.
  const RealMatrix m = FromRows({{0, 2, -2}, {2, -1, 0}, {-2, 0, 1}});
  RealVector x;
  int rank = -1;
  NullVector(m, 3, x, rank);
  EXPECT_EQ(rank, 2);
  long double length = 0.0L;
  for (int i = 1; i <= 3; ++i) length += x(i) * x(i);
  EXPECT_EXTENDED_NEAR(length, 1.0L, 2e-19L);
  for (int i = 1; i <= 3; ++i) {
    long double r = 0.0L;
    for (int j = 1; j <= 3; ++j) r += m(i, j) * x(j);
    EXPECT_EXTENDED_NEAR(r, 0.0L, 1e-18L) << "row " << i;
  }
  EXPECT_EXTENDED_NEAR(x(1), 1.0L / 3, 1e-18L);
  EXPECT_EXTENDED_NEAR(x(2), 2.0L / 3, 1e-18L);
  EXPECT_EXTENDED_NEAR(x(3), 2.0L / 3, 1e-18L);
}

}  // namespace

}  // namespace kit::eigen
