#include "plot/qt/canvas_plot_surface.h"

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

}  // namespace kit::plot
