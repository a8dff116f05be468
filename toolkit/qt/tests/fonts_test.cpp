#include "toolkit/qt/fonts.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <functional>

namespace kit::toolkit {

namespace {

TEST(FontTest, TheWindowsFontNamesResolveToTheIpaFaces) {
  EXPECT_EQ(QFontInfo(QFont(QStringLiteral("ＭＳ Ｐゴシック"))).family(), QStringLiteral("IPAPGothic"));
  EXPECT_EQ(QFontInfo(QFont(QStringLiteral("ＭＳ ゴシック"))).family(), QStringLiteral("IPAGothic"));
}

TEST(FontTest, CellHeightIsTheLargestThatDoesNotExceedTheRequest) {
  for (const QString& name : {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("ＭＳ ゴシック")}) {
    for (int cell : {1, 2, 12, 16, 19, 28, 56, 130, 192, 259, 384, 1000}) {
      QFont font = toolkit::FontWithCellHeight(name, cell);
      EXPECT_LE(QFontMetrics(font).height(), cell) << name.toStdString() << " " << cell;
      if (cell > 1) {
        QFont larger = font;
        larger.setPixelSize(font.pixelSize() + 1);
        EXPECT_GT(QFontMetrics(larger).height(), cell) << name.toStdString() << " " << cell;
      }
    }
  }
  // The IPA faces reach these cells exactly; the windows are laid out for them.
  for (int cell : {12, 16, 28, 56}) {
    EXPECT_EQ(QFontMetrics(toolkit::FontWithCellHeight(QStringLiteral("ＭＳ Ｐゴシック"), cell)).height(),
              cell);
  }
}

// The largest pixel size whose cell on `device` (the screen when null) does not
// exceed `cell`, found by bisecting the sizes up to four times the cell: a
// search of its own, with nothing remembered between calls.
int FreshPixelSize(const QString& family, int cell, QPaintDevice* device) {
  QFont font(family);
  auto cellAt = [&](int pixelSize) {
    font.setPixelSize(pixelSize);
    return device != nullptr ? QFontMetrics(font, device).height() : QFontMetrics(font).height();
  };
  int fits = 1;                 // its cell is within `cell`, or nothing is
  int tooLarge = 4 * cell + 1;  // its cell exceeds `cell`
  while (tooLarge - fits > 1) {
    const int middle = fits + (tooLarge - fits) / 2;
    (cellAt(middle) <= cell ? fits : tooLarge) = middle;
  }
  return fits;
}

// An image whose resolution is `dpi` dots per inch both ways.
QImage ImageAtDpi(int dpi) {
  QImage image(16, 16, QImage::Format_RGB32);
  const int dotsPerMeter = static_cast<int>(dpi / 0.0254 + 0.5);
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  return image;
}

TEST(FontTest, ARepeatedRequestGivesWhatAFreshSearchFinds) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QPdfWriter pdf(dir.filePath(QStringLiteral("page.pdf")));
  pdf.setResolution(1200);
  QImage image = ImageAtDpi(300);
  struct Device {
    const char* name;
    QPaintDevice* device;
  };
  const Device devices[] = {{"screen", nullptr}, {"image at 300 dpi", &image}, {"PDF writer at 1200 dpi", &pdf}};
  for (const Device& d : devices) {
    for (const QString& name : {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("ＭＳ ゴシック")}) {
      for (int cell : {12, 16, 19, 56, 130}) {
        SCOPED_TRACE(std::string(d.name) + " " + name.toStdString() + " " + std::to_string(cell));
        const int fresh = FreshPixelSize(name, cell, d.device);
        const QFont first = FontWithCellHeight(name, cell, d.device);
        const QFont again = FontWithCellHeight(name, cell, d.device);
        EXPECT_EQ(first.pixelSize(), fresh);
        EXPECT_EQ(again, first);
        EXPECT_EQ(again.family(), name);
      }
    }
  }
}

TEST(FontTest, DevicesOfDifferentResolutionsDoNotShareAnAnswer) {
  // Each case asks for one face and cell, new to the process, on two devices
  // one after the other: devices of different resolutions keep an answer each,
  // devices of the same resolution share one, and each answer is its own
  // device's.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QPdfWriter pdf(dir.filePath(QStringLiteral("page.pdf")));
  pdf.setResolution(600);
  QImage low = ImageAtDpi(72);
  QImage high = ImageAtDpi(600);
  QImage otherHigh = ImageAtDpi(600);
  const int screenDpi = QFontMetrics(QFont()).fontDpi();
  struct Case {
    const char* name;
    QPaintDevice* first;
    QPaintDevice* second;
    bool shared;
  };
  const Case cases[] = {
      {"image at 72 dpi, then at 600 dpi", &low, &high, false},
      {"image at 600 dpi, then at 72 dpi", &high, &low, false},
      {"screen, then a PDF writer at 600 dpi", nullptr, &pdf, screenDpi == 600},
      {"PDF writer at 600 dpi, then the screen", &pdf, nullptr, screenDpi == 600},
      {"image at 72 dpi, then the screen", &low, nullptr, screenDpi == 72},
      {"two images at 600 dpi", &high, &otherHigh, true},
      {"image at 600 dpi, then a PDF writer at 600 dpi", &high, &pdf, true},
      {"the same image twice", &low, &low, true},
  };
  // Cells no other test asks for.
  int cell = 300;
  for (const Case& c : cases) {
    for (const QString& name : {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("ＭＳ ゴシック")}) {
      ++cell;
      SCOPED_TRACE(std::string(c.name) + " " + name.toStdString() + " " + std::to_string(cell));
      const std::size_t kept = KeptCellHeightFonts();
      EXPECT_EQ(FontWithCellHeight(name, cell, c.first).pixelSize(), FreshPixelSize(name, cell, c.first));
      EXPECT_EQ(KeptCellHeightFonts(), kept + 1);
      EXPECT_EQ(FontWithCellHeight(name, cell, c.second).pixelSize(), FreshPixelSize(name, cell, c.second));
      EXPECT_EQ(KeptCellHeightFonts(), kept + (c.shared ? 1 : 2));
    }
  }
}

}  // namespace

}  // namespace kit::toolkit
