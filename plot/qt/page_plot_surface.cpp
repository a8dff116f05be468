#include "plot/qt/page_plot_surface.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstring>

#include "plot/draw_plot.h"
#include "plot/plot_geometry.h"
#include "toolkit/xml_text.h"

namespace kit::plot {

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
  Operations::TextOut(x, y, texts_ == Texts::ForXml ? toolkit::XmlShownText(text) : text);
}

void PagePlotSurface::LineTo(int x, int y) {
  DrawPendingPixels();
  Operations::LineTo(x, y);
}

void PagePlotSurface::SetPixel(int x, int y, PlotColor color) {
  if (runs_.empty() || runs_.back().y != y || runs_.back().x + runs_.back().length != x)
    runs_.push_back({x, y, colours_.size(), 0});
  ++runs_.back().length;
  colours_.push_back(qRgb(color.red, color.green, color.blue));
}

void PagePlotSurface::DrawTurned(const PlotBitmap& bitmap, int left, int top, int width, int height, int x,
                                 int bottom) {
  const auto* image = dynamic_cast<const ImagePlotBitmap*>(&bitmap);
  if (image == nullptr) {
    // Pixel by pixel, gathered by SetPixel.
    Operations::DrawTurned(bitmap, left, top, width, height, x, bottom);
    return;
  }
  // What was held back lies under the block; what comes after it, over it.
  DrawPendingPixels();
  if (width <= 0 || height <= 0) return;
  turned_ = TurnedLeft(image->Image(), left, top, width, height);
  turnedAt_ = QPoint(x, bottom - (width - 1));
}

void PagePlotSurface::DrawPendingPixels() {
  // A turned block first: the pixels held back with it were all written after it.
  if (!turned_.isNull()) {
    canvas_.DrawImage(turnedAt_.x(), turnedAt_.y(), turned_);
    turned_ = QImage();
  }
  if (runs_.empty()) return;
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (const Run& run : runs_) {
    left = std::min(left, run.x);
    right = std::max(right, run.x + run.length - 1);
    top = std::min(top, run.y);
    bottom = std::max(bottom, run.y);
  }
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  // A box written whole, one run a row as the caption's is, needs no
  // transparency: a page description then carries the image alone, with no
  // mask beside it.
  std::vector<bool> rowWhole(std::size_t(height), false);
  for (const Run& run : runs_)
    if (run.length == width) rowWhole[std::size_t(run.y - top)] = true;
  const bool whole = std::find(rowWhole.begin(), rowWhole.end(), false) == rowWhole.end();
  QImage image(width, height, whole ? QImage::Format_RGB32 : QImage::Format_ARGB32);
  if (!whole) image.fill(Qt::transparent);
  for (const Run& run : runs_)
    std::memcpy(reinterpret_cast<QRgb*>(image.scanLine(run.y - top)) + (run.x - left), &colours_[run.first],
                std::size_t(run.length) * sizeof(QRgb));
  runs_.clear();
  colours_.clear();
  colours_.shrink_to_fit();
  canvas_.DrawImage(left, top, image);
}

void DrawPlotOnPage(QPainter& painter, int width, int height, const PlotState& state,
                    const analysis::AnalysisWorkspace& workspace) {
  CheckPlotDrawable(state, workspace);
  toolkit::Canvas canvas(&painter);
  PagePlotSurface surface(canvas);
  PlotGeometry geometry = MakePlotGeometry(surface, width, height, RadiusBasis::SmallerHalfSide);
  DrawPlot(surface, geometry, state, workspace, PageAxisPenWidth, nullptr);
  surface.DrawPendingPixels();
}

}  // namespace kit::plot
