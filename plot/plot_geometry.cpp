/*
 * Turns a surface's pixel size into the drawing's centre, radius and unit, and maps scores to
 * pixels. PlotFrame derives cx and cy, then R from the chosen basis, then U from R.
 * MakePlotGeometry also sets the label font on the surface before measuring "X", so dx and dy come
 * from that font. Each product is formed in long double and rounded by toolkit::RoundToInt. For
 * example, 800 x 600 with SmallerHalfSide gives cx 400, cy 300, R 240, U 12 and a font height of
 * 16.
 */
#include "plot/plot_geometry.h"

#include <algorithm>

#include "plot/plot_surface.h"
#include "toolkit/rounding.h"

namespace kit::plot {

namespace {

// The constants are the extended values nearest the decimals; 0.53L lies just
// below 0.53, so 150 x 0.53L rounds to 79.
constexpr long double RadiusShare = 0.8L;
constexpr long double UnitShare = 0.05L;
constexpr long double LabelFontShare = 1.35L;
constexpr long double SquareShare = 0.8L;
constexpr long double LabelRiseShare = 0.53L;

std::int32_t Times(std::int32_t integer, long double constant) {
  long double product = static_cast<long double>(integer) * constant;
  return toolkit::RoundToInt(product);
}

// The three steps run in the header's order: stretch by R, divide by S, add the centre. For
// example, value 0.5, R 240, S 2 and cx 400 give 120, then 60, then 460. The rounding is clamped
// to ±PixelLimit.
std::int32_t Map(long double value, std::int32_t radius, long double scale, std::int32_t center) {
  long double stretched = value * static_cast<long double>(radius);
  long double scaled = stretched / scale;
  long double placed = scaled + static_cast<long double>(center);
  return toolkit::RoundToInt(placed, -PixelLimit, PixelLimit);
}

}  // namespace

std::int32_t PlotRadius(std::int32_t basis) { return Times(basis, RadiusShare); }
std::int32_t PlotUnit(std::int32_t radius) { return Times(radius, UnitShare); }
std::int32_t LabelFontHeight(std::int32_t unit) { return Times(unit, LabelFontShare); }
std::int32_t SubjectHalfSide(std::int32_t unit) { return Times(unit, SquareShare); }
std::int32_t LabelRise(std::int32_t textHeight) { return Times(textHeight, LabelRiseShare); }

PlotGeometry PlotFrame(std::int32_t width, std::int32_t height, RadiusBasis basis) {
  PlotGeometry geometry;
  geometry.CenterX = width / 2;
  geometry.CenterY = height / 2;
  // HalfHeight never looks at the width, so a wide surface can get a radius larger than half its
  // width.
  std::int32_t radiusBasis = basis == RadiusBasis::HalfHeight
                                 ? geometry.CenterY
                                 : std::min(geometry.CenterX, geometry.CenterY);
  geometry.Radius = PlotRadius(radiusBasis);
  geometry.Unit = PlotUnit(geometry.Radius);
  return geometry;
}

PlotGeometry MakePlotGeometry(PlotSurface& surface, std::int32_t width, std::int32_t height,
                              RadiusBasis basis) {
  PlotGeometry geometry = PlotFrame(width, height, basis);
  // The height is set before the name, and both are set before the measurements below, which rely
  // on them.
  surface.SetFontHeight(LabelFontHeight(geometry.Unit));
  surface.SetFontName(PlotFontName);
  geometry.LabelDX = surface.TextWidth("X");
  geometry.LabelDY = LabelRise(surface.TextHeight("X"));
  return geometry;
}

std::int32_t MapX(long double value, const PlotGeometry& geometry, long double scale) {
  return Map(value, geometry.Radius, scale, geometry.CenterX);
}

std::int32_t MapY(long double value, const PlotGeometry& geometry, long double scale) {
  return Map(value, geometry.Radius, scale, geometry.CenterY);
}

}  // namespace kit::plot
