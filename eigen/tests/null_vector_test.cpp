#include "eigen/internal/null_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "eigen/tests/extended_near.h"
#include "eigen/tests/test_matrices.h"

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

TEST(NullVectorTest, FindsRankAndNullVector) {
  const long double tol = 1e-9L;  // for the last two cases, whose largest entry is 1
  const std::vector<NullVectorCase> cases = {
      {"zero_matrix_all_variables_free", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 0, {1 / kRoot3, 1 / kRoot3, 1 / kRoot3}, 1e-19L},
      {"order_1_zero", {{0}}, 0, {1}, 0},
      {"all_ones", {{1, 1}, {1, 1}}, 1, {-1 / kRoot2, 1 / kRoot2}, 1e-19L},
      {"diagonal_pivot_wins_tie", {{-1, 1}, {1, -1}}, 1, {1 / kRoot2, 1 / kRoot2}, 1e-19L},
      // Pivots 8 at (1, 1) and then 6 at (3, 3), which exchanges columns 2 and
      // 3 and then rows 2 and 3; the last pivot is 0.
      {"diagonal_8_0_6", {{8, 0, 0}, {0, 0, 0}, {0, 0, 6}}, 2, {0, 1, 0}, 0},
      // u u^T for u = (1, 2, 2): the first 4 in row order, at (2, 2), is the
      // pivot; the free variables x1 and x3 are 1, and x2 = -(1/2 + 1).
      {"first_largest_in_row_order_wins", {{1, 2, 2}, {2, 4, 4}, {2, 4, 4}}, 1, {2 / kRoot17, -3 / kRoot17, 2 / kRoot17}, 1e-19L},
      {"nonsingular_gives_zero_vector", {{2, 1, 0}, {1, 3, 1}, {0, 1, -4}}, 3, {0, 0, 0}, 0},
      {"order_1_nonzero", {{-2.5L}}, 1, {0}, 0},
      {"pivot_equal_to_tol_is_rejected", {{1, 0}, {0, tol}}, 1, {0, 1}, 0},
      {"pivot_just_above_tol_is_accepted", {{1, 0}, {0, std::nextafter(tol, 1.0L)}}, 2, {0, 0}, 0},
  };
  for (const NullVectorCase& c : cases) {
    SCOPED_TRACE(c.name);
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
}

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
