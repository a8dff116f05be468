/*
 * Tests WritePlotFile and PlotFileContent, which draw two chosen solutions of an analysed
 * workspace into a PNG, SVG or PDF file or into bytes. Each test starts from the sample study
 * analysed in SetUp and asks for a file in its own folder through Asked. PNG pixels are checked
 * against the geometry functions the window uses (PlotFrame, MapX, MapY, SubjectHalfSide), and the
 * SVG is parsed with QXmlStreamReader to collect its text elements. A refused or unwritable plot
 * must throw PlotError or InOutError and leave any file under the requested name unchanged.
 */
#include "orvik/plot_export.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QSet>
#include <QXmlStreamReader>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/analysis_run.h"
#include "analysis/report.h"
#include "plot/plot_geometry.h"
#include "plot/plot_state.h"
#include "testing/qt/qt_print.h"
#include "testing/test_files.h"
#include "toolkit/errors.h"
#include "toolkit/shift_jis.h"
#include "toolkit/text_file.h"

namespace kit::orvik {

namespace {

using namespace test_support;

// Decodes the Shift-JIS label bytes so they can be compared with SVG text read as Unicode.
QString LabelText(const analysis::ShortLabel& label) {
  return QString::fromStdString(toolkit::FromShiftJis(label.Bytes()));
}

// The sample study analysed, as the batch command has it when it draws.
class PlotExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The report goes to r.txt in the test's folder, which is why r.txt is there in the last test.
    analysis::RunAnalysis(*workspace_, toolkit::FileSpec::Named(test_support::SourceDir() / "samples/fruits.txt"),
                          toolkit::FileSpec::Named(dir_ / "r.txt"), analysis::UserReportStyle());
    // The tests draw dimensions 1 and 2 and index the first eight stimuli, so they need at least
    // two solutions and exactly eight stimuli.
    ASSERT_EQ(workspace_->StimulusCount, 8);
    ASSERT_GE(workspace_->SolutionCount, 2);
  }

  // Width, height and dimensions keep PlotExport's defaults unless a test sets them.
  PlotExport Asked(const std::string& name, PlotExport::Format format) const {
    PlotExport plot;
    plot.file = dir_ / name;
    plot.format = format;
    return plot;
  }

  test_support::TempDir dir_;
  std::unique_ptr<analysis::AnalysisWorkspace> workspace_ = std::make_unique<analysis::AnalysisWorkspace>();
};

// The run of pixels of `colour` through (x, y) along a row or a column.
std::pair<int, int> ColourRun(const QImage& image, int x, int y, bool horizontal, const QColor& colour) {
  // Positions outside the image end the run instead of being read.
  auto same = [&](int at) {
    QPoint p = horizontal ? QPoint(at, y) : QPoint(x, at);
    return image.rect().contains(p) && image.pixelColor(p) == colour;
  };
  // The start pixel itself is not checked; both ends are inclusive, so a one-pixel run returns {x,
  // x} or {y, y}.
  int first = horizontal ? x : y;
  int last = first;
  while (same(first - 1)) --first;
  while (same(last + 1)) ++last;
  return {first, last};
}

