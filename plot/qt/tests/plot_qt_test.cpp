#include <gtest/gtest.h>

#include <QColor>
#include <QFontMetrics>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>
#include <QXmlStreamReader>

#include "plot/draw_plot.h"
#include "plot/qt/canvas_plot_surface.h"
#include "plot/qt/page_plot_surface.h"
#include "plot/tests/study_workspace.h"
#include "testing/named_cases.h"

namespace kit::plot {

namespace {

using plot::CanvasPlotSurface;
using plot::ImagePlotBitmap;
using plot::PagePlotSurface;
using toolkit::Canvas;

const QColor Background(0xC0, 0xC0, 0xC0);

using plot_test::Label;

std::unique_ptr<analysis::AnalysisWorkspace> StudyWorkspace() { return plot_test::StudyWorkspace("02"); }

struct InkBox {
  int left, top, right, bottom;  // inclusive
};

// The box around every pixel of `area` that is not `paper`, if any.
std::optional<InkBox> Ink(const QImage& image, QRect area, const QColor& paper = Background) {
  std::optional<InkBox> box;
  area &= image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixelColor(x, y) == paper) continue;
      if (!box) box = InkBox{x, y, x, y};
      box->left = std::min(box->left, x);
      box->top = std::min(box->top, y);
      box->right = std::max(box->right, x);
      box->bottom = std::max(box->bottom, y);
    }
  return box;
}

std::string Describe(const std::optional<InkBox>& box) {
  if (!box) return "no ink";
  return "ink from (" + std::to_string(box->left) + ", " + std::to_string(box->top) + ") to (" +
         std::to_string(box->right) + ", " + std::to_string(box->bottom) + ")";
}

// The plot drawn on a 1000 x 700 image in a background grey, so that the white
// block of the turned caption shows, through a canvas that stays across
// drawings as a window's does.
class ImagePlotTest : public ::testing::Test {
 protected:
  ImagePlotTest() : image(1000, 700, QImage::Format_RGB32), canvas(&image), surface(canvas) {
    image.fill(Background);
    workspace = StudyWorkspace();
    state.DimLimit = workspace->SolutionCount;
    state.Dim1 = ClampAxisNumber(1, state.DimLimit);
    state.Dim2 = ClampAxisNumber(2, state.DimLimit);
    state.Scale = ComputePlotScale(*workspace);
  }

  void Draw() {
    geometry = MakePlotGeometry(surface, image.width(), image.height(), RadiusBasis::HalfHeight);
    DrawPlot(surface, geometry, state, *workspace, 1, [this] { ++flushes; });
  }

  QImage image;
  toolkit::Canvas canvas;
  CanvasPlotSurface surface;
  std::unique_ptr<analysis::AnalysisWorkspace> workspace;
  PlotState state;
  PlotGeometry geometry;
  int flushes = 0;
};

TEST_F(ImagePlotTest, TextHeightIsTheCellAndTheFaceFitsInIt) {
  Draw();
  EXPECT_EQ(geometry.Unit, 14);
  // Back at the label font of the drawing: no size of the fixed-pitch face has
  // a cell of exactly 19, so the face's own cell is smaller.
  surface.SetFontHeight(LabelFontHeight(geometry.Unit));
  EXPECT_EQ(surface.TextHeight("X"), 19);
  EXPECT_LE(QFontMetrics(canvas.Font(), &image).height(), 19);
  EXPECT_EQ(geometry.LabelDY, 10);
  EXPECT_EQ(surface.TextWidth("X"), geometry.LabelDX);
  // Half-width cells of a fractional advance: two of them, or one full-width
  // character, come within a pixel of two "X" widths.
  EXPECT_NEAR(surface.TextWidth("01"), 2 * geometry.LabelDX, 1);
  EXPECT_NEAR(surface.TextWidth("林"), 2 * geometry.LabelDX, 1);
  surface.SetFontHeight(CaptionFontHeight(geometry.Unit));
  EXPECT_EQ(surface.TextHeight("第 XXX 次元"), 28);
  EXPECT_EQ(QFontMetrics(canvas.Font(), &image).height(), 28);
  EXPECT_EQ(surface.TextWidth("第 12 次元"), surface.TextWidth("第 XX 次元"));
  EXPECT_EQ(surface.TextWidth("第 XXX 次元"), 11 * surface.TextWidth("X"));
}

