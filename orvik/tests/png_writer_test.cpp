/*
 * Checks that PngBytes encodes an opaque RGB32 image to PNG bytes that Qt reads back with every
 * pixel, the dots per metre and the format unchanged, and the same bytes on each call. Other
 * formats and a null image must throw. A final test runs the sample analysis and exports the
 * figure as PNG at two resolutions, checking its size and resolution as read back.
 */
#include "orvik/png_writer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <string>

#include "analysis/analysis_run.h"
#include "analysis/report.h"
#include "orvik/figure_export.h"
#include "testing/named_cases.h"
#include "testing/test_files.h"
#include "toolkit/errors.h"

namespace kit::orvik {

namespace {

struct RoundTrip {
  const char* name;
  int width;
  int height;
  // Qt's default of 3780 dots per metre is about 96 dpi.
  int dotsPerMetre;  // 0: a new QImage's own (96 dpi)
};

// An image of every kind of row a figure has: a run of white, a random
// stretch (a fixed generator, so the same each time), and steps of grey.
QImage Pattern(int width, int height, int dotsPerMetre) {
  // Rows cycle in threes: white, pseudo-random colours, then grey steps that wrap every 256
  // pixels, so width 300 repeats the steps.
  QImage image(width, height, QImage::Format_RGB32);
  // A fixed seed and an unsigned 32-bit step that wraps give the same pattern on every run.
  std::uint32_t state = 12345;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      switch (y % 3) {
        case 0: row[x] = qRgb(255, 255, 255); break;
        case 1: row[x] = qRgb(int(state >> 24), int(state >> 16) & 0xFF, int(state >> 8) & 0xFF); break;
        default: row[x] = qRgb(x % 256, x % 256, 255 - x % 256); break;
      }
    }
  }
  // Zero keeps the resolution a new QImage has.
  if (dotsPerMetre > 0) {
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
  }
  return image;
}

// Empty when `actual` has the size and every pixel of `expected`.
std::string PixelDifference(const QImage& expected, const QImage& actual) {
  if (expected.size() != actual.size())
    return "size " + std::to_string(actual.width()) + " x " + std::to_string(actual.height());
  // Converted first, since the decoded image may come back in another format and pixel() must
  // compare like with like.
  const QImage got = actual.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < expected.height(); ++y)
    for (int x = 0; x < expected.width(); ++x)
      if (expected.pixel(x, y) != got.pixel(x, y))
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(got.pixel(x, y)) +
               ", expected " + std::to_string(expected.pixel(x, y));
  return {};
}

class PngWriterRoundTrip : public test_support::NamedCaseTest<RoundTrip> {};

TEST_P(PngWriterRoundTrip, ReadsBackAsTheSamePixelsAndResolution) {
  const RoundTrip& row = GetParam();
  const QImage image = Pattern(row.width, row.height, row.dotsPerMetre);
  const QByteArray png = PngBytes(image);
  QImage read;
  ASSERT_TRUE(read.loadFromData(png, "PNG"));
  EXPECT_EQ(read.format(), QImage::Format_RGB32) << "not read back as opaque RGB";
  EXPECT_EQ(PixelDifference(image, read), "");
  // Examples: 3937 dots per metre is 100 dpi and 11811 is 300 dpi.
  EXPECT_EQ(read.dotsPerMeterX(), row.dotsPerMetre > 0 ? row.dotsPerMetre : 3780);
  EXPECT_EQ(read.dotsPerMeterY(), row.dotsPerMetre > 0 ? row.dotsPerMetre : 3780);
  EXPECT_EQ(PngBytes(image), png) << "not the same bytes twice";
}

INSTANTIATE_TEST_SUITE_P(
    Images, PngWriterRoundTrip,
    test_support::NamedCases<RoundTrip>({
        {"OnePixelAtQtsDefault96Dpi", 1, 1, 0},
        {"OddSizeAt100Dpi", 7, 5, 3937},
        {"WiderThanTheGreysAt300Dpi", 300, 9, 11811},
        {"TheFiguresSizeAt300Dpi", 1890, 1417, 11811},
    }),
    test_support::CaseName);

// Only RGB32 is accepted: images with alpha, packed RGB or greyscale throw, and so does a null
// image.
TEST(PngWriter, RefusesAnImageOfAnotherFormat) {
  for (QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGB888, QImage::Format_Grayscale8}) {
    QImage image(4, 4, format);
    image.fill(Qt::white);
    EXPECT_THROW(PngBytes(image), toolkit::KitError) << "format " << int(format);
  }
  EXPECT_THROW(PngBytes(QImage()), toolkit::KitError);
}

// The figure's PNG through the whole export: the size and the resolution
// asked for, read back by Qt.
TEST(FigurePng, RecordsItsDpiAndSize) {
  // A full run on the sample study supplies the workspace the figure is drawn from.
  auto workspace = std::make_unique<analysis::AnalysisWorkspace>();
  test_support::TempDir dir;
  analysis::RunAnalysis(*workspace, toolkit::FileSpec::Named(test_support::SourceDir() / "samples/fruits.txt"),
                        toolkit::FileSpec::Named(dir / "r.txt"), analysis::UserReportStyle());
  for (int dpi : {100, 300}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    FigureExport figure;
    figure.format = plot::ExportFormat::Png;
    figure.dpi = dpi;
    const FigureFile file = FigureFileContent(*workspace, plot::FigureLabelsOf(*workspace, {}), figure);
    QImage read;
    ASSERT_TRUE(read.loadFromData(file.content, "PNG"));
    // Both sizes are 6.3 by about 4.72 inches: 630 by 472 at 100 dpi, 1890 by 1417 at 300.
    EXPECT_EQ(read.width(), dpi == 300 ? 1890 : 630);
    EXPECT_EQ(read.height(), dpi == 300 ? 1417 : 472);
    EXPECT_EQ(read.dotsPerMeterX(), dpi == 300 ? 11811 : 3937);
    EXPECT_EQ(read.dotsPerMeterY(), dpi == 300 ? 11811 : 3937);
  }
}

}  // namespace

}  // namespace kit::orvik