TEST_F(PlotExportTest, PngShowsAxesAndMarkersWhereTheWindowGeometryPutsThem) {
  const PlotExport plot = Asked("plot.png", PlotExport::Format::Png);
  WritePlotFile(*workspace_, plot);

  QImage image(QString::fromStdString(plot.file));
  ASSERT_EQ(image.size(), QSize(1000, 700));
  // The state for dimensions 1 and 2 supplies the scale S that maps scores to pixels.
  const plot::PlotState state = plot::RequestedPlotState(*workspace_, 1, 2);
  const plot::PlotGeometry frame = plot::PlotFrame(1000, 700, plot::RadiusBasis::HalfHeight);
  ASSERT_EQ(frame.Radius, 280);
  const long double s = state.Scale;
  const int reach = frame.Unit + 3;

  // Axes in black through the centre, U + 3 beyond where -S and S land; which
  // end pixel a line includes is the platform's.
  const int cx = frame.CenterX, cy = frame.CenterY;
  // The search starts just inside the horizontal axis's left end on the centre row, so the run
  // found is the axis line itself.
  auto [left, right] = ColourRun(image, plot::MapX(-s, frame, s) + reach + 2, cy, true, Qt::black);
  EXPECT_NEAR(left, plot::MapX(-s, frame, s) - reach, 1);
  EXPECT_NEAR(right, plot::MapX(s, frame, s) + reach, 1);
  auto [top, bottom] = ColourRun(image, cx, plot::MapY(-s, frame, s) - reach + 2, false, Qt::black);
  EXPECT_NEAR(top, plot::MapY(-s, frame, s) - reach, 1);
  EXPECT_NEAR(bottom, plot::MapY(s, frame, s) + reach, 1);

  // Every stimulus: a black circle of radius U round its point (the
  // stimulus drawn first of all, on a fresh surface, comes out black too).
  for (int i = 1; i <= workspace_->StimulusCount; ++i) {
    const int x = plot::MapX(workspace_->StimulusScores(i, 1), frame, s);
    // The second score is negated before MapY, matching how the plot places points vertically.
    const int y = plot::MapY(-workspace_->StimulusScores(i, 2), frame, s);
    bool leftEdge = false, rightEdge = false;
    // Each circle's edges are sought within one pixel on the point's row, at x - U on the left and
    // x + U - 1 on the right.
    for (int d = -1; d <= 1; ++d) {
      leftEdge |= image.pixelColor(x - frame.Unit + d, y) == QColor(Qt::black);
      rightEdge |= image.pixelColor(x + frame.Unit - 1 + d, y) == QColor(Qt::black);
    }
    EXPECT_TRUE(leftEdge && rightEdge) << "stimulus " << i << " at " << x << ", " << y;
  }
  // Every subject on the image: a blue square of half-side round(0.8 U).
  const int half = plot::SubjectHalfSide(frame.Unit);
  int blueSquares = 0;
  for (int j = 1; j <= workspace_->SubjectCount; ++j) {
    const int x = plot::MapX(workspace_->SubjectScores(j, 1), frame, s);
    const int y = plot::MapY(-workspace_->SubjectScores(j, 2), frame, s);
    // Squares cut by the image border are skipped rather than failed.
    if (!image.rect().contains(x - half, y - half) || !image.rect().contains(x + half, y + half)) continue;
    if (image.pixelColor(x - half, y - half) == QColor(Qt::blue) &&
        image.pixelColor(x + half - 1, y + half - 1) == QColor(Qt::blue))
      ++blueSquares;
    else
      ADD_FAILURE() << "no blue corners for subject " << j << " at " << x << ", " << y;
  }
  EXPECT_GT(blueSquares, 0);
  // White paper outside the plot.
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(999, 699), QColor(Qt::white));
}

TEST_F(PlotExportTest, DimensionsAreClampedAsTheWindowClampsThemAndTheSizeIsTaken) {
  PlotExport asked = Asked("asked.png", PlotExport::Format::Png);
  // Out of range on both sides: the drawing must be byte-identical to dimensions SolutionCount and
  // 1, so 99 clamps to the highest solution and -3 to 1.
  asked.dim1 = 99;
  asked.dim2 = -3;
  asked.width = 640;
  asked.height = 480;
  PlotExport clamped = Asked("clamped.png", PlotExport::Format::Png);
  clamped.dim1 = workspace_->SolutionCount;
  clamped.dim2 = 1;
  clamped.width = 640;
  clamped.height = 480;
  WritePlotFile(*workspace_, asked);
  WritePlotFile(*workspace_, clamped);

  EXPECT_EQ(QImage(QString::fromStdString(asked.file)).size(), QSize(640, 480));
  // EXPECT_TRUE on == keeps a failure from printing both whole files.
  EXPECT_TRUE(Read(asked.file) == Read(clamped.file)) << "the two drawings differ";
  PlotExport other = clamped;
  other.dim2 = 2;
  // Changing only dim2 must change the bytes, so the equality above cannot come from dimensions
  // being ignored.
  EXPECT_NE(PlotFileContent(*workspace_, other), PlotFileContent(*workspace_, clamped));
}