TEST_F(ImagePlotTest, StimulusCirclesAreCentredOnTheirPointsWithRadiusU) {
  Draw();
  struct Point {
    int x, y;
  };
  for (Point at : {Point{640, 280}, Point{360, 490}}) {
    std::optional<InkBox> box = Ink(image, QRect(at.x - 25, at.y - 25, 51, 51));
    ASSERT_TRUE(box) << at.x << ", " << at.y;
    // The box (x - U, y - U) to (x + U, y + U), the two-pixel pen on its edge.
    EXPECT_NEAR(box->left, at.x - 14, 1) << Describe(box);
    EXPECT_NEAR(box->right, at.x + 14, 1) << Describe(box);
    EXPECT_NEAR(box->top, at.y - 14, 1) << Describe(box);
    EXPECT_NEAR(box->bottom, at.y + 14, 1) << Describe(box);
    EXPECT_EQ(image.pixelColor(box->left, at.y), QColor(Qt::black));
  }

  // The labels, seen as what changes when they are left out: within the cell
  // one "X" left of the point and 0.53 of its height above it.
  QImage withLabels = image;
  for (int i = 1; i <= workspace->StimulusCount; ++i) workspace->StimulusLabels(i) = analysis::ShortLabel{};
  image.fill(Background);
  Draw();
  for (Point at : {Point{640, 280}, Point{360, 490}}) {
    std::optional<InkBox> label;
    for (int y = at.y - 25; y <= at.y + 25; ++y)
      for (int x = at.x - 25; x <= at.x + 25; ++x) {
        if (image.pixelColor(x, y) == withLabels.pixelColor(x, y)) continue;
        if (!label) label = InkBox{x, y, x, y};
        label->left = std::min(label->left, x);
        label->top = std::min(label->top, y);
        label->right = std::max(label->right, x);
        label->bottom = std::max(label->bottom, y);
      }
    ASSERT_TRUE(label) << at.x << ", " << at.y;
    EXPECT_GE(label->left, at.x - geometry.LabelDX) << Describe(label);
    EXPECT_LT(label->right, at.x + geometry.LabelDX) << Describe(label);
    EXPECT_GE(label->top, at.y - geometry.LabelDY) << Describe(label);
    EXPECT_LT(label->bottom, at.y - geometry.LabelDY + 19) << Describe(label);
  }
}

TEST_F(ImagePlotTest, SubjectSquareIsBlueWithHalfSideRoundOfPointEightU) {
  Draw();
  // Rectangle(699, 479, 721, 501): the outline covers 699..720 and 479..500.
  const QColor blue(Qt::blue);
  EXPECT_EQ(image.pixelColor(699, 490), blue);
  EXPECT_EQ(image.pixelColor(720, 490), blue);
  EXPECT_EQ(image.pixelColor(710, 479), blue);
  EXPECT_EQ(image.pixelColor(710, 500), blue);
  EXPECT_EQ(image.pixelColor(699, 479), blue);
  EXPECT_EQ(image.pixelColor(720, 500), blue);
  EXPECT_EQ(image.pixelColor(698, 490), Background);
  EXPECT_EQ(image.pixelColor(721, 490), Background);
  EXPECT_EQ(image.pixelColor(710, 478), Background);
  EXPECT_EQ(image.pixelColor(710, 501), Background);
  std::optional<InkBox> label = Ink(image, QRect(700, 480, 20, 20));
  ASSERT_TRUE(label);
  EXPECT_GE(label->left, 710 - geometry.LabelDX) << Describe(label);
  EXPECT_LT(label->right, 710 + geometry.LabelDX) << Describe(label);
  EXPECT_GE(label->top, 480) << Describe(label);
  EXPECT_LT(label->bottom, 480 + 19) << Describe(label);
}

// The run of axis-black pixels through (x, y) along a row or a column.
std::pair<int, int> BlackRun(const QImage& image, int x, int y, bool horizontal) {
  auto black = [&](int at) {
    QPoint p = horizontal ? QPoint(at, y) : QPoint(x, at);
    return image.rect().contains(p) && image.pixelColor(p) == QColor(Qt::black);
  };
  int start = horizontal ? x : y;
  int first = start;
  int last = start;
  while (black(first - 1)) --first;
  while (black(last + 1)) ++last;
  return {first, last};
}

