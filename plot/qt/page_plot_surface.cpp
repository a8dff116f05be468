#include "page_plot_surface.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <climits>

#include "draw_plot.h"
#include "plot_geometry.h"

namespace toolkit {

void PagePlotSurface::Ellipse(int x1, int y1, int x2, int y2) {
  DrawPendingPixels();
  Operations::Ellipse(x1, y1, x2, y2);
}

void PagePlotSurface::Rectangle(int x1, int y1, int x2, int y2) {
  DrawPendingPixels();
  Operations::Rectangle(x1, y1, x2, y2);
}

void PagePlotSurface::TextOut(int x, int y, const std::string& text) {
  DrawPendingPixels();
  Operations::TextOut(x, y, text);
}

void PagePlotSurface::LineTo(int x, int y) {
  DrawPendingPixels();
  Operations::LineTo(x, y);
}

void PagePlotSurface::SetPixel(int x, int y, PlotColor color) {
  pending_.push_back({x, y, qRgb(color.red, color.green, color.blue)});
}

void PagePlotSurface::DrawPendingPixels() {
  if (pending_.empty()) return;
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (const Pixel& pixel : pending_) {
    left = std::min(left, pixel.x);
    top = std::min(top, pixel.y);
    right = std::max(right, pixel.x);
    bottom = std::max(bottom, pixel.y);
  }
  QImage image(right - left + 1, bottom - top + 1, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  qsizetype unwritten = qsizetype(image.width()) * image.height();
  for (const Pixel& pixel : pending_) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(pixel.y - top));
    QRgb& target = line[pixel.x - left];
    if (qAlpha(target) == 0) --unwritten;
    target = pixel.rgb;
  }
  pending_.clear();
  // A box written whole, as the caption's is, needs no transparency: without
  // it a page description carries the image alone, with no mask beside it.
  if (unwritten == 0) image.convertTo(QImage::Format_RGB32);
  canvas_.DrawImage(left, top, image);
}

void DrawPlotOnPage(QPainter& painter, int width, int height, const PlotState& state,
                    const AnalysisWorkspace& workspace) {
  CheckPlotDrawable(state, workspace);
  Canvas canvas(&painter);
  PagePlotSurface surface(canvas);
  PlotGeometry geometry = MakePlotGeometry(surface, width, height, RadiusBasis::SmallerHalfSide);
  DrawPlot(surface, geometry, state, workspace, PageAxisPenWidth, nullptr);
  surface.DrawPendingPixels();
}

}  // namespace toolkit
