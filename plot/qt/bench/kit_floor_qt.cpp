// The least a Qt program of ours does to write a picture file: start the
// application on the offscreen platform, paint a few texts, lines and shapes,
// and write them as PNG, SVG or PDF, chosen by the file's extension as
// `orvik --batch ... --plot FILE` chooses. The page is the size the plot export
// draws (1000 x 700 pixels; one A4 page at 1200 dots per inch), its texts in
// the face the plot's texts stand in with, so the fonts are loaded as there.
// scripts/bench.sh times the plot export against this program: what the
// export takes beyond it is the kit's own.
//
//   kit_floor_qt FILE.png|FILE.svg|FILE.pdf

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cstdio>
#include <optional>

#include "plot/export_format.h"

namespace {

// A few of each kind of thing the plot draws, scaled to the page.
void PaintPage(QPainter& painter, int width, int height) {
  const int unit = height / 50;
  painter.fillRect(QRect(0, 0, width, height), Qt::white);
  QFont font(QStringLiteral("IPAGothic"));
  font.setPixelSize(2 * unit);
  painter.setFont(font);
  painter.setPen(QPen(Qt::black, 2));
  painter.drawEllipse(QPoint(width / 3, height / 3), unit, unit);
  painter.drawText(QPoint(width / 3 - unit, height / 3 - unit), QStringLiteral("林"));
  painter.setPen(QPen(Qt::blue, 1));
  painter.drawRect(QRect(2 * width / 3, 2 * height / 3, 2 * unit, 2 * unit));
  painter.drawText(QPoint(2 * width / 3, 2 * height / 3 - unit), QStringLiteral("01"));
  painter.setPen(QPen(Qt::black, 1));
  painter.drawLine(width / 10, height / 2, 9 * width / 10, height / 2);
  painter.drawLine(width / 2, height / 10, width / 2, 9 * height / 10);
  painter.drawText(QPoint(width / 2, 19 * height / 20), QStringLiteral("第 2 次元"));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() != 2) {
    std::fprintf(stderr, "usage: kit_floor_qt FILE.png|FILE.svg|FILE.pdf\n");
    return 2;
  }
  const QString name = arguments[1];
  const std::optional<kit::plot::ExportFormat> format = kit::plot::ExportFormatOf(name.toStdString());
  if (!format) {
    std::fprintf(stderr, "kit_floor_qt: the file name must end in .png, .svg or .pdf\n");
    return 2;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (*format == kit::plot::ExportFormat::Png) {
    QImage image(1000, 700, QImage::Format_RGB32);
    {
      QPainter painter(&image);
      PaintPage(painter, image.width(), image.height());
    }
    image.save(&buffer, "PNG");
  } else if (*format == kit::plot::ExportFormat::Svg) {
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setResolution(96);
    generator.setSize(QSize(1000, 700));
    generator.setViewBox(QRect(0, 0, 1000, 700));
    QPainter painter(&generator);
    PaintPage(painter, 1000, 700);
  } else {
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    PaintPage(painter, writer.width(), writer.height());
  }
  buffer.close();
  QFile file(name);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "kit_floor_qt: cannot write %s\n", qPrintable(name));
    return 1;
  }
  return 0;
}
