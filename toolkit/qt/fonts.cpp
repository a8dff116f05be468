#include "qt/fonts.h"

#include <QFontMetrics>

#include <algorithm>

namespace toolkit {

void RegisterFontSubstitutes() {
  QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
  QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
}

QFont FontWithCellHeight(const QString& family, int cellHeight, QPaintDevice* device) {
  QFont font(family);
  auto cellAt = [&](int pixelSize) {
    font.setPixelSize(pixelSize);
    return device != nullptr ? QFontMetrics(font, device).height() : QFontMetrics(font).height();
  };
  // The cell grows with the pixel size, so the largest size that fits is found
  // by bisection. No face has a cell under a quarter of its pixel size, so
  // 4 × cellHeight + 1 is always too large.
  int fits = 1;
  int tooLarge = 4 * std::max(cellHeight, 1) + 1;
  while (tooLarge - fits > 1) {
    int middle = fits + (tooLarge - fits) / 2;
    if (cellAt(middle) <= cellHeight) {
      fits = middle;
    } else {
      tooLarge = middle;
    }
  }
  font.setPixelSize(fits);
  return font;
}

}  // namespace toolkit