TEST_F(ImagePlotTest, AxesReachUPlusThreeBeyondWhereScaleLands) {
  Draw();
  // Across from MapX(-S) - 17 = 203 to MapX(S) + 17 = 797 on y = 350; up from
  // 53 to 647 on x = 500. Which end pixel a line includes is the platform's.
  auto [left, right] = BlackRun(image, 400, 350, true);
  EXPECT_NEAR(left, 203, 1);
  EXPECT_NEAR(right, 797, 1);
  EXPECT_EQ(image.pixelColor(400, 349), Background);
  EXPECT_EQ(image.pixelColor(400, 351), Background);
  auto [top, bottom] = BlackRun(image, 500, 200, false);
  EXPECT_NEAR(top, 53, 1);
  EXPECT_NEAR(bottom, 647, 1);
  EXPECT_EQ(image.pixelColor(499, 200), Background);
  EXPECT_EQ(image.pixelColor(501, 200), Background);
  // Drawn last: over the stimulus at the centre.
  EXPECT_EQ(image.pixelColor(500, 350), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(486, 350), QColor(Qt::black));
}

TEST_F(ImagePlotTest, VerticalCaptionStandsBelowTheLowerEndCentredOnTheTemplate) {
  Draw();
  surface.SetFontHeight(28);
  const int left = 500 - surface.TextWidth("第 XX 次元") / 2;
  const int top = 630 + 28;
  std::optional<InkBox> caption = Ink(image, QRect(0, 650, 1000, 50));
  ASSERT_TRUE(caption);
  EXPECT_GE(caption->left, left) << Describe(caption);
  EXPECT_LT(caption->right, left + surface.TextWidth("第 2 次元")) << Describe(caption);
  EXPECT_GE(caption->top, top) << Describe(caption);
  EXPECT_LT(caption->top, top + 14) << Describe(caption);
  EXPECT_LT(caption->bottom, top + 28) << Describe(caption);
  EXPECT_GE(caption->bottom, top + 14) << Describe(caption);
  EXPECT_EQ(flushes, 1);
}

TEST_F(ImagePlotTest, TurnedCaptionIsAWhiteBlockLeftOfTheAxisReadingUpward) {
  Draw();
  surface.SetFontHeight(28);
  const int w = surface.TextWidth("第 XXX 次元");
  const int h = surface.TextHeight("第 XXX 次元");
  const int right = 220 - 28;  // MapX(-S) - 2U
  const int bottom = w / 2 + 350;
  const int left = right - h;
  const int top = bottom - w;
  // Exactly the block (h + 1) x (w + 1) is replaced; white where no glyph is.
  for (auto [x, y] : {std::pair{left, top}, std::pair{right, top}, std::pair{left, bottom}, std::pair{right, bottom}})
    EXPECT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << ", " << y;
  for (int y = top; y <= bottom; ++y) {
    ASSERT_EQ(image.pixelColor(left - 1, y), Background) << "left of the block at y " << y;
    ASSERT_EQ(image.pixelColor(right + 1, y), Background) << "right of the block at y " << y;
  }
  for (int x = left; x <= right; ++x) {
    ASSERT_EQ(image.pixelColor(x, top - 1), Background) << "above the block at x " << x;
    ASSERT_EQ(image.pixelColor(x, bottom + 1), Background) << "below the block at x " << x;
  }

  // Pixel for pixel the caption as drawn upright at (1, 1) on a white image,
  // its rows turned into columns: the tops of the characters face left and
  // the text reads upward from the bottom row.
  QImage upright(w + 3, h + 3, QImage::Format_RGB32);
  upright.fill(Qt::white);
  toolkit::Canvas uprightCanvas(&upright);
  uprightCanvas.SetFontHeight(28);
  uprightCanvas.SetFontName(QStringLiteral("ＭＳ ゴシック"));
  uprightCanvas.SetBrushStyle(toolkit::Canvas::BrushStyle::Clear);
  uprightCanvas.TextOut(1, 1, QStringLiteral("第 1 次元"));
  int inked = 0;
  for (int i = 0; i <= w; ++i)
    for (int j = 0; j <= h; ++j) {
      QColor expected = upright.pixelColor(i + 1, j + 1);
      if (expected != QColor(Qt::white)) ++inked;
      ASSERT_EQ(image.pixelColor(left + j, bottom - i), expected)
          << "surface (" << left + j << ", " << bottom - i << ") against upright (" << i + 1 << ", " << j + 1 << ")";
    }
  EXPECT_GT(inked, 50);
  // Upward from the bottom row over the width of "第 1 次元", the first
  // character at the bottom; the tops of the glyphs, the first row of the
  // cell, face left.
  std::optional<InkBox> ink = Ink(image, QRect(left, top, h + 1, w + 1), Qt::white);
  ASSERT_TRUE(ink);
  EXPECT_GE(ink->top, bottom - surface.TextWidth("第 1 次元")) << Describe(ink);
  EXPECT_GE(ink->bottom, bottom - surface.TextWidth("X")) << Describe(ink);
  EXPECT_LT(ink->left, left + h / 2) << Describe(ink);
}

