#pragma once

#include <QImage>

#include <memory>
#include <string>

#include "plot/plot_surface.h"
#include "toolkit/qt/canvas.h"

namespace kit::plot {

// The plot's operations on a toolkit Canvas. The pen, brush and font live in
// the canvas, so they stay as the last drawing left them for as long as the
// canvas does, whichever adapter drew: a window's canvas (Form::GetCanvas),
// one over an image kept for a file, or one over a painter open on a printer
// page or any other paint device. Texts arrive as UTF-8.
template <typename Surface>
class CanvasSurfaceOperations : public Surface {
 public:
  void SetPenColor(PlotColor color) override { Target().SetPenColor(ToQColor(color)); }
  void SetPenWidth(int width) override { Target().SetPenWidth(width); }
  void SetBrushStyle(PlotBrushStyle style) override {
    Target().SetBrushStyle(style == PlotBrushStyle::Clear ? toolkit::Canvas::BrushStyle::Clear
                                                          : toolkit::Canvas::BrushStyle::Solid);
  }
  void SetBrushColor(PlotColor color) override { Target().SetBrushColor(ToQColor(color)); }
  void SetFontHeight(int cellHeight) override { Target().SetFontHeight(cellHeight); }
  int FontHeight() const override { return Target().FontHeight(); }
  void SetFontName(const std::string& name) override { Target().SetFontName(QString::fromStdString(name)); }
  std::string FontName() const override { return Target().FontName().toStdString(); }
  void SetFontColor(PlotColor color) override { Target().SetFontColor(ToQColor(color)); }
  int TextWidth(const std::string& text) override { return Target().TextWidth(QString::fromStdString(text)); }
  // The cell height the font was set to. The face drawn is the largest whose
  // ascent + descent fits that cell (FontWithCellHeight), so a face without a
  // size of exactly that cell leaves a pixel or two empty below its glyphs;
  // the layout counts in cells, and so its numbers do not depend on the face.
  int TextHeight(const std::string&) override { return Target().FontHeight(); }
  void Ellipse(int x1, int y1, int x2, int y2) override { Target().Ellipse(x1, y1, x2, y2); }
  void Rectangle(int x1, int y1, int x2, int y2) override { Target().Rectangle(x1, y1, x2, y2); }
  void TextOut(int x, int y, const std::string& text) override {
    Target().TextOut(x, y, QString::fromStdString(text));
  }
  void MoveTo(int x, int y) override { Target().MoveTo(x, y); }
  void LineTo(int x, int y) override { Target().LineTo(x, y); }
  void SetPixel(int x, int y, PlotColor color) override { Target().SetPixel(x, y, ToQColor(color)); }
  // A bitmap of these surfaces is turned as a whole image and drawn at once:
  // on a page one image, not one point a pixel. Any other bitmap, pixel by
  // pixel.
  void DrawTurned(const PlotBitmap& bitmap, int left, int top, int width, int height, int x,
                  int bottom) override;
  std::unique_ptr<PlotBitmap> CreateBitmap(int width, int height) override;

  static QColor ToQColor(PlotColor color) { return QColor(color.red, color.green, color.blue); }

 protected:
  virtual toolkit::Canvas& Target() = 0;
  virtual const toolkit::Canvas& Target() const = 0;
};

class CanvasPlotSurface final : public CanvasSurfaceOperations<PlotSurface> {
 public:
  // Draws on `canvas`, which must outlive the adapter.
  explicit CanvasPlotSurface(toolkit::Canvas& canvas) : canvas_(canvas) {}

 protected:
  toolkit::Canvas& Target() override { return canvas_; }
  const toolkit::Canvas& Target() const override { return canvas_; }

 private:
  toolkit::Canvas& canvas_;
};

// An off-screen image of its own, white at first, with a fresh canvas (the
// canvas's default pen, brush and font) and its pixels readable.
class ImagePlotBitmap final : public CanvasSurfaceOperations<PlotBitmap> {
 public:
  ImagePlotBitmap(int width, int height);

  // White outside the image.
  PlotColor GetPixel(int x, int y) const override;
  const QImage& Image() const { return image_; }

 protected:
  toolkit::Canvas& Target() override { return canvas_; }
  const toolkit::Canvas& Target() const override { return canvas_; }

 private:
  QImage image_;
  toolkit::Canvas canvas_;
};

// The block of `source` `width` x `height` pixels from (left, top) turned a
// quarter left, as PlotSurface::DrawTurned copies it: pixel (left + i, top + j)
// of the source at (j, width - 1 - i) of the result, which is `height` wide
// and `width` tall, in RGB32 as an ImagePlotBitmap's image is. Pixels of the
// block outside the source are white, as ImagePlotBitmap reads them. Null when
// the block is empty.
QImage TurnedLeft(const QImage& source, int left, int top, int width, int height);

template <typename Surface>
void CanvasSurfaceOperations<Surface>::DrawTurned(const PlotBitmap& bitmap, int left, int top, int width, int height,
                                                  int x, int bottom) {
  const auto* image = dynamic_cast<const ImagePlotBitmap*>(&bitmap);
  if (image == nullptr) {
    Surface::DrawTurned(bitmap, left, top, width, height, x, bottom);
    return;
  }
  if (width <= 0 || height <= 0) return;
  // Bottom row at `bottom`: the top row is width - 1 above it.
  Target().DrawImage(x, bottom - (width - 1), TurnedLeft(image->Image(), left, top, width, height));
}

template <typename Surface>
std::unique_ptr<PlotBitmap> CanvasSurfaceOperations<Surface>::CreateBitmap(int width, int height) {
  return std::make_unique<ImagePlotBitmap>(width, height);
}

}  // namespace kit::plot
