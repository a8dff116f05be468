#pragma once

#include <QImage>
#include <QPoint>
#include <QRgb>

#include <vector>

#include "analysis/workspace.h"
#include "plot/plot_state.h"
#include "plot/qt/canvas_plot_surface.h"

class QPainter;

namespace kit::plot {

// The plot's surface on a page that keeps its drawing as objects rather than
// pixels: a printer page, a PDF, an SVG. Pixels go down as lossless images,
// never one object a pixel: a turned block (DrawTurned) as the one image it
// makes, single pixels gathered and drawn as one image over the box they
// span, where pixels of the box that were not written stay as they were.
// Both are held back and drawn in their place in the order of drawing: before
// the next other drawing operation, or at DrawPendingPixels(). Held back, the
// turned block goes to the page after the caller has let its bitmap go, which
// a printer's page size makes worth a few megabytes. Everything else goes to
// the canvas as it comes.
class PagePlotSurface final : public CanvasSurfaceOperations<PlotSurface> {
  using Operations = CanvasSurfaceOperations<PlotSurface>;

 public:
  // How the texts go to the page: as given, or as an SVG shows them
  // (toolkit::XmlShownText: each control character as "?").
  enum class Texts { AsGiven, ForXml };

  // Draws on `canvas`, which must outlive the adapter.
  explicit PagePlotSurface(toolkit::Canvas& canvas, Texts texts = Texts::AsGiven) : canvas_(canvas), texts_(texts) {}

  void Ellipse(int x1, int y1, int x2, int y2) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void TextOut(int x, int y, const std::string& text) override;
  void LineTo(int x, int y) override;
  void SetPixel(int x, int y, PlotColor color) override;
  void DrawTurned(const PlotBitmap& bitmap, int left, int top, int width, int height, int x,
                  int bottom) override;

  // Draws the pixels held back since the last drawing, written or turned, if
  // any. Call it once the drawing is done; until then they are not on the page.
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
  Texts texts_;
  std::vector<Run> runs_;
  std::vector<QRgb> colours_;
  // The turned block held back, null when none, and its top left.
  QImage turned_;
  QPoint turnedAt_;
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