TEST_F(ImagePlotTest, PenAndFontStayOnTheCanvasSoASecondPlotDrawsStimuliInBlack) {
  canvas.SetPenColor(Qt::red);  // as if the surface had started red
  Draw();
  EXPECT_EQ(image.pixelColor(626, 280), QColor(Qt::red));
  EXPECT_EQ(canvas.PenColor(), QColor(Qt::black));
  EXPECT_EQ(canvas.PenWidth(), 1);
  EXPECT_EQ(canvas.Brush(), toolkit::Canvas::BrushStyle::Clear);
  EXPECT_EQ(canvas.FontHeight(), 28);
  EXPECT_EQ(canvas.FontName(), QStringLiteral("ＭＳ ゴシック"));
  EXPECT_EQ(canvas.FontColor(), QColor(Qt::black));

  image.fill(Background);
  CanvasPlotSurface again(canvas);  // a new adapter: the state is the canvas's
  geometry = MakePlotGeometry(again, 1000, 700, RadiusBasis::HalfHeight);
  DrawPlot(again, geometry, state, *workspace, 1, nullptr);
  EXPECT_EQ(image.pixelColor(626, 280), QColor(Qt::black));
}

TEST(ImagePlotBitmapTest, StartsWhiteAndReadsBackWhatWasDrawn) {
  ImagePlotBitmap bitmap(40, 20);
  EXPECT_EQ(bitmap.Image().size(), QSize(40, 20));
  EXPECT_EQ(bitmap.GetPixel(0, 0), clWhite);
  EXPECT_EQ(bitmap.GetPixel(39, 19), clWhite);
  bitmap.SetPixel(3, 4, clBlue);
  EXPECT_EQ(bitmap.GetPixel(3, 4), clBlue);
  bitmap.SetPenColor(clBlack);
  bitmap.MoveTo(0, 10);
  bitmap.LineTo(30, 10);
  EXPECT_EQ(bitmap.GetPixel(15, 10), clBlack);
  bitmap.SetBrushStyle(PlotBrushStyle::Solid);
  bitmap.SetBrushColor(PlotColor{10, 200, 30});
  bitmap.Rectangle(20, 0, 30, 8);
  EXPECT_EQ(bitmap.GetPixel(25, 4), (PlotColor{10, 200, 30}));
  EXPECT_EQ(bitmap.GetPixel(40, 0), clWhite);  // outside
}

// The page surface over a painter on an image, so that what reaches the
// device can be compared pixel for pixel.
class PagePlotSurfaceTest : public ::testing::Test {
 protected:
  PagePlotSurfaceTest() : image(60, 40, QImage::Format_RGB32) { image.fill(Background); }

  QImage image;
};

