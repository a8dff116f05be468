/*
 * Tests RoundHalfEven and RoundToInt on long double. Exact halves go to the even neighbour, and a
 * value one representable step away from a half goes to the nearer integer. Results must not
 * depend on the floating-point rounding mode. RoundToInt clamps to the int32 range, or to bounds
 * passed in, and sends NaN to the lower bound.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "testing/named_cases.h"
#include "toolkit/rounding.h"

namespace kit::toolkit {

namespace {

struct RoundCase {
  const char* name;
  long double value;
  long double expected;
};

class RoundHalfEvenTest : public test_support::NamedCaseTest<RoundCase> {};

// This is 2^62. Where long double has a 64-bit significand, one bit remains below the point at
// this size, so 2^62 + 0.5 and 2^62 + 1.5 are exact halves.
constexpr long double TwoTo62 = 4611686018427387904.0L;

TEST_P(RoundHalfEvenTest, GivesTheNearestIntegerHalvesToEven) {
  long double rounded = RoundHalfEven(GetParam().value);
  EXPECT_EQ(rounded, GetParam().expected) << static_cast<double>(rounded);
}

// Negative halves mirror the positive ones: -2.5 goes to -2 and -3.5 to -4. nextafter gives the
// neighbouring long double, so a value one step off a half must not be treated as a half.
INSTANTIATE_TEST_SUITE_P(
    Values, RoundHalfEvenTest,
    test_support::NamedCases({RoundCase{"TwoAndAHalfGoesDown", 2.5L, 2}, RoundCase{"ThreeAndAHalfGoesUp", 3.5L, 4},
                              RoundCase{"HalfGoesToZero", 0.5L, 0}, RoundCase{"OneAndAHalfGoesToTwo", 1.5L, 2},
                              RoundCase{"MinusTwoAndAHalf", -2.5L, -2}, RoundCase{"MinusThreeAndAHalf", -3.5L, -4},
                              RoundCase{"JustAboveAHalfGoesUp", std::nextafter(0.5L, 1.0L), 1},
                              RoundCase{"JustBelowAHalfGoesDown", std::nextafter(0.5L, 0.0L), 0},
                              RoundCase{"JustAboveMinusAHalf", std::nextafter(-0.5L, 0.0L), 0},
                              RoundCase{"JustBelowMinusAHalf", std::nextafter(-0.5L, -1.0L), -1},
                              // 0.53L lies below 0.53, so the extended product lies below 79.5.
                              RoundCase{"ExtendedProductBelowAHalf", 150 * 0.53L, 79},
                              RoundCase{"ProductOnAHalf", 50 * 0.05L, 2},
                              RoundCase{"HalfAtTheLastFractionalBit", TwoTo62 + 0.5L, TwoTo62},
                              RoundCase{"OddHalfAtTheLastFractionalBit", TwoTo62 + 1.5L, TwoTo62 + 2},
                              RoundCase{"IntegerStays", -7, -7}}),
    test_support::CaseName);

TEST(RoundHalfEvenTest, IgnoresTheFpuRoundingMode) {
  const int saved = std::fegetround();
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    // The values are volatile, so they are read at run time under the mode just set.
    volatile long double halves[] = {2.5L, 3.5L, -2.5L, 150 * 0.53L};
    EXPECT_EQ(RoundHalfEven(halves[0]), 2) << mode;
    EXPECT_EQ(RoundHalfEven(halves[1]), 4) << mode;
    EXPECT_EQ(RoundHalfEven(halves[2]), -2) << mode;
    EXPECT_EQ(RoundToInt(halves[1]), 4) << mode;
  }
  std::fesetround(saved);
}

// Without bounds the result is clamped to int32: infinities and far values go to the nearer limit,
// and NaN goes to the low one. -2147483648.5 rounds to even, giving -2147483648, which is in
// range. With bounds of -10 and 10, 10.5 rounds to 10 and -10.6 to -11, which is then clamped to
// -10.
TEST(RoundToIntTest, HoldsTheResultWithinItsBounds) {
  constexpr long double Infinity = std::numeric_limits<long double>::infinity();
  constexpr std::int32_t Low = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t High = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(RoundToInt(2.5L), 2);
  EXPECT_EQ(RoundToInt(-1e20L), Low);
  EXPECT_EQ(RoundToInt(1e20L), High);
  EXPECT_EQ(RoundToInt(2147483647.4L), High);
  EXPECT_EQ(RoundToInt(-2147483648.5L), Low);  // to even: -2147483648 is in range
  EXPECT_EQ(RoundToInt(Infinity), High);
  EXPECT_EQ(RoundToInt(-Infinity), Low);
  EXPECT_EQ(RoundToInt(std::numeric_limits<long double>::quiet_NaN()), Low);
  EXPECT_EQ(RoundToInt(10.5L, -10, 10), 10);
  EXPECT_EQ(RoundToInt(11, -10, 10), 10);
  EXPECT_EQ(RoundToInt(-10.6L, -10, 10), -10);
  EXPECT_EQ(RoundToInt(std::numeric_limits<long double>::quiet_NaN(), -10, 10), -10);
}

}  // namespace

}  // namespace kit::toolkit
