#include "orvik/plot_export.h"

#include <QBuffer>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "plot/draw_plot.h"
#include "plot/plot_geometry.h"
#include "plot/plot_state.h"
#include "plot/qt/canvas_plot_surface.h"
#include "plot/qt/page_plot_surface.h"
#include "toolkit/text_file.h"

namespace kit::orvik {

namespace {

// The window's axis width.
constexpr int ImageAxisPenWidth = 1;
constexpr int PdfResolution = 1200;

QByteArray Png(const analysis::AnalysisWorkspace& workspace, const plot::PlotState& state, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  toolkit::Canvas canvas(&image);
  plot::CanvasPlotSurface surface(canvas);
  plot::PlotGeometry geometry = plot::MakePlotGeometry(surface, width, height, plot::RadiusBasis::HalfHeight);
  plot::DrawPlot(surface, geometry, state, workspace, ImageAxisPenWidth, nullptr);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw toolkit::KitError("PNG の画像を作れませんでした");
  return bytes;
}

QByteArray Svg(const analysis::AnalysisWorkspace& workspace, const plot::PlotState& state, int width, int height) {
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
  // A label of the data file may hold any byte; the generator writes a text
  // as it stands, so the surface hands it what XML can hold.
  plot::PagePlotSurface surface(canvas, plot::PagePlotSurface::Texts::ForXml);
  plot::PlotGeometry geometry = plot::MakePlotGeometry(surface, width, height, plot::RadiusBasis::HalfHeight);
  plot::DrawPlot(surface, geometry, state, workspace, ImageAxisPenWidth, nullptr);
  surface.DrawPendingPixels();
  painter.end();
  // The face is named as the windows name it; where it is missing, the face
  // that stands in for it here, or at least a fixed-pitch one, keeps the
  // labels two cells wide and so centred on their markers.
  const QByteArray face(plot::PlotFontName);
  const QByteArray standIn = QFontInfo(QFont(QString::fromUtf8(face))).family().toUtf8();
  bytes.replace("font-family=\"" + face + '"', "font-family=\"" + face + ", " + standIn + ", monospace\"");
  return bytes;
}

QByteArray Pdf(const analysis::AnalysisWorkspace& workspace, const plot::PlotState& state) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A PDF writer starts as a printer does (A4, its default margins) without
  // asking the print service for a printer.
  QPdfWriter writer(&buffer);
  writer.setResolution(PdfResolution);
  writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter painter(&writer);
  plot::DrawPlotOnPage(painter, writer.width(), writer.height(), state, workspace);
  painter.end();
  return bytes;
}

}  // namespace

QByteArray PlotFileContent(const analysis::AnalysisWorkspace& workspace, const PlotExport& plot) {
  const plot::PlotState state = plot::RequestedPlotState(workspace, plot.dim1, plot.dim2);
  plot::CheckPlotDrawable(state, workspace);
  switch (plot.format) {
    case PlotExport::Format::Png: return Png(workspace, state, plot.width, plot.height);
    case PlotExport::Format::Svg: return Svg(workspace, state, plot.width, plot.height);
    case PlotExport::Format::Pdf: return Pdf(workspace, state);
  }
  return {};
}

void WritePlotFile(const analysis::AnalysisWorkspace& workspace, const PlotExport& plot,
                   toolkit::OutputGroup& outputs) {
  plot::CheckPlotDrawable(plot::RequestedPlotState(workspace, plot.dim1, plot.dim2), workspace);
  // Opened first: a file that cannot be written is refused before the drawing.
  toolkit::TextOutput file(toolkit::FileSpec::Named(plot.file).As("plot file"), nullptr,
                           toolkit::TextOutput::Replacement::WhenComplete);
  const QByteArray content = PlotFileContent(workspace, plot);
  file.Write(std::string_view(content.constData(), static_cast<std::size_t>(content.size())));
  file.CloseInto(outputs);
}

void WritePlotFile(const analysis::AnalysisWorkspace& workspace, const PlotExport& plot) {
  toolkit::OutputGroup outputs;
  WritePlotFile(workspace, plot, outputs);
  outputs.Commit();
}

}  // namespace kit::orvik