TEST_F(PagePlotSurfaceTest, GatheredPixelsLandExactlyWhereWrittenAndOthersStay) {
  {
    QPainter painter(&image);
    toolkit::Canvas canvas(&painter);
    PagePlotSurface surface(canvas);
    // A block of 5 x 3 written whole, bottom row first as the turned
    // caption is, and two loose pixels.
    for (int y = 12; y >= 10; --y)
      for (int x = 20; x <= 24; ++x)
        surface.SetPixel(x, y, PlotColor{static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 10), 7});
    surface.SetPixel(2, 30, clBlue);
    surface.SetPixel(50, 35, clWhite);
    // Nothing reaches the device before the next drawing or the end.
    surface.DrawPendingPixels();
  }
  for (int y = 10; y <= 12; ++y)
    for (int x = 20; x <= 24; ++x) ASSERT_EQ(image.pixelColor(x, y), QColor(x * 10, y * 10, 7)) << x << ", " << y;
  EXPECT_EQ(image.pixelColor(2, 30), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(50, 35), QColor(Qt::white));
  // Within the box the two loose pixels span, nothing else changed.
  for (int y = 13; y <= 34; ++y) ASSERT_EQ(image.pixelColor(30, y), Background) << y;
  EXPECT_EQ(image.pixelColor(19, 11), Background);
  EXPECT_EQ(image.pixelColor(25, 11), Background);
}

TEST_F(PagePlotSurfaceTest, PixelsGoDownBeforeTheNextDrawingSoItLiesOverThem) {
  QPainter painter(&image);
  toolkit::Canvas canvas(&painter);
  PagePlotSurface surface(canvas);
  for (int x = 10; x < 30; ++x) surface.SetPixel(x, 20, clBlue);
  surface.SetPenColor(clBlack);
  surface.MoveTo(15, 10);
  surface.LineTo(15, 30);  // over the pixels
  painter.end();
  EXPECT_EQ(image.pixelColor(15, 20), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(14, 20), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(16, 20), QColor(Qt::blue));
}

TEST_F(PagePlotSurfaceTest, ATurnedBlockGoesDownInItsPlaceInTheOrderOfDrawing) {
  ImagePlotBitmap bitmap(12, 5);  // white; turned, 5 wide and 12 tall
  QPainter painter(&image);
  toolkit::Canvas canvas(&painter);
  PagePlotSurface surface(canvas);
  surface.SetPixel(30, 15, clBlue);  // under the block: drawn before it
  surface.DrawTurned(bitmap, 0, 0, 12, 5, 28, 20);
  surface.SetPixel(29, 12, clBlue);  // over the block
  surface.SetPenColor(clBlack);
  surface.MoveTo(25, 14);
  surface.LineTo(40, 14);  // over the block and the pixels
  surface.SetPixel(31, 9, clBlue);  // over the block, and last
  surface.DrawPendingPixels();
  painter.end();
  struct Expected {
    int x, y;
    QColor colour;
    const char* why;
  };
  const Expected pixels[] = {
      {30, 15, Qt::white, "the block over the pixel written before it"},
      {29, 12, Qt::blue, "a pixel written after the block"},
      {30, 14, Qt::black, "the line over the block"},
      {31, 9, Qt::blue, "the last pixel"},
      {28, 9, Qt::white, "the block's top left"},
      {32, 20, Qt::white, "the block's bottom right"},
      {27, 15, Background, "left of the block"},
      {33, 15, Background, "right of the block"},
      {30, 8, Background, "above the block"},
      {30, 21, Background, "below the block"},
  };
  for (const Expected& pixel : pixels)
    EXPECT_EQ(image.pixelColor(pixel.x, pixel.y).name().toStdString(), pixel.colour.name().toStdString())
        << pixel.why << " at " << pixel.x << ", " << pixel.y;
}

// An SVG of the whole plot through the page surface: the turned caption's
// pixels make one image element, not one element each.
TEST(PagePlotSvgTest, TheTurnedCaptionIsOneImageAndTheTextsStayText) {
  auto workspace = StudyWorkspace();
  PlotState state = RequestedPlotState(*workspace, 1, 2);
  QByteArray svg;
  QBuffer buffer(&svg);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(QSize(1000, 700));
  generator.setViewBox(QRect(0, 0, 1000, 700));
  {
    QPainter painter(&generator);
    toolkit::Canvas canvas(&painter);
    PagePlotSurface surface(canvas);
    PlotGeometry geometry = MakePlotGeometry(surface, 1000, 700, RadiusBasis::HalfHeight);
    DrawPlot(surface, geometry, state, *workspace, 1, nullptr);
    surface.DrawPendingPixels();
  }
  QXmlStreamReader reader(svg);
  int images = 0, elements = 0;
  QStringList texts;
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    ++elements;
    if (reader.name() == QStringLiteral("image")) ++images;
    if (reader.name() == QStringLiteral("text")) texts << reader.readElementText().trimmed();
  }
  ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  EXPECT_EQ(images, 1);
  EXPECT_LT(elements, 100);
  EXPECT_EQ(texts.join(u' ').toStdString(), "林 梨 桃 01 02 第 2 次元");
}

