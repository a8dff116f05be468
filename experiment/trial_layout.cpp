#include "experiment/trial_layout.h"

#include "toolkit/rounding.h"

#include <cmath>
#include <limits>

namespace kit::experiment {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the layout rounds 80-bit products; long double must be the extended type");

int ScaledToNearest(int size, long double factor) {
  return toolkit::RoundToInt(static_cast<long double>(size) * factor);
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

}  // namespace kit::experiment
