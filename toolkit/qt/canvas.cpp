/*
 * Implements Canvas over two kinds of surface. On an image, each operation opens a short-lived
 * QPainter and then runs the changed callback; a caller's painter is used as it stands. Every
 * drawing call goes through Paint, which applies the current pen, brush and font with Prepare
 * before the operation draws. The font is resolved lazily from its name and cell height against
 * Device, and a change to either marks it stale; reading pixels works only on the image surface.
 */
#include "toolkit/qt/canvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>

#include "toolkit/qt/fonts.h"

namespace kit::toolkit {

namespace {

// The box from (x1, y1) up to, not including, (x2, y2), as the rectangle whose
// stroke with a one-pixel pen covers exactly those pixels.
QRect StrokeBox(int x1, int y1, int x2, int y2) { return QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1); }

}  // namespace

Canvas::Canvas(QImage* image, std::function<void()> changed)
    : image_(image), changed_(std::move(changed)) {}

Canvas::Canvas(QPainter* painter) : painter_(painter) {}

void Canvas::SetFontName(const QString& name) {
  fontName_ = name;
  FontChanged();
}

void Canvas::SetFontHeight(int cellHeight) {
  fontHeight_ = cellHeight;
  FontChanged();
}

int Canvas::TextWidth(const QString& text) const {
  return QFontMetrics(Font(), Device()).horizontalAdvance(text);
}

int Canvas::TextHeight(const QString&) const { return QFontMetrics(Font(), Device()).height(); }

void Canvas::Rectangle(int x1, int y1, int x2, int y2) {
  Paint([&](QPainter& painter) { painter.drawRect(StrokeBox(x1, y1, x2, y2)); });
}

void Canvas::Ellipse(int x1, int y1, int x2, int y2) {
  Paint([&](QPainter& painter) { painter.drawEllipse(StrokeBox(x1, y1, x2, y2)); });
}

void Canvas::TextOut(int x, int y, const QString& text) {
  Paint([&](QPainter& painter) {
    QFontMetrics metrics(Font(), Device());
    // The box is the text's advance width by the full cell height, so a solid brush paints behind
    // the whole cell.
    if (brushStyle_ == BrushStyle::Solid)
      painter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), brushColor_);
    painter.setPen(fontColor_);
    // drawText places the baseline, so adding the ascent puts the cell's top at y.
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
  });
}

void Canvas::LineTo(int x, int y) {
  // The old point is kept before position_ moves, because the line runs from it to the new one.
  QPoint from = position_;
  position_ = QPoint(x, y);
  Paint([&](QPainter& painter) { painter.drawLine(from, position_); });
}

void Canvas::StretchDraw(int x, int y, int width, int height, const QImage& picture) {
  Paint([&](QPainter& painter) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(x, y, width, height), picture);
  });
}

void Canvas::SetPixel(int x, int y, const QColor& color) {
  if (image_ != nullptr) {
    // Pixels outside the image are ignored and do not run the change callback.
    if (!image_->rect().contains(x, y)) return;
    image_->setPixelColor(x, y, color);
    if (changed_) changed_();
    return;
  }
  // This pen stays on the caller's painter; the next Paint sets the canvas's own pen again through
  // Prepare.
  painter_->setPen(QPen(color, 1));
  painter_->drawPoint(x, y);
}

void Canvas::DrawImage(int x, int y, const QImage& image) {
  Paint([&](QPainter& painter) {
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.drawImage(QPoint(x, y), image);
  });
}

QColor Canvas::Pixel(int x, int y) const {
  if (image_ == nullptr || !image_->rect().contains(x, y)) return {};
  return image_->pixelColor(x, y);
}

template <typename Draw>
void Canvas::Paint(Draw&& draw) {
  if (painter_ != nullptr) {
    Prepare(*painter_);
    draw(*painter_);
    return;
  }
  {
    // The painter ends when this block closes, finishing its work on the image before changed_
    // runs.
    QPainter painter(image_);
    Prepare(painter);
    draw(painter);
  }
  if (changed_) changed_();
}

void Canvas::Prepare(QPainter& painter) const {
  painter.setPen(QPen(penColor_, penWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter.setBrush(brushStyle_ == BrushStyle::Solid ? QBrush(brushColor_) : QBrush(Qt::NoBrush));
  painter.setFont(Font());
}

QPaintDevice* Canvas::Device() const {
  if (painter_ != nullptr) return painter_->device();
  // An image not yet sized measures like the screen.
  return image_->isNull() ? nullptr : image_;
}

const QFont& Canvas::Font() const {
  // Cached in mutable members so const callers such as TextWidth share one lookup until a setter
  // marks it stale.
  if (!fontResolved_) {
    font_ = FontWithCellHeight(fontName_, fontHeight_, Device());
    fontResolved_ = true;
  }
  return font_;
}

}  // namespace kit::toolkit
