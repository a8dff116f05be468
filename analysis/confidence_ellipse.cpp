#include "analysis/confidence_ellipse.h"

#include <algorithm>
#include <cmath>

namespace kit::analysis {

long double ConfidenceEllipse::HalfWidth() const { return std::sqrt(ChiSquare2Df95 * std::max(varianceX, 0.0L)); }

long double ConfidenceEllipse::HalfHeight() const { return std::sqrt(ChiSquare2Df95 * std::max(varianceY, 0.0L)); }

ConfidenceEllipse EllipseOfCovariance(long double centreX, long double centreY, long double varianceX,
                                      long double covariance, long double varianceY) {
  ConfidenceEllipse e;
  e.centreX = centreX;
  e.centreY = centreY;
  e.varianceX = varianceX;
  e.covariance = covariance;
  e.varianceY = varianceY;
  // The eigenvalues of [[a b] [b c]] are t ± r with t = (a + c) / 2 and
  // r = √(((a - c) / 2)² + b²); the major axis is at ½ atan2(2b, a - c).
  const long double centre = (varianceX + varianceY) / 2;
  const long double radius = std::hypot((varianceX - varianceY) / 2, covariance);
  e.semiMajor = std::sqrt(ChiSquare2Df95 * (centre + radius));
  e.semiMinor = std::sqrt(ChiSquare2Df95 * std::max(centre - radius, 0.0L));
  e.angle = std::atan2(2 * covariance, varianceX - varianceY) / 2;
  return e;
}

}  // namespace kit::analysis