TEST_F(PlotExportTest, SvgParsesAndKeepsLabelsAndCaptionAsTextAndTheTurnedCaptionAsOneImage) {
  PlotExport plot = Asked("plot.svg", PlotExport::Format::Svg);
  WritePlotFile(*workspace_, plot);
  const QByteArray svg = QByteArray::fromStdString(Read(plot.file));

  QXmlStreamReader reader(svg);
  QSet<QString> texts;
  int images = 0, elements = 0;
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    ++elements;
    if (reader.name() == QStringLiteral("image")) ++images;
    // Text is trimmed, as the layout may pad it with whitespace.
    if (reader.name() == QStringLiteral("text")) texts.insert(reader.readElementText().trimmed());
  }
  ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString() << " at line " << reader.lineNumber();

  // The caption of the second dimension must be there as text.
  EXPECT_TRUE(texts.contains(QStringLiteral("第 2 次元")));
  for (int i = 1; i <= workspace_->StimulusCount; ++i)
    EXPECT_TRUE(texts.contains(LabelText(workspace_->StimulusLabels(i)))) << "stimulus " << i;
  for (int j = 1; j <= workspace_->SubjectCount; ++j)
    EXPECT_TRUE(texts.contains(LabelText(workspace_->SubjectLabels(j)))) << "subject " << j;
  // The turned caption's thousands of single pixels came as one image.
  EXPECT_EQ(images, 1);
  // A bound of about twenty elements per label, plus fifty, would fail if drawing came out pixel
  // by pixel.
  EXPECT_LT(elements, 20 * (workspace_->StimulusCount + workspace_->SubjectCount) + 50);
}

// A data file's label may hold any byte, and the plot shows it: the SVG
// writes each character XML 1.0 forbids as "?" and stays a well-formed
// document. Tab, line feed and carriage return are XML's own: how the text
// layout shows them is Qt's, and the document stays well-formed.
TEST_F(PlotExportTest, SvgWritesTheControlBytesOfLabelsAsQuestionMarks) {
  struct Label {
    std::string bytes;
    std::optional<QString> shown;  // the text element's content, where it is ours to say
  };
  const std::vector<Label> stimuli = {
      {std::string("\0\x01", 2), QStringLiteral("??")}, {"\x02\x03", QStringLiteral("??")},
      {"\x04\x05", QStringLiteral("??")},              {"\x06\x07", QStringLiteral("??")},
      {"\x08\x0B", QStringLiteral("??")},              {"\x0C\x0E", QStringLiteral("??")},
      {"\x0F\x10", QStringLiteral("??")},              {"\x11\x12", QStringLiteral("??")},
  };
  const std::vector<Label> subjects = {
      {"\x13\x14", QStringLiteral("??")}, {"\x15\x16", QStringLiteral("??")}, {"\x17\x18", QStringLiteral("??")},
      {"\x19\x1A", QStringLiteral("??")}, {"\x1B[", QStringLiteral("?[")},     {"\x1C\x1D", QStringLiteral("??")},
      {"\x1E\x1F", QStringLiteral("??")}, {"A\x7F", QStringLiteral("A?")}, {"\tB", std::nullopt},
      {"C\n", std::nullopt},               {"\rD", std::nullopt},               {"<&", QStringLiteral("<&")},
  };
  auto put = [](analysis::ShortLabel& label, const std::string& bytes) {
    label.length = static_cast<std::int32_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), label.bytes.begin());
  };
  // Labels are overwritten after the analysis; the scores and positions stay those of the sample
  // study.
  for (std::size_t i = 0; i < stimuli.size(); ++i) put(workspace_->StimulusLabels(static_cast<int>(i) + 1), stimuli[i].bytes);
  for (std::size_t j = 0; j < subjects.size(); ++j) put(workspace_->SubjectLabels(static_cast<int>(j) + 1), subjects[j].bytes);

  const QByteArray svg = PlotFileContent(*workspace_, Asked("plot.svg", PlotExport::Format::Svg));

  // No raw control byte other than tab, line feed and carriage return may appear anywhere in the
  // file.
  for (char byte = 0; byte < 0x20; ++byte) {
    if (byte == '\t' || byte == '\n' || byte == '\r') continue;
    EXPECT_FALSE(svg.contains(byte)) << "byte " << int(byte);
  }
  QXmlStreamReader reader(svg);
  // Unlike the test above, texts are not trimmed here, so "<&" must come back exactly after the
  // reader unescapes it.
  QStringList texts;
  while (!reader.atEnd())
    if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QStringLiteral("text"))
      texts.append(reader.readElementText());
  ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString() << " at line " << reader.lineNumber();
  for (const std::vector<Label>* labels : {&stimuli, &subjects})
    for (const Label& label : *labels) {
      if (!label.shown) continue;
      EXPECT_TRUE(texts.contains(*label.shown)) << ::testing::PrintToString(label.bytes) << " is not shown as "
                                                 << ::testing::PrintToString(label.shown->toStdString());
    }
}

