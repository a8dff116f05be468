/*
 * Checks that a Label always shows its whole caption. With a font set to a 16-pixel cell,
 * SetBounds given a width narrower than the caption still leaves the label at least as wide as the
 * caption's advance. SetCaption with a longer text widens the label again while keeping its
 * position and height.
 */
#include "toolkit/qt/form.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include "toolkit/qt/fonts.h"

namespace kit::toolkit {

namespace {

TEST(LabelTest, ACaptionLongerThanItsGivenWidthIsShownWhole) {
  QWidget parent;
  toolkit::Label label(QStringLiteral("MsgLabel"), &parent);
  label.setFont(toolkit::FontWithCellHeight(QStringLiteral("ＭＳ Ｐゴシック"), 16));
  // The width of 62 is less than the caption's advance, so the label must grow past it.
  label.SetBounds(72, 16, 62, 16);
  EXPECT_GE(label.width(), QFontMetrics(label.font()).horizontalAdvance(QStringLiteral("MsgLabel")));
  toolkit::Label narrow(QStringLiteral("入力ファイル"), &parent);
  narrow.setFont(label.font());
  narrow.SetBounds(56, 56, 40, 16);
  EXPECT_GE(narrow.width(), QFontMetrics(narrow.font()).horizontalAdvance(narrow.Caption()));

  const QString longCaption = QStringLiteral("ファイル名を確認して「計算」ボタンをクリックして下さい");
  label.SetCaption(longCaption);
  EXPECT_EQ(label.pos(), QPoint(72, 16));
  EXPECT_EQ(label.height(), 16);
  EXPECT_GE(label.width(), QFontMetrics(label.font()).horizontalAdvance(longCaption));
}

}  // namespace

}  // namespace kit::toolkit
