#include "plot_export.h"

#include <QBuffer>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "canvas_plot_surface.h"
#include "draw_plot.h"
#include "text_file.h"
#include "page_plot_surface.h"
#include "plot_geometry.h"
#include "plot_state.h"

namespace {

// The window's axis width.
constexpr int ImageAxisPenWidth = 1;
constexpr int PdfResolution = 1200;

QByteArray Png(const AnalysisWorkspace& workspace, const PlotState& state, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  toolkit::Canvas canvas(&image);
  toolkit::CanvasPlotSurface surface(canvas);
  PlotGeometry geometry = MakePlotGeometry(surface, width, height, RadiusBasis::HalfHeight);
  DrawPlot(surface, geometry, state, workspace, ImageAxisPenWidth, nullptr);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw KitError("PNG の画像を作れませんでした");
  return bytes;
}

QByteArray Svg(const AnalysisWorkspace& workspace, const PlotState& state, int width, int height) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  // At 96 dots per inch the image is width x height CSS pixels, the size a
  // browser shows.
  generator.setResolution(96);
  generator.setSize(QSize(width, height));
  generator.setViewBox(QRect(0, 0, width, height));
  QPainter painter(&generator);
  painter.fillRect(QRect(0, 0, width, height), Qt::white);
  toolkit::Canvas canvas(&painter);
  toolkit::PagePlotSurface surface(canvas);
  PlotGeometry geometry = MakePlotGeometry(surface, width, height, RadiusBasis::HalfHeight);
  DrawPlot(surface, geometry, state, workspace, ImageAxisPenWidth, nullptr);
  surface.DrawPendingPixels();
  painter.end();
  // The face is named as the windows name it; where it is missing, the face
  // that stands in for it here, or at least a fixed-pitch one, keeps the
  // labels two cells wide and so centred on their markers.
  const QByteArray face(PlotFontName);
  const QByteArray standIn = QFontInfo(QFont(QString::fromUtf8(face))).family().toUtf8();
  bytes.replace("font-family=\"" + face + '"', "font-family=\"" + face + ", " + standIn + ", monospace\"");
  return bytes;
}

QByteArray Pdf(const AnalysisWorkspace& workspace, const PlotState& state) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A PDF writer starts as a printer does (A4, its default margins) without
  // asking the print service for a printer.
  QPdfWriter writer(&buffer);
  writer.setResolution(PdfResolution);
  writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter painter(&writer);
  toolkit::DrawPlotOnPage(painter, writer.width(), writer.height(), state, workspace);
  painter.end();
  return bytes;
}

}  // namespace

QByteArray PlotFileContent(const AnalysisWorkspace& workspace, const PlotExport& plot) {
  const PlotState state = RequestedPlotState(workspace, plot.dim1, plot.dim2);
  CheckPlotDrawable(state, workspace);
  switch (plot.format) {
    case PlotExport::Format::Png: return Png(workspace, state, plot.width, plot.height);
    case PlotExport::Format::Svg: return Svg(workspace, state, plot.width, plot.height);
    case PlotExport::Format::Pdf: return Pdf(workspace, state);
  }
  return {};
}

void WritePlotFile(const AnalysisWorkspace& workspace, const PlotExport& plot) {
  CheckPlotDrawable(RequestedPlotState(workspace, plot.dim1, plot.dim2), workspace);
  // Opened first: a file that cannot be written is refused before the drawing.
  TextOutput file(FileSpec::Named(plot.file).As("plot file"), nullptr, TextOutput::Replacement::WhenComplete);
  const QByteArray content = PlotFileContent(workspace, plot);
  file.Write(std::string_view(content.constData(), static_cast<std::size_t>(content.size())));
  file.Close();
}
