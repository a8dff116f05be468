#pragma once

// EXPECT_NEAR converts its arguments to double, which would hide every
// difference below 1e-16; this comparison keeps the extended precision.

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>

namespace kit::eigen {

namespace eigen_test {

inline testing::AssertionResult ExtendedNear(const char* actualText, const char* expectedText,
                                             const char* toleranceText, long double actual, long double expected,
                                             long double tolerance) {
  if (std::fabs(actual - expected) <= tolerance) return testing::AssertionSuccess();
  std::ostringstream message;
  message << std::setprecision(21) << actualText << " = " << actual << " differs from " << expectedText << " = "
          << expected << " by " << (actual - expected) << ", more than " << toleranceText << " = " << tolerance;
  return testing::AssertionFailure() << message.str();
}

}  // namespace eigen_test

#define EXPECT_EXTENDED_NEAR(actual, expected, tolerance) \
  EXPECT_PRED_FORMAT3(::kit::eigen::eigen_test::ExtendedNear, actual, expected, tolerance)

}  // namespace kit::eigen
