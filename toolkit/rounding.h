#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace kit::toolkit {

// The one rounding rule of the kit for turning a real into a pixel or size
// integer: the integer nearest to the 80-bit extended value, a half going to
// the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). The rule is applied
// to the value as given, in every FPU rounding mode, so a product that was
// rounded to extended just below a half (150 x 0.53L) goes down.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the 80-bit extended type (64-bit significand)");

// round(x) as an extended value; NaN and infinities come back unchanged.
inline long double RoundHalfEven(long double x) {
  // From 2^63 on every extended value is an integer.
  constexpr long double AllIntegral = 9223372036854775808.0L;
  long double magnitude = std::fabs(x);
  if (!(magnitude < AllIntegral)) return x;
  // On the magnitude, magnitude - floor(magnitude) is exact (both lie in one
  // binade, or floor is 0), so the half is seen as it is.
  long double down = std::floor(magnitude);
  long double rest = magnitude - down;
  long double rounded = down;
  if (rest > 0.5L || (rest == 0.5L && std::fmod(down, 2.0L) != 0.0L)) rounded = down + 1.0L;
  return std::signbit(x) ? -rounded : rounded;
}

// round(x) as a 32-bit integer, held within [low, high]: a value beyond either
// bound gives that bound, and NaN, which has no nearest integer, gives `low`.
inline std::int32_t RoundToInt(long double x, std::int32_t low = std::numeric_limits<std::int32_t>::min(),
                               std::int32_t high = std::numeric_limits<std::int32_t>::max()) {
  long double rounded = RoundHalfEven(x);
  if (!(rounded >= low)) return low;  // also NaN
  if (rounded > high) return high;
  return static_cast<std::int32_t>(rounded);
}

}  // namespace kit::toolkit