TEST_F(PlotExportTest, PdfIsOneWholeDocument) {
  PlotExport plot = Asked("plot.pdf", PlotExport::Format::Pdf);
  WritePlotFile(*workspace_, plot);
  const std::string pdf = Read(plot.file);
  // The file must start with the PDF header.
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  // "%%EOF" may fall anywhere in the last eight bytes, which allows a trailing line end.
  EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos);
  // The page's make-up is looked at through poppler's tools in the test of
  // the command line.
}

TEST_F(PlotExportTest, ARefusedPlotLeavesTheFileAlone) {
  Write(dir_ / "plot.png", "older");
  // With no solutions there is no dimension to draw.
  workspace_->SolutionCount = 0;
  try {
    WritePlotFile(*workspace_, Asked("plot.png", PlotExport::Format::Png));
    ADD_FAILURE() << "no error";
  } catch (const plot::PlotError& error) {
    EXPECT_EQ(error.Text(), "描画できる次元がありません.");
  }
  // The refusal comes before anything replaces the old file.
  EXPECT_EQ(Read(dir_ / "plot.png"), "older");
}

TEST_F(PlotExportTest, AFileThatCannotBeWrittenFailsWithItsCodeAndLeavesNothing) {
  try {
    // A missing folder is reported as PathNotFound.
    WritePlotFile(*workspace_, Asked("no/such/plot.pdf", PlotExport::Format::Pdf));
    ADD_FAILURE() << "no error";
  } catch (const toolkit::InOutError& error) {
    EXPECT_EQ(error.Code(), toolkit::io_code::PathNotFound);
    EXPECT_EQ(error.Text(), "不正なファイル名です.");
  }
  // A folder already under the output name is reported as AccessDenied.
  std::filesystem::create_directory(dir_ / "folder.svg");
  try {
    WritePlotFile(*workspace_, Asked("folder.svg", PlotExport::Format::Svg));
    ADD_FAILURE() << "no error";
  } catch (const toolkit::InOutError& error) {
    EXPECT_EQ(error.Code(), toolkit::io_code::AccessDenied);
  }
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names += entry.path().filename().string() + " ";
  // Only the length is compared because directory order is unspecified; r.txt from SetUp and the
  // folder must be the only entries.
  EXPECT_EQ(names.size(), std::string("r.txt folder.svg ").size()) << names;
}

}  // namespace

}  // namespace kit::orvik
