#include "eigen/internal/inverse_iteration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "eigen/tests/extended_near.h"
#include "eigen/tests/test_matrices.h"
#include "testing/named_cases.h"

namespace kit::eigen {

namespace {

struct RefinementCase {
  std::string name;
  std::vector<long double> diagonal;  // A
  long double lambda;
  std::vector<std::vector<long double>> found;  // unit vectors already returned
  std::vector<long double> start;               // unit
  std::vector<long double> expected;
};

class InverseIteration : public test_support::NamedCaseTest<RefinementCase> {};

// A diagonal A, so that its eigenvectors are the unit vectors: a start that
// mixes lambda's vector with that of an eigenvalue the elimination cannot tell
// from it comes back as lambda's own, pointing the start's way, and without
// the components along the vectors found before.
TEST_P(InverseIteration, SeparatesTheVectorOfLambdaFromItsNeighbours) {
  const RefinementCase& c = GetParam();
  const int n = int(c.diagonal.size());
  RealMatrix shifted;
  long double scale = 0.0L;
  for (int i = 1; i <= n; ++i) {
    shifted(i, i) = c.diagonal[std::size_t(i - 1)] - c.lambda;
    scale = std::fmax(scale, std::fabs(c.diagonal[std::size_t(i - 1)]));
  }
  RealMatrix found;
  for (std::size_t k = 0; k < c.found.size(); ++k)
    for (int i = 1; i <= n; ++i) found(i, int(k) + 1) = c.found[k][std::size_t(i - 1)];
  RealVector x;
  for (int i = 1; i <= n; ++i) x(i) = c.start[std::size_t(i - 1)];

  RefineByInverseIteration(shifted, n, found, int(c.found.size()), WorkingAccuracy(n, scale), x);
  for (int i = 1; i <= n; ++i) EXPECT_EXTENDED_NEAR(x(i), c.expected[std::size_t(i - 1)], 1e-18L) << "component " << i;
  EXPECT_LE(Residual(shifted, n, x), WorkingAccuracy(n, scale));
}

INSTANTIATE_TEST_SUITE_P(
    Mixtures, InverseIteration,
    test_support::NamedCases<RefinementCase>({
        // The null vector of a singular A beside a kept eigenvalue 3e-10.
        {"SmallEigenvalueBesideZero", {1, 3e-10L, 0}, 3e-10L, {}, {0, 0.6L, 0.8L}, {0, 1, 0}},
        {"SignOfTheStartIsKept", {1, 3e-10L, 0}, 3e-10L, {}, {0, -0.6L, 0.8L}, {0, -1, 0}},
        // 2e-10 apart at 1e-4: not close by the solver's test, closer than its
        // elimination's tolerance.
        {"NeighbourCloserThanTheTolerance", {1e-4L + 2e-10L, 1e-4L, 1}, 1e-4L, {}, {0.8L, 0.6L, 0}, {0, 1, 0}},
        // The start lies in the found vector's span but for a trace of its own.
        {"FoundVectorRemoved", {1, 1, 0.5L}, 1, {{1, 0, 0}}, {0.999999L, std::sqrt(1 - 0.999999L * 0.999999L), 0},
         {0, 1, 0}},
    }),
    test_support::CaseName);

}  // namespace

}  // namespace kit::eigen
