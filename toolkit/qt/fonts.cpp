#include "toolkit/qt/fonts.h"

#include <QFontMetrics>

#include <algorithm>
#include <map>
#include <tuple>

namespace kit::toolkit {

namespace {

// The answers of FontWithCellHeight by family, cell height and the vertical
// resolution the search measured at. The programs are single-threaded: a plain
// static map needs no lock.
std::map<std::tuple<QString, int, qreal>, QFont>& Answers() {
  static std::map<std::tuple<QString, int, qreal>, QFont> answers;
  return answers;
}

}  // namespace

void RegisterFontSubstitutes() {
  // A substitute changes the face a name loads, so the answers found before go.
  Answers().clear();
  QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
  QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
}

namespace {

QFont SearchFontWithCellHeight(const QString& family, int cellHeight, QPaintDevice* device) {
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

}  // namespace

QFont FontWithCellHeight(const QString& family, int cellHeight, QPaintDevice* device) {
  // The search measures through QFontMetrics, which takes from the device
  // only its vertical resolution (the screen's when there is no device); that
  // resolution, read the same way, keys the answer with the family and the
  // height. Reading it loads no font.
  QFont probe(family);
  const qreal dpi = device != nullptr ? QFontMetrics(probe, device).fontDpi() : QFontMetrics(probe).fontDpi();
  auto& answers = Answers();
  const auto key = std::make_tuple(family, cellHeight, dpi);
  auto found = answers.find(key);
  if (found == answers.end()) found = answers.emplace(key, SearchFontWithCellHeight(family, cellHeight, device)).first;
  return found->second;
}

std::size_t KeptCellHeightFonts() { return Answers().size(); }

}  // namespace kit::toolkit
