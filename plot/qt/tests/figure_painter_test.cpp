#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "plot/figure_layout.h"
#include "plot/qt/figure_painter.h"

namespace kit::plot {

namespace {

// A layout of nothing but `items` on a page of 200 x 200 pixels.
FigureLayout LayoutOf(std::vector<FigureItem> items) {
  FigureLayout layout;
  layout.page = {200, 200, 1};
  layout.items = std::move(items);
  return layout;
}

QImage Painted(const FigureLayout& layout) {
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::red);  // the painter lays the white page first
  QPainter painter(&image);
  PaintFigure(painter, layout);
  painter.end();
  return image;
}

bool Dark(const QImage& image, double x, double y) {
  return qGray(image.pixel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)))) < 160;
}

TEST(FigurePainter, TurnsAnEllipseCounterClockwiseAsSeenOnThePage) {
  FigureEllipse ellipse;
  ellipse.centre = {100, 100};
  ellipse.semiAxisA = 80;
  ellipse.semiAxisB = 20;
  ellipse.angle = 45;
  ellipse.width = 3;
  const QImage image = Painted(LayoutOf({ellipse}));
  const double d = 80 / std::sqrt(2.0);
  // The long axis's ends: upper right and lower left, not upper left.
  EXPECT_TRUE(Dark(image, 100 + d, 100 - d));
  EXPECT_TRUE(Dark(image, 100 - d, 100 + d));
  EXPECT_FALSE(Dark(image, 100 - d, 100 - d));
  EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(100, 100), qRgb(255, 255, 255)) << "an outline, not filled";
}

TEST(FigurePainter, TurnedTextReadsUpward) {
  FigureText text{"Dimension II", 24, {100, 190}, true, FigureBlack};
  const QImage image = Painted(LayoutOf({text}));
  // Ink in a column left of x = 100, above y = 190, none to the right of
  // the baseline's point as a level text would leave.
  int inkLeft = 0, inkRight = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      if (qGray(image.pixel(x, y)) < 128) (x <= 100 ? inkLeft : inkRight) += 1;
  EXPECT_GT(inkLeft, 100);
  EXPECT_LT(inkRight, inkLeft / 10);
}

TEST(FigurePainter, MeasuresInTheFaceItPaints) {
  QtFigureTextMeasure measure;
  const TextExtent small = measure.Measure("第 I 次元 (η² = 0.412, 41.2%)", 20);
  const TextExtent large = measure.Measure("第 I 次元 (η² = 0.412, 41.2%)", 40);
  EXPECT_GT(small.width, 0);
  EXPECT_NEAR(large.width / small.width, 2, 0.1);
  EXPECT_NEAR(small.ascent + small.descent, 20, 3);
  EXPECT_EQ(FigureFont(20).family(), QString::fromLatin1(FigureFontFamily));
}

}  // namespace

}  // namespace kit::plot
