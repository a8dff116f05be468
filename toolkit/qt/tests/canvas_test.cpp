/*
 * Tests of Canvas as a Form provides it: drawing from a click survives hiding, repainting and
 * growth, a rectangle stops short of its second corner, text sits with its cell's top-left at the
 * given point, and SetColor covers what was drawn.
 */
#include "toolkit/qt/canvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include "toolkit/qt/application.h"
#include "toolkit/qt/form.h"

namespace kit::toolkit {

namespace {

using toolkit::Canvas;

// A shown window whose canvas a test draws on.
class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 200x120 client area, painted on screen before a test grabs it.
    form.SetBounds(50, 50, 200, 120);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }

  // What the window shows now, painted afresh.
  QImage Shown() { return form.grab().toImage(); }

  toolkit::Form form;
};

TEST_F(CanvasTest, DrawingFromAClickStaysAcrossRepaintsAndGrowth) {
  auto* button = new QPushButton(QStringLiteral("描  画"), &form);
  button->setGeometry(0, 0, 40, 20);
  toolkit::OnClick(button, [this] {
    Canvas& canvas = form.GetCanvas();
    canvas.SetPenColor(Qt::blue);
    canvas.SetBrushColor(Qt::red);
    canvas.Rectangle(100, 50, 140, 90);
  });
  button->show();
  QTest::mouseClick(button, Qt::LeftButton);

  // (120, 70) lies inside Rectangle(100, 50, 140, 90), so it takes the red brush; the corner (100,
  // 50) is drawn by the blue pen.
  EXPECT_EQ(Shown().pixelColor(120, 70), QColor(Qt::red));
  form.hide();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.repaint();
  EXPECT_EQ(Shown().pixelColor(120, 70), QColor(Qt::red));
  EXPECT_EQ(Shown().pixelColor(100, 50), QColor(Qt::blue));

  form.resize(400, 300);
  QImage grown = Shown();
  EXPECT_EQ(grown.pixelColor(120, 70), QColor(Qt::red));
  // The strip added by growing to 400x300 takes the window's colour.
  EXPECT_EQ(grown.pixelColor(350, 250), form.Color());
}

TEST_F(CanvasTest, ShapesCoverTheirBoxUpToButNotIncludingTheSecondCorner) {
  Canvas& canvas = form.GetCanvas();
  canvas.SetPenColor(Qt::black);
  canvas.SetBrushStyle(Canvas::BrushStyle::Solid);
  canvas.SetBrushColor(Qt::white);
  canvas.Rectangle(10, 10, 20, 30);
  // Rectangle(10, 10, 20, 30) covers x 10 to 19 and y 10 to 29: the pen marks (10, 10) and (19,
  // 29), the brush the middle, and (20, 30) and (20, 15) lie outside.
  EXPECT_EQ(canvas.Pixel(10, 10), QColor(Qt::black));
  EXPECT_EQ(canvas.Pixel(19, 29), QColor(Qt::black));
  EXPECT_EQ(canvas.Pixel(15, 20), QColor(Qt::white));
  EXPECT_EQ(canvas.Pixel(20, 30), form.Color());
  EXPECT_EQ(canvas.Pixel(20, 15), form.Color());

  canvas.SetBrushStyle(Canvas::BrushStyle::Clear);
  canvas.Rectangle(40, 10, 50, 20);
  // A clear brush leaves the interior as it was.
  EXPECT_EQ(canvas.Pixel(45, 15), form.Color());
}

TEST_F(CanvasTest, TextOutPutsTheCellTopLeftAtThePoint) {
  form.SetColor(Qt::white);
  Canvas& canvas = form.GetCanvas();
  canvas.SetFontName(QStringLiteral("ＭＳ ゴシック"));
  canvas.SetFontHeight(28);
  canvas.SetFontColor(Qt::black);
  canvas.SetBrushStyle(Canvas::BrushStyle::Clear);
  const QString text = QStringLiteral("第 2 次元");
  canvas.TextOut(20, 30, text);
  ASSERT_EQ(canvas.TextHeight(text), 28);

  // Every inked pixel lies within the cell, and the glyphs reach into its
  // upper and lower halves.
  QImage shown = Shown();
  int top = shown.height();
  int bottom = -1;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixelColor(x, y) != QColor(Qt::white)) {
        EXPECT_GE(x, 20);
        EXPECT_LT(x, 20 + canvas.TextWidth(text));
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  // The 28-pixel cell at y = 30 spans rows 30 to 57, its halves meeting at 44: the ink must start
  // in the upper half and end in the lower.
  EXPECT_GE(top, 30);
  EXPECT_LT(top, 30 + 14);
  EXPECT_GE(bottom, 30 + 14);
  EXPECT_LT(bottom, 30 + 28);

  // A solid brush fills the text's box behind it.
  canvas.SetBrushStyle(Canvas::BrushStyle::Solid);
  canvas.SetBrushColor(Qt::yellow);
  canvas.TextOut(20, 70, QStringLiteral("X"));
  EXPECT_EQ(canvas.Pixel(20, 70), QColor(Qt::yellow));
  // The box runs from (20, 70) to (20 + width - 1, 70 + 27), the last row of the 28-pixel cell.
  EXPECT_EQ(canvas.Pixel(20 + canvas.TextWidth(QStringLiteral("X")) - 1, 70 + 27), QColor(Qt::yellow));
}

TEST_F(CanvasTest, SetColorRepaintsTheWholeClientArea) {
  form.GetCanvas().Rectangle(10, 10, 50, 50);
  form.SetColor(Qt::white);
  QImage shown = Shown();
  EXPECT_EQ(shown.pixelColor(30, 30), QColor(Qt::white));
  // (199, 119) is the last pixel of the 200x120 client area.
  EXPECT_EQ(shown.pixelColor(199, 119), QColor(Qt::white));
}

}  // namespace

}  // namespace kit::toolkit
