/*
 * Reads the floating-point status flags that the standard environment keeps. Only invalid
 * operation, division by zero and overflow raise ArithmeticError.
 */
#include "analysis/floating_point.h"

#include <cfenv>

#include "toolkit/errors.h"

namespace kit::analysis {

namespace {
constexpr int Faults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
}

void ClearFloatingPointFaults() { std::feclearexcept(FE_ALL_EXCEPT); }

void CheckFloatingPointFaults() {
  if (std::fetestexcept(Faults) != 0) {
    // All flags are cleared before the throw, so a later check cannot report this same fault
    // again.
    std::feclearexcept(FE_ALL_EXCEPT);
    throw toolkit::ArithmeticError();
  }
}

}  // namespace kit::analysis
