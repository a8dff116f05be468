/*
 * Checks FigureFileContent, which turns an analysis workspace, its labels and a FigureExport into
 * file content plus a list of warnings. Each test builds a CrowdedStudy, starts from the Svg()
 * export and changes its fields. It then checks the warning text, or parses the SVG with
 * QXmlStreamReader through ElementTexts and CentresOf. The crowding tests sit on either side of
 * plot::MostLabelledSubjects. The ellipse test passes confidence ellipses as an extra argument and
 * also checks a run without them.
 */
#include "orvik/figure_export.h"

#include <gtest/gtest.h>

#include <QPointF>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/bootstrap.h"
#include "analysis/workspace.h"
#include "plot/figure_content.h"

namespace kit::orvik {

namespace {

// A study of three stimuli and `subjects` subjects, every subject on one
// spot (so that at most a ring of their labels finds room), labelled "S1",
// "S2", ... by whole labels.
struct CrowdedStudy {
  // Workspace arrays are indexed from 1, and each stimulus gets one score per dimension, matching
  // SolutionCount of 2.
  explicit CrowdedStudy(int subjects) {
    workspace->StimulusCount = 3;
    workspace->SolutionCount = 2;
    workspace->Eigenvalues(1) = 0.6L;
    workspace->Eigenvalues(2) = 0.4L;
    const long double stimuli[3][2] = {{0.8L, 0.1L}, {-0.7L, 0.4L}, {-0.1L, -0.5L}};
    for (int i = 1; i <= 3; ++i) {
      workspace->StimulusScores(i, 1) = stimuli[i - 1][0];
      workspace->StimulusScores(i, 2) = stimuli[i - 1][1];
      labels.stimuli.push_back("T" + std::to_string(i));
    }
    // Sizing comes before any SubjectScores row is written, and it is given the stimulus count
    // already set above.
    workspace->SizeForSubjects(subjects, workspace->StimulusCount);
    workspace->SubjectCount = subjects;
    for (int s = 1; s <= subjects; ++s) {
      workspace->SubjectScores(s, 1) = 0.2L;
      workspace->SubjectScores(s, 2) = 0.1L;
      labels.subjects.push_back("S" + std::to_string(s));
    }
  }
  // Held by pointer and passed as *workspace to FigureFileContent.
  std::unique_ptr<analysis::AnalysisWorkspace> workspace = std::make_unique<analysis::AnalysisWorkspace>();
  plot::FigureLabels labels;
};

// Only the format is set, so every other export field keeps its default; tests copy this and
// change what they need.
FigureExport Svg() {
  FigureExport figure;
  figure.format = plot::ExportFormat::Svg;
  return figure;
}

// Puts each warning on its own indented line for a failure message; an empty list gives an empty
// string.
std::string Show(const std::vector<std::string>& lines) {
  std::string shown;
  for (const std::string& line : lines) shown += "\n  " + line;
  return shown;
}

TEST(FigureWarnings, ManySubjectsAreDrawnAsPointsAndSaySoOnceUnlessLabelsAreAsked) {
  // One subject over the limit; the expected message, with 201 and 200, holds only while
  // MostLabelledSubjects is 200.
  const CrowdedStudy study(plot::MostLabelledSubjects + 1);
  const FigureFile points = FigureFileContent(*study.workspace, study.labels, Svg());
  EXPECT_EQ(points.warnings,
            std::vector<std::string>{"the 201 subjects are drawn as points without their labels, which cannot be read "
                                     "for more than 200 subjects (--subjects labels draws them)"})
      << Show(points.warnings);
  // "S1<" matches the label text just before a closing tag, so "S10<" or "S1xx<" do not count as
  // S1.
  EXPECT_EQ(points.content.count("S1<"), 0) << "a subject's label is drawn";

  FigureExport labelled = Svg();
  labelled.subjects = plot::SubjectMarks::Labels;
  // A small canvas, so that only some labels of the crowded spot can be placed.
  labelled.widthMm = 40;  // room for a few dozen of them
  labelled.heightMm = 30;
  const FigureFile labels = FigureFileContent(*study.workspace, study.labels, labelled);
  // The labels that find no room, in one line with the first five of them.
  ASSERT_EQ(labels.warnings.size(), 1u) << Show(labels.warnings);
  const std::string& line = labels.warnings[0];
  EXPECT_EQ(line.rfind("no room for ", 0), 0u) << line;
  EXPECT_NE(line.find(" labels (subject "), std::string::npos) << line;
  EXPECT_NE(line.find(", ...); their markers are drawn without them"), std::string::npos) << line;
  EXPECT_EQ(line.find("stimulus"), std::string::npos) << line;
  // Ten quote marks are five quoted labels, the first five without room.
  EXPECT_EQ(std::count(line.begin(), line.end(), '"'), 10) << line;
}

TEST(FigureWarnings, ASmallStudyKeepsItsSubjectsLabelled) {
  // Exactly at the limit, labels are still drawn by default.
  const CrowdedStudy study(plot::MostLabelledSubjects);
  const FigureFile file = FigureFileContent(*study.workspace, study.labels, Svg());
  EXPECT_GT(file.content.count("S1<"), 0) << "the first subject's label is not drawn";
  for (const std::string& warning : file.warnings)
    EXPECT_EQ(warning.find("drawn as points"), std::string::npos) << warning;
}

// The texts of the SVG's elements named `element`, read by an XML reader;
// a reading error fails the test.
QStringList ElementTexts(const QByteArray& svg, const QString& element) {
  QXmlStreamReader reader(svg);
  QStringList texts;
  // atEnd also turns true once the reader hits an error, so a malformed file ends the loop instead
  // of spinning.
  while (!reader.atEnd())
    if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == element)
      texts.append(reader.readElementText());
  // The line number points at the spot in the generated SVG where parsing stopped.
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << " at line " << reader.lineNumber();
  return texts;
}

TEST(FigureSvg, IsValidXmlWithEachControlCharacterOfALabelOrTheTitleAsAQuestionMark) {
  // Two subjects; the first keeps the shared spot.
  CrowdedStudy study(2);
  study.workspace->SubjectScores(2, 1) = -0.5L;  // apart from subject 1
  // The length 3 keeps the embedded NUL, which a plain literal would end the string at.
  study.labels.stimuli = {std::string("A\x01\0", 3), "B\x7F", "C\xEF\xBF\xBE\xEF\xBF\xBF"};
  study.labels.subjects = {"\x1B[1m", "D\xC2\x85\tE"};
  FigureExport figure = Svg();
  figure.title = "T\x02itle <&>";
  const FigureFile file = FigureFileContent(*study.workspace, study.labels, figure);
  // Tab, newline and carriage return are allowed in XML text, so only the other bytes below 0x20
  // must be gone.
  for (char byte = 0; byte < 0x20; ++byte)
    if (byte != '\t' && byte != '\n' && byte != '\r') {
      EXPECT_FALSE(file.content.contains(byte)) << "byte " << int(byte);
    }
  EXPECT_FALSE(file.content.contains('\x7F'));
  const QStringList texts = ElementTexts(file.content, QStringLiteral("text"));
  // The reader unescapes entities, so "<&>" must come back as written while the control byte reads
  // as "?".
  for (const char* shown : {"A??", "B?", "C??", "?[1m", "T?itle <&>"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << shown << " is not among " << texts.join(u'|').toStdString();
  // The title is also written as the document's title element, with the same replacement.
  EXPECT_EQ(ElementTexts(file.content, QStringLiteral("title")), QStringList{QStringLiteral("T?itle <&>")});
}

// The centres of the circles and of the turned ellipses of an SVG as the
// generator writes them: a circle at its cx, cy; an ellipse at (0, 0) of a
// group whose transform matrix(a, b, c, d, e, f) moves it to (e, f).
struct Centres {
  std::vector<QPointF> circles;
  std::vector<QPointF> ellipses;
};

// groupAt keeps the translation of the last g opened, and each ellipse adds its own cx, cy to it.
// For example, "matrix(1,0,0,1,5,6)" minus its first seven and last character splits into six
// numbers, giving (5, 6). A group without a six-number transform puts groupAt back at the origin.
Centres CentresOf(const QByteArray& svg) {
  Centres centres;
  QXmlStreamReader reader(svg);
  QPointF groupAt;
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes attributes = reader.attributes();
    if (reader.name() == QStringLiteral("g")) {
      const QString matrix = attributes.value(QStringLiteral("transform")).toString();
      const QStringList numbers = matrix.mid(7, matrix.size() - 8).split(u',');
      groupAt = numbers.size() == 6 ? QPointF(numbers[4].toDouble(), numbers[5].toDouble()) : QPointF();
    } else if (reader.name() == QStringLiteral("circle")) {
      // Circles are read at their own cx, cy with no group offset.
      centres.circles.push_back(
          {attributes.value(QStringLiteral("cx")).toDouble(), attributes.value(QStringLiteral("cy")).toDouble()});
    } else if (reader.name() == QStringLiteral("ellipse")) {
      centres.ellipses.push_back(groupAt + QPointF(attributes.value(QStringLiteral("cx")).toDouble(),
                                                   attributes.value(QStringLiteral("cy")).toDouble()));
    }
  }
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  return centres;
}

TEST(FigureEllipses, AreEachCentredOnTheCircleOfItsStimulusAndNamedInTheLegend) {
  CrowdedStudy study(12);
  // The replicates' spread about a mean away from the estimate: the ellipse
  // still stands on the estimate, where the circle is.
  std::vector<analysis::ConfidenceEllipse> ellipses(3);
  // Each stimulus's row gives the last three arguments of EllipseOfCovariance; its mean is shifted
  // by +0.05 and −0.03 from the stimulus score.
  const long double spread[3][3] = {{0.004L, 0.001L, 0.002L}, {0.002L, -0.001L, 0.006L}, {0.01L, 0, 0.003L}};
  for (int i = 0; i < 3; ++i)
    ellipses[std::size_t(i)] = analysis::EllipseOfCovariance(study.workspace->StimulusScores(i + 1, 1) + 0.05L,
                                                             study.workspace->StimulusScores(i + 1, 2) - 0.03L,
                                                             spread[i][0], spread[i][1], spread[i][2]);
  // Both languages must draw the same ellipses; only the legend text differs.
  for (plot::FigureLanguage language : {plot::FigureLanguage::Japanese, plot::FigureLanguage::English}) {
    FigureExport figure = Svg();
    figure.language = language;
    const FigureFile file = FigureFileContent(*study.workspace, study.labels, figure, ellipses);
    const Centres centres = CentresOf(file.content);
    // Three on the map, and the legend's sample about a circle of its own.
    ASSERT_EQ(centres.ellipses.size(), 4u);
    for (const QPointF& ellipse : centres.ellipses) {
      // A large start, so the first distance always wins.
      double nearest = 1e9;
      for (const QPointF& circle : centres.circles)
        nearest = std::min(nearest, std::hypot(ellipse.x() - circle.x(), ellipse.y() - circle.y()));
      // The tolerance is in SVG units; an ellipse drawn at the shifted mean would miss its circle
      // by far more.
      EXPECT_LT(nearest, 0.01) << "an ellipse at " << ellipse.x() << ", " << ellipse.y();
    }
    const QStringList texts = ElementTexts(file.content, QStringLiteral("text"));
    EXPECT_TRUE(texts.contains(language == plot::FigureLanguage::English ? QStringLiteral("95% confidence ellipse")
                                                                          : QStringLiteral("95% 信頼楕円")))
        << texts.join(u'|').toStdString();
  }
  // With no ellipses passed, none is drawn and the legend has no ellipse entry.
  const FigureFile without = FigureFileContent(*study.workspace, study.labels, Svg());
  EXPECT_TRUE(CentresOf(without.content).ellipses.empty());
  EXPECT_FALSE(ElementTexts(without.content, QStringLiteral("text")).contains(QStringLiteral("95% 信頼楕円")));
}

}  // namespace

}  // namespace kit::orvik
