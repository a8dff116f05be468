#pragma once

#include <QRgb>

#include <vector>

#include "analysis/workspace.h"
#include "plot/plot_state.h"
#include "plot/qt/canvas_plot_surface.h"

class QPainter;

namespace kit::plot {

// The plot's surface on a page that keeps its drawing as objects rather than
// pixels: a printer page, a PDF, an SVG. DrawPlot copies the turned caption
// one pixel at a time; here those writes are gathered and drawn as one
// lossless image over the box they span, in their place in the order of
// drawing: before the next other drawing operation, or at DrawPendingPixels().
// Pixels of the box that were not written stay as they were. Everything else
// goes to the canvas as it comes.
class PagePlotSurface final : public CanvasSurfaceOperations<PlotSurface> {
  using Operations = CanvasSurfaceOperations<PlotSurface>;

 public:
  // Draws on `canvas`, which must outlive the adapter.
  explicit PagePlotSurface(toolkit::Canvas& canvas) : canvas_(canvas) {}

  void Ellipse(int x1, int y1, int x2, int y2) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void TextOut(int x, int y, const std::string& text) override;
  void LineTo(int x, int y) override;
  void SetPixel(int x, int y, PlotColor color) override;
  // A bitmap is made to be copied onto the surface pixel by pixel: room for
  // that many pixels is made at once rather than as they come.
  std::unique_ptr<PlotBitmap> CreateBitmap(int width, int height) override;

  // Draws the pixels written since the last drawing, if any. Call it once the
  // drawing is done; until then they are not on the page.
  void DrawPendingPixels();

 protected:
  toolkit::Canvas& Target() override { return canvas_; }
  const toolkit::Canvas& Target() const override { return canvas_; }

 private:
  // Pixels written one after another along a row, from (x, y) rightward;
  // their colours are colours_[first], colours_[first + 1], ...
  struct Run {
    int x;
    int y;
    std::size_t first;
    int length;
  };

  toolkit::Canvas& canvas_;
  std::vector<Run> runs_;
  std::vector<QRgb> colours_;
};

// The line width of the axes on a page: three of its pixels, for a printer's
// pixels are much finer than a screen's.
inline constexpr int PageAxisPenWidth = 3;

// The whole plot on a page whose printable area is width x height pixels of
// the device `painter` is open on, its origin at the area's top left: radius
// from the smaller half-side, axes PageAxisPenWidth wide, nothing to flush.
// A fresh canvas each time, so the stimuli come out black. Throws PlotError,
// having drawn nothing, when `state` cannot be drawn.
void DrawPlotOnPage(QPainter& painter, int width, int height, const PlotState& state,
                    const analysis::AnalysisWorkspace& workspace);

}  // namespace kit::plot
