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

// XML 1.0 takes no C0 control character but tab, line feed and carriage
// return, and neither U+FFFE nor U+FFFF, not even as a reference; the SVG
// generator writes a label's text as it stands, and a label of the data file
// may hold any byte. Each of them becomes "?". In UTF-8 a byte below 0x20
// stands only for itself.
void ReplaceCharactersXmlForbids(QByteArray& xml) {
  auto forbidden = [&xml](qsizetype at) -> qsizetype {  // the length of the character at `at`, or 0
    const auto byte = static_cast<unsigned char>(xml[at]);
    if (byte < 0x20) return byte == '\t' || byte == '\n' || byte == '\r' ? 0 : 1;
    if (byte == 0xEF && at + 2 < xml.size() && static_cast<unsigned char>(xml[at + 1]) == 0xBF &&
        (static_cast<unsigned char>(xml[at + 2]) & 0xFE) == 0xBE)
      return 3;
    return 0;
  };
  QByteArray replaced;
  qsizetype copied = 0;
  for (qsizetype at = 0; at < xml.size(); ++at) {
    const qsizetype length = forbidden(at);
    if (length == 0) continue;
    replaced.append(xml.constData() + copied, at - copied).append('?');
    copied = at + length;
    at += length - 1;
  }
  if (copied == 0) return;
  replaced.append(xml.constData() + copied, xml.size() - copied);
  xml = std::move(replaced);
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
  plot::PagePlotSurface surface(canvas);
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
  ReplaceCharactersXmlForbids(bytes);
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
