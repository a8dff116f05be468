#include "plot/qt/canvas_plot_surface.h"

#include <algorithm>

namespace kit::plot {

ImagePlotBitmap::ImagePlotBitmap(int width, int height)
    : image_(width, height, QImage::Format_RGB32), canvas_(&image_) {
  image_.fill(Qt::white);
}

PlotColor ImagePlotBitmap::GetPixel(int x, int y) const {
  // Read straight from the image: the turned caption reads every pixel of
  // the bitmap, hundreds of thousands on a printer page.
  if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return clWhite;
  const QRgb rgb = reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x];
  return {static_cast<std::uint8_t>(qRed(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
          static_cast<std::uint8_t>(qBlue(rgb))};
}

QImage TurnedLeft(const QImage& source, int left, int top, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const QImage rgb = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
  QImage turned(height, width, QImage::Format_RGB32);
  // The part of the block inside the source: i from iFirst up to iEnd, j from
  // jFirst up to jEnd. The rest stays white.
  const int iFirst = std::max(0, -left);
  const int iEnd = std::min(width, rgb.width() - left);
  const int jFirst = std::max(0, -top);
  const int jEnd = std::min(height, rgb.height() - top);
  if (iFirst > 0 || iEnd < width || jFirst > 0 || jEnd < height) turned.fill(Qt::white);
  if (iFirst >= iEnd || jFirst >= jEnd) return turned;

  // Row width - 1 - i of the result is column left + i of the source, read
  // downward. Copied in tiles, so that the rows of a tile, read and written,
  // stay in the cache: one column of a page-sized caption spans thousands of
  // lines.
  constexpr int Tile = 32;
  const uchar* const sourceBits = rgb.constBits();
  const qsizetype sourceLine = rgb.bytesPerLine();
  for (int i0 = iFirst; i0 < iEnd; i0 += Tile) {
    const int i1 = std::min(i0 + Tile, iEnd);
    for (int j0 = jFirst; j0 < jEnd; j0 += Tile) {
      const int j1 = std::min(j0 + Tile, jEnd);
      for (int i = i0; i < i1; ++i) {
        QRgb* out = reinterpret_cast<QRgb*>(turned.scanLine(width - 1 - i));
        const uchar* column = sourceBits + (top + j0) * sourceLine + (left + i) * qsizetype(sizeof(QRgb));
        for (int j = j0; j < j1; ++j, column += sourceLine) out[j] = *reinterpret_cast<const QRgb*>(column);
      }
    }
  }
  return turned;
}

}  // namespace kit::plot
