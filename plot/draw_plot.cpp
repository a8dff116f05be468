#include "plot/draw_plot.h"

#include <memory>

#include "toolkit/integer_text.h"
#include "toolkit/shift_jis.h"

namespace kit::plot {

namespace {

// The caption of the vertical axis is centred on the width of two digits, the
// turned one sized for three, so that every dimension number fits.
constexpr const char* TwoDigitCaption = "第 XX 次元";
constexpr const char* ThreeDigitCaption = "第 XXX 次元";

struct Marker {
  std::int32_t x;
  std::int32_t y;
};

template <typename Scores>
Marker Place(const Scores& scores, int row, const PlotState& state, const PlotGeometry& geometry) {
  return {MapX(scores(row, state.Dim1), geometry, state.Scale),
          MapY(-scores(row, state.Dim2), geometry, state.Scale)};
}

// Rows 1..count of `scores` as markers, each drawn by `shape` around its place
// with the pen `penWidth` wide and a clear brush, then its label beside it.
template <typename Scores, typename Labels, typename Shape>
void DrawMarkers(PlotSurface& surface, const PlotGeometry& geometry, const PlotState& state, const Scores& scores, const Labels& labels, int count, int penWidth, Shape shape) {
  for (int row = 1; row <= count; ++row) {
    const Marker at = Place(scores, row, state, geometry);
    surface.SetPenWidth(penWidth);
    surface.SetBrushStyle(PlotBrushStyle::Clear);
    shape(at);
    surface.TextOut(at.x - geometry.LabelDX, at.y - geometry.LabelDY, toolkit::FromShiftJis(labels(row).Bytes()));
  }
}

// The caption drawn on a bitmap and copied turned a quarter left, bitmap
// (i + 1, j + 1) to surface (xL + j, yB - i) for 0 <= i <= w, 0 <= j <= h:
// bitmap rows become surface columns, so the text reads upward with the tops
// of its characters to the left. The block is h + 1 wide and w + 1 tall, its
// right column 2 x U left of where -S lands and its bottom row w div 2 below
// the centre; white pixels are copied too.
void DrawTurnedCaption(PlotSurface& surface, const PlotGeometry& geometry, long double scale,
                       const std::string& caption) {
  const CaptionBitmap turned = DrawCaptionBitmap(surface, caption);
  const std::int32_t w = turned.width;
  const std::int32_t h = turned.height;
  const std::int32_t xL = MapX(-scale, geometry, scale) - 2 * geometry.Unit - h;
  const std::int32_t yB = w / 2 + geometry.CenterY;
  surface.DrawTurned(*turned.bitmap, 1, 1, w + 1, h + 1, xL, yB);
}

}  // namespace

CaptionBitmap DrawCaptionBitmap(PlotSurface& surface, const std::string& caption) {
  const std::int32_t w = surface.TextWidth(ThreeDigitCaption);
  const std::int32_t h = surface.TextHeight(ThreeDigitCaption);
  std::unique_ptr<PlotBitmap> bitmap = surface.CreateBitmap(w + 3, h + 3);
  bitmap->SetPenColor(clWhite);
  bitmap->SetBrushStyle(PlotBrushStyle::Solid);
  bitmap->SetBrushColor(clWhite);
  bitmap->Rectangle(0, 0, w + 3, h + 3);
  bitmap->SetPenColor(clBlack);
  bitmap->SetBrushStyle(PlotBrushStyle::Clear);
  bitmap->SetFontHeight(surface.FontHeight());
  bitmap->SetFontName(surface.FontName());
  bitmap->TextOut(1, 1, caption);
  return {std::move(bitmap), w, h};
}

std::string AxisCaption(std::int32_t dimension) {
  return "第 " + toolkit::IntegerText(dimension) + " 次元";
}

void DrawPlot(PlotSurface& surface, const PlotGeometry& geometry, const PlotState& state,
              const analysis::AnalysisWorkspace& workspace, int axisPenWidth, const std::function<void()>& flush) {
  CheckPlotDrawable(state, workspace);
  const long double scale = state.Scale;
  const std::int32_t unit = geometry.Unit;

  // Stimuli in whatever colours the surface has now: no colour is set before.
  DrawMarkers(surface, geometry, state, workspace.StimulusScores, workspace.StimulusLabels, workspace.StimulusCount,
              2, [&](Marker at) { surface.Ellipse(at.x - unit, at.y - unit, at.x + unit, at.y + unit); });

  surface.SetPenColor(clBlue);
  surface.SetFontColor(clBlue);
  const std::int32_t half = SubjectHalfSide(unit);
  DrawMarkers(surface, geometry, state, workspace.SubjectScores, workspace.SubjectLabels, workspace.SubjectCount, 1,
              [&](Marker at) { surface.Rectangle(at.x - half, at.y - half, at.x + half, at.y + half); });

  surface.SetPenColor(clBlack);
  surface.SetFontColor(clBlack);
  surface.SetFontHeight(CaptionFontHeight(unit));
  surface.TextOut(geometry.CenterX - surface.TextWidth(TwoDigitCaption) / 2,
                  MapY(scale, geometry, scale) + 2 * unit, AxisCaption(state.Dim2));

  if (flush) flush();

  DrawTurnedCaption(surface, geometry, scale, AxisCaption(state.Dim1));

  surface.SetPenWidth(axisPenWidth);
  const std::int32_t reach = unit + 3;
  surface.MoveTo(MapX(-scale, geometry, scale) - reach, MapY(0, geometry, scale));
  surface.LineTo(MapX(scale, geometry, scale) + reach, MapY(0, geometry, scale));
  surface.MoveTo(MapX(0, geometry, scale), MapY(-scale, geometry, scale) - reach);
  surface.LineTo(MapX(0, geometry, scale), MapY(scale, geometry, scale) + reach);
}

}  // namespace kit::plot
