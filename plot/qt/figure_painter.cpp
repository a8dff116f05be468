/*
 * Draws a FigureLayout with Qt. PaintFigure clears the page to white and paints each item in
 * order, choosing by the item's alternative through std::visit. QtFigureTextMeasure measures texts
 * in the same FigureFont that PaintFigure draws with, so the layout's sizes match what appears.
 * The pen, brush and font set for one item stay on the painter for the next, except where
 * save/restore brackets a transform.
 */
#include "plot/qt/figure_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>
#include <type_traits>

namespace kit::plot {

namespace {

QColor ToQColor(FigureColor color) { return QColor(color.red, color.green, color.blue); }

QPen PenOf(FigureColor color, double width, bool dashed = false) {
  QPen pen(ToQColor(color));
  pen.setWidthF(width);
  // Flat caps end a line exactly at its endpoints rather than half a pen width beyond them.
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  // Dashes of 4 and gaps of 3 line widths.
  if (dashed) pen.setDashPattern({4, 3});
  return pen;
}

}  // namespace

QFont FigureFont(double size) {
  QFont font(QString::fromLatin1(FigureFontFamily));
  // Rounded to whole pixels and kept at least 1, since a pixel size must be positive: 0.3 gives 1
  // and 12.6 gives 13.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

TextExtent QtFigureTextMeasure::Measure(const std::string& text, double size) {
  const QFontMetricsF metrics(FigureFont(size));
  // The width is the advance, the distance to the next glyph's origin, not the ink's bounds.
  return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.ascent(), metrics.descent()};
}

void PaintFigure(QPainter& painter, const FigureLayout& layout) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.fillRect(QRectF(0, 0, layout.page.width, layout.page.height), Qt::white);
  for (const FigureItem& item : layout.items) {
    std::visit(
        [&](const auto& shape) {
          using Shape = std::decay_t<decltype(shape)>;
          if constexpr (std::is_same_v<Shape, FigureLine>) {
            painter.setPen(PenOf(shape.color, shape.width, shape.dashed));
            painter.drawLine(QPointF(shape.from.x, shape.from.y), QPointF(shape.to.x, shape.to.y));
          } else if constexpr (std::is_same_v<Shape, FigureRectangle>) {
            painter.setPen(PenOf(shape.color, shape.width));
            // Outline only: a marker drawn before may have left a fill brush on the painter.
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(QPointF(shape.box.left, shape.box.top), QPointF(shape.box.right, shape.box.bottom)));
          } else if constexpr (std::is_same_v<Shape, FigureMarker>) {
            painter.setPen(PenOf(shape.color, shape.penWidth));
            painter.setBrush(ToQColor(shape.fill));
            const QPointF centre(shape.centre.x, shape.centre.y);
            // Both shapes span 2 * halfSize around the centre, so a circle and a square of equal
            // halfSize share one box.
            if (shape.shape == FigureMarker::Shape::Circle)
              painter.drawEllipse(centre, shape.halfSize, shape.halfSize);
            else
              painter.drawRect(QRectF(centre.x() - shape.halfSize, centre.y() - shape.halfSize, 2 * shape.halfSize,
                                      2 * shape.halfSize));
          } else if constexpr (std::is_same_v<Shape, FigureEllipse>) {
            // Save and restore keep the translation and rotation from reaching later items.
            painter.save();
            painter.setPen(PenOf(shape.color, shape.width));
            painter.setBrush(Qt::NoBrush);
            painter.translate(shape.centre.x, shape.centre.y);
            painter.rotate(-shape.angle);  // Qt turns clockwise on a page whose y points down
            painter.drawEllipse(QPointF(0, 0), shape.semiAxisA, shape.semiAxisB);
            painter.restore();
          } else if constexpr (std::is_same_v<Shape, FigureText>) {
            painter.setFont(FigureFont(shape.size));
            painter.setPen(ToQColor(shape.color));
            const QString text = QString::fromStdString(shape.text);
            if (shape.turned) {
              painter.save();
              painter.translate(shape.baseline.x, shape.baseline.y);
              // A quarter turn against the clock, so the text reads upward from its baseline
              // point.
              painter.rotate(-90);
              painter.drawText(QPointF(0, 0), text);
              painter.restore();
            } else {
              // A point given to drawText is the start of the baseline, not the top of the text.
              painter.drawText(QPointF(shape.baseline.x, shape.baseline.y), text);
            }
          }
        },
        item);
  }
}

}  // namespace kit::plot
