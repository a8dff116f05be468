#include "canvas_plot_surface.h"

namespace toolkit {

ImagePlotBitmap::ImagePlotBitmap(int width, int height)
    : image_(width, height, QImage::Format_RGB32), canvas_(&image_) {
  image_.fill(Qt::white);
}

PlotColor ImagePlotBitmap::GetPixel(int x, int y) const {
  QColor color = canvas_.Pixel(x, y);
  if (!color.isValid()) return clWhite;
  return {static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
          static_cast<std::uint8_t>(color.blue())};
}

}  // namespace toolkit
