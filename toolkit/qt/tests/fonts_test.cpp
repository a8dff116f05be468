#include "toolkit/qt/fonts.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

namespace kit::toolkit {

namespace {

TEST(FontTest, DesignedNamesResolveToTheIpaFaces) {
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

}  // namespace

}  // namespace kit::toolkit
