#include "toolkit/qt/fonts.h"

#include <QFontMetrics>

#include <algorithm>

namespace kit::toolkit {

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
  // The cell grows with the pixel size, nearly in proportion. One measurement
  // gives an estimate a pixel or two off, and single steps from there find
  // the largest size that fits: a few font loads where a bisection over the
  // whole range takes a dozen, which counts at a printer's sizes.
  const int cell = std::max(cellHeight, 1);
  const int reference = cellAt(cell);
  int fits = std::max(1, static_cast<int>(static_cast<long long>(cell) * cell / std::max(reference, 1)));
  if (cellAt(fits) <= cell) {
    while (cellAt(fits + 1) <= cell) ++fits;
  } else {
    while (fits > 1) {
      --fits;
      if (cellAt(fits) <= cell) break;
    }
  }
  font.setPixelSize(fits);
  return font;
}

}  // namespace kit::toolkit
