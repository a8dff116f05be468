#include "orvik/figure_export.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <sys/mman.h>

#include <cmath>
#include <cstddef>
#include <memory>

#include "orvik/png_writer.h"
#include "plot/figure_layout.h"
#include "plot/qt/figure_painter.h"
#include "toolkit/text_file.h"
#include "toolkit/xml_text.h"

namespace kit::orvik {

namespace {

// Page units of the vector formats: a hundredth of a millimetre, so that a
// page of whole millimetres is a whole number of units.
constexpr int VectorUnitsPerMm = 100;
constexpr int VectorResolution = 2540;  // dots per inch of VectorUnitsPerMm

plot::FigureRequest RequestOf(const FigureExport& figure) {
  plot::FigureRequest request;
  request.dimension1 = figure.dim1;
  request.dimension2 = figure.dim2;
  request.language = figure.language == FigureExport::Language::English ? plot::FigureLanguage::English
                                                                         : plot::FigureLanguage::Japanese;
  if (figure.subjects)
    request.subjectMarks = *figure.subjects == FigureExport::Subjects::Points ? plot::SubjectMarks::Points
                           : *figure.subjects == FigureExport::Subjects::None ? plot::SubjectMarks::None
                                                                              : plot::SubjectMarks::Labels;
  request.title = figure.title;
  return request;
}

// The usage text of --subjects gives the number.
static_assert(plot::MostLabelledSubjects == 200);

// The labels that found no room, in one line: the one label, or how many and
// the first few.
std::string UnplacedWarning(const std::vector<plot::UnplacedLabel>& unplaced) {
  auto name = [](const plot::UnplacedLabel& label) {
    return std::string(label.stimulus ? "stimulus " : "subject ") + std::to_string(label.number);
  };
  if (unplaced.size() == 1)
    return "no room for the label \"" + unplaced[0].label + "\" of " + name(unplaced[0]) +
           "; its marker is drawn without it";
  constexpr std::size_t shown = 5;
  std::string text = "no room for " + std::to_string(unplaced.size()) + " labels (";
  for (std::size_t i = 0; i < unplaced.size() && i < shown; ++i)
    text += (i == 0 ? "" : ", ") + name(unplaced[i]) + " \"" + unplaced[i].label + '"';
  return text + (unplaced.size() > shown ? ", ...)" : ")") + "; their markers are drawn without them";
}

plot::FigureLayout Layout(const plot::FigureContent& content, double width, double height, double unitsPerMm) {
  plot::QtFigureTextMeasure measure;
  return plot::LayOutFigure(content, {width, height, unitsPerMm}, measure);
}

QByteArray Pdf(const plot::FigureContent& content, const FigureExport& figure, plot::FigureLayout& layout) {
  layout = Layout(content, figure.widthMm * VectorUnitsPerMm, figure.heightMm * VectorUnitsPerMm, VectorUnitsPerMm);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(VectorResolution);
  writer.setPageLayout(QPageLayout(QPageSize(QSizeF(figure.widthMm, figure.heightMm), QPageSize::Millimeter),
                                   QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  writer.setCreator(QStringLiteral("orvik"));
  writer.setTitle(QString::fromStdString(figure.title));
  QPainter painter(&writer);
  plot::PaintFigure(painter, layout);
  painter.end();
  return bytes;
}

// The content's texts as an SVG shows them: the generator writes a text as it
// stands, and a label or a title may hold any character.
plot::FigureContent ForXml(plot::FigureContent content) {
  for (std::string* text : {&content.title, &content.horizontalTitle, &content.verticalTitle,
                            &content.stimulusLegend, &content.subjectLegend, &content.ellipseLegend})
    *text = toolkit::XmlShownText(*text);
  for (std::vector<plot::FigureMark>* marks : {&content.stimuli, &content.subjects})
    for (plot::FigureMark& mark : *marks) mark.label = toolkit::XmlShownText(mark.label);
  return content;
}

QByteArray Svg(const plot::FigureContent& given, const FigureExport& figure, plot::FigureLayout& layout) {
  const int width = figure.widthMm * VectorUnitsPerMm;
  const int height = figure.heightMm * VectorUnitsPerMm;
  const plot::FigureContent content = ForXml(given);
  layout = Layout(content, width, height, VectorUnitsPerMm);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setResolution(VectorResolution);
  generator.setSize(QSize(width, height));
  generator.setViewBox(QRect(0, 0, width, height));
  // The generator writes the title as it stands, markup and all.
  if (!content.title.empty()) generator.setTitle(QString::fromStdString(content.title).toHtmlEscaped());
  QPainter painter(&generator);
  plot::PaintFigure(painter, layout);
  painter.end();
  // Where the face is missing, a reader's own proportional face stands in.
  const QByteArray face(plot::FigureFontFamily);
  bytes.replace("font-family=\"" + face + '"', "font-family=\"" + face + ", IPA Pゴシック, sans-serif\"");
  return bytes;
}

// The memory under a MappedImage, given back with the image's last copy.
struct Mapping {
  void* start;
  std::size_t size;
};

void Unmap(void* info) {
  const auto* mapping = static_cast<const Mapping*>(info);
  munmap(mapping->start, mapping->size);
  delete mapping;
}

// An RGB32 image of width x height pixels, undefined as a new QImage's are,
// over memory of its own asked for in large pages and put in place at once.
// The figure's ten megabytes, first touched by the white fill, otherwise cost
// a page fault every 4 KiB, which was a third of the export's time. Where
// the kernel has no large pages or no MADV_POPULATE_WRITE (before Linux 5.14)
// the advice is ignored and the pages come as they are touched. Null when
// the memory cannot be had.
QImage MappedImage(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const qsizetype line = qsizetype(width) * qsizetype(sizeof(QRgb));
  const std::size_t size = std::size_t(line) * std::size_t(height);
  auto mapping = std::make_unique<Mapping>(Mapping{nullptr, size});
  mapping->start = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping->start == MAP_FAILED) return {};
  madvise(mapping->start, size, MADV_HUGEPAGE);
  madvise(mapping->start, size, MADV_POPULATE_WRITE);
  auto* pixels = static_cast<uchar*>(mapping->start);
  return QImage(pixels, width, height, line, QImage::Format_RGB32, Unmap, mapping.release());
}

QByteArray Png(const plot::FigureContent& content, const FigureExport& figure, plot::FigureLayout& layout) {
  const double unitsPerMm = figure.dpi / 25.4;
  const int width = static_cast<int>(std::lround(figure.widthMm * unitsPerMm));
  const int height = static_cast<int>(std::lround(figure.heightMm * unitsPerMm));
  layout = Layout(content, width, height, unitsPerMm);
  QImage image = MappedImage(width, height);
  if (image.isNull()) throw toolkit::KitError("PNG の画像を作れませんでした");
  const int dotsPerMetre = static_cast<int>(std::lround(figure.dpi / 0.0254));
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
  QPainter painter(&image);
  plot::PaintFigure(painter, layout);
  painter.end();
  return PngBytes(image);
}

}  // namespace

FigureFile FigureFileContent(const analysis::AnalysisWorkspace& workspace, const plot::FigureLabels& labels,
                             const FigureExport& figure, const std::vector<analysis::ConfidenceEllipse>& ellipses) {
  const plot::FigureRequest request = RequestOf(figure);
  plot::FigureContent content = plot::MakeFigureContent(workspace, labels, request);
  // Each ellipse about its stimulus's point: the study's estimate, where the
  // marker is drawn.
  for (std::size_t i = 0; i < ellipses.size() && i < content.stimuli.size(); ++i) {
    const analysis::ConfidenceEllipse& e = ellipses[i];
    content.stimuli[i].ellipses.push_back({.centreX = content.stimuli[i].x,
                                           .centreY = content.stimuli[i].y,
                                           .varianceX = static_cast<double>(e.varianceX),
                                           .covariance = static_cast<double>(e.covariance),
                                           .varianceY = static_cast<double>(e.varianceY),
                                           .radius = static_cast<double>(std::sqrt(analysis::ChiSquare2Df95))});
  }
  plot::FigureLayout layout;
  FigureFile file;
  switch (figure.format) {
    case FigureExport::Format::Pdf: file.content = Pdf(content, figure, layout); break;
    case FigureExport::Format::Svg: file.content = Svg(content, figure, layout); break;
    case FigureExport::Format::Png: file.content = Png(content, figure, layout); break;
  }
  if (!request.subjectMarks && content.subjectMarks == plot::SubjectMarks::Points)
    file.warnings.push_back("the " + std::to_string(workspace.SubjectCount) +
                            " subjects are drawn as points without their labels, which cannot be read for more "
                            "than " + std::to_string(plot::MostLabelledSubjects) +
                            " subjects (--subjects labels draws them)");
  if (!layout.unplaced.empty()) file.warnings.push_back(UnplacedWarning(layout.unplaced));
  return file;
}

std::vector<std::string> WriteFigureFile(const analysis::AnalysisWorkspace& workspace,
                                         const analysis::StudyLabels& labels, const FigureExport& figure,
                                         const std::vector<analysis::ConfidenceEllipse>& ellipses,
                                         toolkit::OutputGroup& outputs) {
  if (std::optional<plot::FigureError> refusal = plot::FigureRefusal(workspace, RequestOf(figure))) {
    refusal->NameFile(toolkit::DescribedFile("figure file", figure.file));
    throw *refusal;
  }
  // Opened first: a file that cannot be written is refused before the drawing.
  toolkit::TextOutput file(toolkit::FileSpec::Named(figure.file).As("figure file"), nullptr,
                           toolkit::TextOutput::Replacement::WhenComplete);
  const FigureFile drawn = FigureFileContent(workspace, plot::FigureLabelsOf(workspace, labels), figure, ellipses);
  file.Write(std::string_view(drawn.content.constData(), static_cast<std::size_t>(drawn.content.size())));
  file.CloseInto(outputs);
  std::vector<std::string> warnings;
  for (const std::string& warning : drawn.warnings)
    warnings.push_back(toolkit::DescribedFile("figure file", figure.file) + ": " + warning);
  return warnings;
}

}  // namespace kit::orvik
