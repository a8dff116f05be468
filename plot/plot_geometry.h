#pragma once

#include <cstdint>

namespace kit::plot {

class PlotSurface;

// The device numbers of one drawing, in pixels of its surface.
struct PlotGeometry {
  std::int32_t CenterX = 0;  // cx = width div 2
  std::int32_t CenterY = 0;  // cy = height div 2
  std::int32_t Radius = 0;   // R: distance from the centre at which S lands
  std::int32_t Unit = 0;     // U = round(R x 0.05): circle radius, spacing of axes and captions
  std::int32_t LabelDX = 0;  // width of "X" in the label font
  std::int32_t LabelDY = 0;  // round(height of "X" in the label font x 0.53)
};

// Where the radius comes from: half the height (a window, whose width is not
// looked at) or the smaller half-side (a printer page).
enum class RadiusBasis { HalfHeight, SmallerHalfSide };

// The face of labels and captions, fixed-pitch, so that two half-width cells
// are exactly two "X" widths.
inline constexpr const char* PlotFontName = "ＭＳ ゴシック";

// The layout's products of an integer by a constant, each product taken in
// extended precision and rounded by RoundHalfEven:
std::int32_t PlotRadius(std::int32_t basis);                 // round(basis x 0.8)
std::int32_t PlotUnit(std::int32_t radius);                  // round(R x 0.05)
std::int32_t LabelFontHeight(std::int32_t unit);             // round(U x 1.35)
std::int32_t SubjectHalfSide(std::int32_t unit);             // round(U x 0.8)
std::int32_t LabelRise(std::int32_t textHeight);             // round(height x 0.53)
constexpr std::int32_t CaptionFontHeight(std::int32_t unit) { return 2 * unit; }

// cx, cy, R and U of a surface of width x height pixels; the label fields 0.
PlotGeometry PlotFrame(std::int32_t width, std::int32_t height, RadiusBasis basis);

// PlotFrame, then on `surface` the label font (height LabelFontHeight(U), then
// the name PlotFontName), which stays set, and dx, dy measured in it.
PlotGeometry MakePlotGeometry(PlotSurface& surface, std::int32_t width, std::int32_t height,
                              RadiusBasis basis);

// Pixel coordinates are held within +-PixelLimit, far beyond any surface, so
// that a score far outside the scale, infinite or NaN still gives an integer
// that the drawing can add to and hand on; NaN goes to -PixelLimit.
inline constexpr std::int32_t PixelLimit = 1 << 22;

// MapX(v) = round(((v x R) / S) + cx), each step in extended precision; MapY
// likewise with cy. A point (a, b) is drawn at (MapX(a), MapY(-b)), the second
// dimension going up. S > 0 is the caller's to ensure (PlotRefusal).
std::int32_t MapX(long double value, const PlotGeometry& geometry, long double scale);
std::int32_t MapY(long double value, const PlotGeometry& geometry, long double scale);

}  // namespace kit::plot
