#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>

#include <functional>

class QImage;
class QPainter;
class QPaintDevice;

namespace kit::toolkit {

// A drawing surface with a current pen, brush and font that stay as last set,
// the way the windows' drawing code expects: on a window (through the image the
// window keeps), on an off-screen image, or on a printer page. Coordinates are
// pixels of the surface, the origin at its top left.
class Canvas {
 public:
  enum class BrushStyle { Clear, Solid };

  // Draws into `image`. `changed`, when given, runs after each operation that
  // changed the image (a window schedules its repaint there).
  explicit Canvas(QImage* image, std::function<void()> changed = {});
  // Draws with a painter the caller keeps open for the whole page (a printer).
  // Pixels cannot be read back from such a surface.
  explicit Canvas(QPainter* painter);

  QColor PenColor() const { return penColor_; }
  void SetPenColor(const QColor& color) { penColor_ = color; }
  int PenWidth() const { return penWidth_; }
  void SetPenWidth(int width) { penWidth_ = width; }
  BrushStyle Brush() const { return brushStyle_; }
  void SetBrushStyle(BrushStyle style) { brushStyle_ = style; }
  QColor BrushColor() const { return brushColor_; }
  void SetBrushColor(const QColor& color) { brushColor_ = color; }

  // The font by the name the window gives it and its cell height in pixels of
  // the surface.
  QString FontName() const { return fontName_; }
  void SetFontName(const QString& name);
  int FontHeight() const { return fontHeight_; }
  void SetFontHeight(int cellHeight);
  QColor FontColor() const { return fontColor_; }
  void SetFontColor(const QColor& color) { fontColor_ = color; }
  // The face that stands for FontName() at FontHeight() on this surface,
  // looked up when first needed after a change: finding the face of a cell
  // height loads the font at several sizes.
  const QFont& Font() const;

  int TextWidth(const QString& text) const;
  int TextHeight(const QString& text) const;

  // The rectangle and the ellipse inscribed in the box from (x1, y1) up to, not
  // including, (x2, y2): outlined with the pen, filled with a solid brush.
  void Rectangle(int x1, int y1, int x2, int y2);
  void Ellipse(int x1, int y1, int x2, int y2);
  // `text` in the font colour with the top left of its first cell at (x, y); a
  // solid brush fills the text's box first.
  void TextOut(int x, int y, const QString& text);
  void MoveTo(int x, int y) { position_ = QPoint(x, y); }
  // A line with the pen from the current point to (x, y), which becomes current.
  void LineTo(int x, int y);

  // `picture` scaled into the rectangle at (x, y) of `width` by `height`
  // pixels, smoothly.
  void StretchDraw(int x, int y, int width, int height, const QImage& picture);

  void SetPixel(int x, int y, const QColor& color);
  // `image` pixel for pixel with its top left at (x, y), unscaled; its
  // transparent pixels leave the surface as it is. On a printer or a PDF it is
  // kept lossless, never recompressed as a photograph.
  void DrawImage(int x, int y, const QImage& image);
  // The colour at (x, y); an invalid colour outside the image or on a printer.
  QColor Pixel(int x, int y) const;

 private:
  template <typename Draw>
  void Paint(Draw&& draw);
  void Prepare(QPainter& painter) const;
  QPaintDevice* Device() const;
  void FontChanged() { fontResolved_ = false; }

  QImage* image_ = nullptr;
  QPainter* painter_ = nullptr;
  std::function<void()> changed_;

  QColor penColor_ = Qt::black;
  int penWidth_ = 1;
  BrushStyle brushStyle_ = BrushStyle::Solid;
  QColor brushColor_ = Qt::white;
  QString fontName_ = QStringLiteral("ＭＳ Ｐゴシック");
  int fontHeight_ = 12;
  QColor fontColor_ = Qt::black;
  mutable QFont font_;
  mutable bool fontResolved_ = false;
  QPoint position_;
};

}  // namespace kit::toolkit
