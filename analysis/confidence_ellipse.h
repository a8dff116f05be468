#pragma once

namespace kit::analysis {

// χ²₂(0.95) = -2 ln 0.05: a bivariate normal's 95% region is the ellipse
// (x - c)ᵀ Σ⁻¹ (x - c) <= χ²₂(0.95).
inline constexpr long double ChiSquare2Df95 = 5.991464547107979L;

// One stimulus's 95% confidence ellipse in a plane of two dimensions. The
// analysis computes its axes and angle once, in extended precision; the
// figure draws them as they are.
struct ConfidenceEllipse {
  long double centreX = 0;  // the study's point
  long double centreY = 0;
  // The covariance of the aligned replicate points (divisor B_ok - 1).
  long double varianceX = 0;
  long double covariance = 0;
  long double varianceY = 0;
  // √(χ²₂(0.95) μ) for the covariance's eigenvalues μ_1 >= μ_2, and the
  // angle of the major axis from the first dimension's axis towards the
  // second's, in radians, in (-π/2, π/2].
  long double semiMajor = 0;
  long double semiMinor = 0;
  long double angle = 0;

  // Half the width and half the height of the box that holds the ellipse:
  // √(χ²₂(0.95) σ²) for the variance σ² along each dimension.
  long double HalfWidth() const;
  long double HalfHeight() const;
};

// The ellipse about (centreX, centreY) of the covariance
// [[varianceX, covariance], [covariance, varianceY]] (positive semi-definite):
// its semi-axes and angle from the covariance's eigenvalues and the direction
// of the larger.
ConfidenceEllipse EllipseOfCovariance(long double centreX, long double centreY, long double varianceX,
                                      long double covariance, long double varianceY);

}  // namespace kit::analysis