// Every operation goes to `target` except DrawTurned, which stays the abstract
// surface's own copy, one SetPixel a pixel: the reference that a surface's
// whole-image copy has to match.
class PixelByPixel final : public PlotSurface {
 public:
  explicit PixelByPixel(PlotSurface& target) : target_(target) {}

  void SetPenColor(PlotColor color) override { target_.SetPenColor(color); }
  void SetPenWidth(int width) override { target_.SetPenWidth(width); }
  void SetBrushStyle(PlotBrushStyle style) override { target_.SetBrushStyle(style); }
  void SetBrushColor(PlotColor color) override { target_.SetBrushColor(color); }
  void SetFontHeight(int cellHeight) override { target_.SetFontHeight(cellHeight); }
  int FontHeight() const override { return target_.FontHeight(); }
  void SetFontName(const std::string& name) override { target_.SetFontName(name); }
  std::string FontName() const override { return target_.FontName(); }
  void SetFontColor(PlotColor color) override { target_.SetFontColor(color); }
  int TextWidth(const std::string& text) override { return target_.TextWidth(text); }
  int TextHeight(const std::string& text) override { return target_.TextHeight(text); }
  void Ellipse(int x1, int y1, int x2, int y2) override { target_.Ellipse(x1, y1, x2, y2); }
  void Rectangle(int x1, int y1, int x2, int y2) override { target_.Rectangle(x1, y1, x2, y2); }
  void TextOut(int x, int y, const std::string& text) override { target_.TextOut(x, y, text); }
  void MoveTo(int x, int y) override { target_.MoveTo(x, y); }
  void LineTo(int x, int y) override { target_.LineTo(x, y); }
  void SetPixel(int x, int y, PlotColor color) override { target_.SetPixel(x, y, color); }
  std::unique_ptr<PlotBitmap> CreateBitmap(int width, int height) override {
    return target_.CreateBitmap(width, height);
  }

 private:
  PlotSurface& target_;
};

std::string Hex(QRgb rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFFu);
  return text;
}

