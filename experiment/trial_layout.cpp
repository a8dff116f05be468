#include "trial_layout.h"

#include <cmath>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "the layout rounds 80-bit products; long double must be the extended type");

namespace {

// The nearest integer to a non-negative extended value, halves to even,
// whatever the FPU's rounding mode: the difference to the floor is exact.
int RoundHalfEven(long double x) {
  long double down = std::floor(x);
  long double rest = x - down;
  if (rest > 0.5L || (rest == 0.5L && std::fmod(down, 2.0L) != 0.0L)) down += 1.0L;
  return static_cast<int>(down);
}

}  // namespace

int ScaledToNearest(int size, long double factor) {
  return RoundHalfEven(static_cast<long double>(size) * factor);
}

TrialLayout ComputeTrialLayout(int clientWidth, int clientHeight) {
  TrialLayout layout;
  layout.LeftX = clientWidth / 3;
  layout.RightX = 2 * layout.LeftX;
  layout.CentreY = clientHeight / 2;
  layout.ButtonTop = ScaledToNearest(clientHeight, 0.8L);
  return layout;
}

int NameFontHeight(int clientHeight) { return ScaledToNearest(clientHeight, 0.1L); }