// Empty when `actual` has the size and every pixel of `expected`; otherwise
// how many pixels differ and the first of them, row by row.
std::string ImageDifference(const QImage& expected, const QImage& actual) {
  if (expected.size() != actual.size())
    return "size " + std::to_string(actual.width()) + " x " + std::to_string(actual.height()) + ", expected " +
           std::to_string(expected.width()) + " x " + std::to_string(expected.height());
  const QImage want = expected.convertToFormat(QImage::Format_RGB32);
  const QImage got = actual.convertToFormat(QImage::Format_RGB32);
  long long differing = 0;
  std::string first;
  for (int y = 0; y < want.height(); ++y) {
    const QRgb* wantRow = reinterpret_cast<const QRgb*>(want.constScanLine(y));
    const QRgb* gotRow = reinterpret_cast<const QRgb*>(got.constScanLine(y));
    for (int x = 0; x < want.width(); ++x) {
      if (wantRow[x] == gotRow[x]) continue;
      if (differing++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + Hex(gotRow[x]) + ", expected " +
                Hex(wantRow[x]);
    }
  }
  if (differing == 0) return {};
  return std::to_string(differing) + " pixels differ, the first " + first;
}

// A plot surface over an image of its own, of either kind the programs draw
// with: the canvas of a window or of a PNG file, or the page surface over a
// painter, as on a printer, a PDF or an SVG (here the painter's device is an
// image, so that the page can be read back).
class SurfaceOnImage {
 public:
  enum class Kind { Canvas, Page };

  SurfaceOnImage(Kind kind, QSize size) : image_(size, QImage::Format_RGB32) {
    image_.fill(Background);
    if (kind == Kind::Canvas) {
      canvas_.emplace(&image_);
      surface_ = std::make_unique<CanvasPlotSurface>(*canvas_);
    } else {
      painter_.emplace(&image_);
      canvas_.emplace(&*painter_);
      auto page = std::make_unique<PagePlotSurface>(*canvas_);
      page_ = page.get();
      surface_ = std::move(page);
    }
  }

  PlotSurface& Surface() { return *surface_; }

  // The image with everything drawn so far on it.
  const QImage& Finished() {
    if (page_ != nullptr) page_->DrawPendingPixels();
    if (painter_) painter_->end();
    return image_;
  }

 private:
  QImage image_;
  std::optional<QPainter> painter_;
  std::optional<toolkit::Canvas> canvas_;
  std::unique_ptr<PlotSurface> surface_;
  PagePlotSurface* page_ = nullptr;
};

const char* Describe(SurfaceOnImage::Kind kind) {
  return kind == SurfaceOnImage::Kind::Canvas ? "window/image canvas" : "page surface";
}

// Where the plot is drawn: a window's client area, an image file, a printer
// page's printable area (A4 in the PDF writer, at 300, 600 and 1200 dpi).
struct PlotArea {
  const char* what;
  int width;
  int height;
  RadiusBasis basis;
};

constexpr PlotArea WindowAreas[] = {
    {"the 1000 x 700 window (caption block 29 x 155)", 1000, 700, RadiusBasis::HalfHeight},
    {"a full-HD window", 1920, 1080, RadiusBasis::HalfHeight},
    {"a window so narrow that the caption hangs half past its left edge", 644, 700, RadiusBasis::HalfHeight},
    {"a window too small for a caption of more than a pixel or two", 40, 30, RadiusBasis::HalfHeight},
};

constexpr PlotArea PageAreas[] = {
    {"an A4 page at 300 dpi", 2395, 3424, RadiusBasis::SmallerHalfSide},
    {"an A4 page at 600 dpi", 4792, 6851, RadiusBasis::SmallerHalfSide},
    {"an A4 page at 1200 dpi, as the PDF export draws (caption block 385 x 1965)", 9583, 13699,
     RadiusBasis::SmallerHalfSide},
};

// The turned caption copied as one image against the copy pixel by pixel,
// each caption as DrawPlot makes it (the three-digit template's extent in the
// caption font, the caption written on a white bitmap) and placed where
// DrawPlot places it on the area. Only the part of the area around the block
// is kept as an image, which is enough at a printer's sizes.
TEST(TurnedCaptionCopyTest, OneImageEqualsPixelByPixelAtWindowAndPageSizes) {
  std::vector<PlotArea> areas(std::begin(WindowAreas), std::end(WindowAreas));
  areas.insert(areas.end(), std::begin(PageAreas), std::end(PageAreas));
  for (const PlotArea& area : areas) {
    const PlotGeometry frame = PlotFrame(area.width, area.height, area.basis);
    for (int dimension : {1, 12, 123}) {
      for (SurfaceOnImage::Kind kind : {SurfaceOnImage::Kind::Canvas, SurfaceOnImage::Kind::Page}) {
        const std::string caption = AxisCaption(dimension);
        SCOPED_TRACE(std::string(area.what) + ", \"" + caption + "\", " + Describe(kind));
        // Measured on a surface of the same kind as the one drawn on.
        SurfaceOnImage measure(kind, QSize(1, 1));
        PlotSurface& measuring = measure.Surface();
        measuring.SetFontHeight(CaptionFontHeight(frame.Unit));
        measuring.SetFontName(PlotFontName);
        const CaptionBitmap turned = DrawCaptionBitmap(measuring, caption);
        const int w = turned.width;
        const int h = turned.height;
        const PlotBitmap* bitmap = turned.bitmap.get();

        // DrawPlot's place, as in the area: left column xL, bottom row yB.
        const int xL = frame.CenterX - frame.Radius - 2 * frame.Unit - h;
        const int yB = w / 2 + frame.CenterY;
        const QRect kept = QRect(xL - 3, yB - w - 3, h + 7, w + 7) & QRect(0, 0, area.width, area.height);
        const int x = xL - kept.left();
        const int bottom = yB - kept.top();

        SurfaceOnImage reference(kind, kept.size());
        PixelByPixel(reference.Surface()).DrawTurned(*bitmap, 1, 1, w + 1, h + 1, x, bottom);
        SurfaceOnImage whole(kind, kept.size());
        whole.Surface().DrawTurned(*bitmap, 1, 1, w + 1, h + 1, x, bottom);
        const QImage& expected = reference.Finished();
        EXPECT_EQ(ImageDifference(expected, whole.Finished()), "");
        // Not empty-handed: some of the block lies in the area.
        EXPECT_TRUE(Ink(expected, expected.rect())) << "nothing of the block in the area";
      }
    }
  }
}

struct TurnedBlock {
  const char* name;
  int left, top, width, height;
};

class TurnedBlockCopy : public test_support::NamedCaseTest<TurnedBlock> {};

// A block reaching past the bitmap reads white there, in either copy; its
// colours, all different, show that each pixel lands where the pixel-by-pixel
// copy puts it.
TEST_P(TurnedBlockCopy, ReadsWhitePastTheBitmapInBothCopies) {
  const TurnedBlock& block = GetParam();
  for (SurfaceOnImage::Kind kind : {SurfaceOnImage::Kind::Canvas, SurfaceOnImage::Kind::Page}) {
    ImagePlotBitmap bitmap(7, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 7; ++x)
        bitmap.SetPixel(x, y, PlotColor{static_cast<std::uint8_t>(30 * x), static_cast<std::uint8_t>(60 * y), 9});
    SurfaceOnImage reference(kind, QSize(20, 20));
    PixelByPixel(reference.Surface()).DrawTurned(bitmap, block.left, block.top, block.width, block.height, 5, 14);
    SurfaceOnImage whole(kind, QSize(20, 20));
    whole.Surface().DrawTurned(bitmap, block.left, block.top, block.width, block.height, 5, 14);
    EXPECT_EQ(ImageDifference(reference.Finished(), whole.Finished()), "") << Describe(kind);
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, TurnedBlockCopy,
                         test_support::NamedCases<TurnedBlock>({
                             {"TheWholeBitmap", 0, 0, 7, 4},
                             {"InsideOnePixelInFromEachEdge", 1, 1, 5, 2},
                             {"PastTheRightAndTheBottomEdge", 4, 2, 6, 5},
                             {"PastTheLeftAndTheTopEdge", -2, -1, 5, 3},
                             {"ASinglePixel", 3, 2, 1, 1},
                             {"Nothing", 2, 2, 0, 3},
                         }),
                         test_support::CaseName);

// The whole plot, through either surface, at window and page sizes, against
// the same plot with the caption copied pixel by pixel.
TEST(TurnedCaptionCopyTest, WholePlotIsTheSameAsWithThePixelByPixelCopy) {
  auto workspace = StudyWorkspace();
  const PlotArea areas[] = {WindowAreas[0], WindowAreas[1], WindowAreas[2], PageAreas[0]};
  for (const PlotArea& area : areas) {
    for (SurfaceOnImage::Kind kind : {SurfaceOnImage::Kind::Canvas, SurfaceOnImage::Kind::Page}) {
      for (auto [dim1, dim2] : {std::pair{1, 2}, std::pair{3, 1}}) {
        SCOPED_TRACE(std::string(area.what) + ", dimensions " + std::to_string(dim1) + " and " +
                     std::to_string(dim2) + ", " + Describe(kind));
        const PlotState state = RequestedPlotState(*workspace, dim1, dim2);
        const int axisPenWidth = kind == SurfaceOnImage::Kind::Page ? PageAxisPenWidth : 1;
        SurfaceOnImage reference(kind, QSize(area.width, area.height));
        PixelByPixel pixelByPixel(reference.Surface());
        DrawPlot(pixelByPixel, MakePlotGeometry(pixelByPixel, area.width, area.height, area.basis), state,
                 *workspace, axisPenWidth, nullptr);
        SurfaceOnImage whole(kind, QSize(area.width, area.height));
        DrawPlot(whole.Surface(), MakePlotGeometry(whole.Surface(), area.width, area.height, area.basis), state,
                 *workspace, axisPenWidth, nullptr);
        EXPECT_EQ(ImageDifference(reference.Finished(), whole.Finished()), "");
      }
    }
  }
}

}  // namespace

}  // namespace kit::plot
