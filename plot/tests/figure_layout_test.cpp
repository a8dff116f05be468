/*
 * Tests LayOutFigure, which turns FigureContent into a FigureLayout on a page. The content holds
 * titles, legends, and stimulus and subject marks that may carry confidence ellipses; the layout
 * holds drawable items in order, marker boxes, label boxes and a frame. The helpers are tested
 * too: NiceStep and TickText for the axes, PlaceLabels for keeping labels off markers, off each
 * other and off ellipse outlines, and RomanNumeral and DimensionTitle for the titles. A
 * fixed-width measure makes every text width predictable, FruitLike gives one fixed study and
 * RandomStudy gives seeded ones. The last tests build content from an analysis workspace through
 * FigureLabelsOf, MakeFigureContent, SubjectMarksFor and FigureRefusal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "plot/figure_content.h"
#include "plot/figure_layout.h"
#include "plot/label_placement.h"
#include "plot/tests/study_workspace.h"
#include "testing/named_cases.h"

namespace kit::plot {

namespace {

// Every character 0.6 em wide, a Japanese one (any byte from 0x80 starting a
// character) a whole em; ascent 0.8 em, descent 0.2 em.
class FixedWidthMeasure final : public FigureTextMeasure {
 public:
  // Width counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped. "第 I" is
  // thus 1 + 0.6 + 0.6 = 2.2 em, and the extent scales width, ascent and descent by size.
  TextExtent Measure(const std::string& text, double size) override {
    double width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if ((byte & 0xC0) == 0x80) continue;  // continuation
      width += byte < 0x80 ? 0.6 : 1.0;
    }
    return {width * size, 0.8 * size, 0.2 * size};
  }
};

// 160 x 120 mm at 10 units a millimetre.
const FigurePage DefaultPage{1600, 1200, 10};

// The sample study's first two dimensions as the figure shows them: eight
// fruits and twelve subjects, 04 and 06 on one spot.
FigureContent FruitLike() {
  FigureContent content;
  content.horizontalTitle = "第 I 次元 (η² = 0.180, 48.3%)";
  content.verticalTitle = "第 II 次元 (η² = 0.105, 28.3%)";
  content.stimulusLegend = "刺激";
  content.subjectLegend = "被験者";
  const double stimuli[8][2] = {{0.59, -0.31}, {-0.56, -0.16}, {0.42, 0.16}, {0.18, -0.35},
                                {-0.21, -0.40}, {-0.29, 0.31}, {-0.53, 0.22}, {0.40, 0.52}};
  const char* names[8] = {"林", "蜜", "葡", "苺", "桃", "梨", "柿", "瓜"};
  for (int i = 0; i < 8; ++i) content.stimuli.push_back({stimuli[i][0], stimuli[i][1], names[i], {}});
  const double subjects[12][2] = {{0.09, -0.42}, {-0.41, -0.34}, {0.32, -0.29}, {-0.49, -0.26},
                                  {0.45, -0.41}, {-0.49, -0.26}, {0.31, -0.40}, {-0.56, -0.23},
                                  {0.36, -0.26}, {-0.53, -0.06}, {0.39, -0.43}, {-0.46, -0.34}};
  // Subject labels run 01 to 12, and subjects 04 and 06 (indices 3 and 5) share the spot (-0.49,
  // -0.26).
  for (int s = 0; s < 12; ++s) {
    // (s + 1) / 10 and (s + 1) % 10 give the tens and units digits, so s = 11 gives "12". The
    // third char ends the string.
    char label[3] = {char('0' + (s + 1) / 10), char('0' + (s + 1) % 10), 0};
    content.subjects.push_back({subjects[s][0], subjects[s][1], label, {}});
  }
  return content;
}

// Keeps the drawing order, so an index into the result follows the order in which LayOutFigure
// emits items of that kind.
template <typename Item>
std::vector<Item> ItemsOf(const FigureLayout& layout) {
  std::vector<Item> found;
  for (const FigureItem& item : layout.items)
    if (const Item* it = std::get_if<Item>(&item)) found.push_back(*it);
  return found;
}

std::string Show(const FigureBox& box) {
  std::ostringstream out;
  out << "[" << box.left << ", " << box.top << " .. " << box.right << ", " << box.bottom << "]";
  return out.str();
}

// No two label boxes overlap, none overlaps a marker, all lie inside the frame.
void ExpectLabelsApart(const FigureLayout& layout) {
  // Every pair of labels is compared, and each label is checked against every marker, its own
  // included.
  const auto& labels = layout.labelBoxes;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_TRUE(layout.frame.Contains(labels[i])) << "label " << i << " " << Show(labels[i]) << " leaves the frame "
                                                  << Show(layout.frame);
    for (std::size_t j = i + 1; j < labels.size(); ++j)
      EXPECT_FALSE(labels[i].Overlaps(labels[j]))
          << "labels " << i << " " << Show(labels[i]) << " and " << j << " " << Show(labels[j]) << " overlap";
    for (std::size_t m = 0; m < layout.markerBoxes.size(); ++m)
      EXPECT_FALSE(labels[i].Overlaps(layout.markerBoxes[m]))
          << "label " << i << " " << Show(labels[i]) << " overlaps marker " << m << " " << Show(layout.markerBoxes[m]);
  }
}

// markers[12] and [13] are stimuli 1 and 2, because the twelve subjects' squares come first. Equal
// ratios across and up, on default, tall and wide pages alike, show that one unitsPerScore serves
// both axes.
TEST(FigureGeometry, OneScoreUnitIsTheSameLengthAcrossAndUp) {
  const FigureContent content = FruitLike();
  for (const FigurePage& page : {DefaultPage, FigurePage{600, 1800, 10}, FigurePage{3000, 400, 10}}) {
    FixedWidthMeasure measure;
    const FigureLayout layout = LayOutFigure(content, page, measure);
    const std::vector<FigureMarker> markers = ItemsOf<FigureMarker>(layout);
    // Stimuli 1 and 2 as drawn: their page distance across and up over their
    // score distance across and up.
    const FigureMarker& a = markers[12];  // the subjects' squares are drawn first
    const FigureMarker& b = markers[13];
    const double across = std::fabs(a.centre.x - b.centre.x) / std::fabs(content.stimuli[0].x - content.stimuli[1].x);
    const double up = std::fabs(a.centre.y - b.centre.y) / std::fabs(content.stimuli[0].y - content.stimuli[1].y);
    EXPECT_NEAR(across, up, 1e-9 * across) << "page " << page.width << " x " << page.height;
    EXPECT_NEAR(across, layout.unitsPerScore, 1e-9 * across);
    // Up on the page is up in the scores: stimulus 1 lies below stimulus 2.
    EXPECT_GT(a.centre.y, b.centre.y);
    for (const FigureBox& box : layout.markerBoxes) EXPECT_TRUE(layout.frame.Contains(box)) << Show(box);
  }
}

TEST(FigureGeometry, TicksAreRoundMultiplesOfOneStepOverTheWholeFrame) {
  FixedWidthMeasure measure;
  const FigureLayout layout = LayOutFigure(FruitLike(), DefaultPage, measure);
  // The frame spans about 1.5 score units across: 0.2 apart is about 18 mm.
  EXPECT_DOUBLE_EQ(layout.tickStep, 0.2);
  EXPECT_EQ(layout.horizontalTickTexts, (std::vector<std::string>{"-0.6", "-0.4", "-0.2", "0.0", "0.2", "0.4", "0.6"}));
  EXPECT_EQ(layout.verticalTickTexts, (std::vector<std::string>{"-0.4", "-0.2", "0.0", "0.2", "0.4"}));
  // The ticks must fill the frame's score range: the first and last lie inside it, and one step
  // further either way would fall outside.
  auto ExpectCovering = [&](const std::vector<double>& ticks, double low, double high) {
    ASSERT_FALSE(ticks.empty());
    EXPECT_LE(low, ticks.front());
    EXPECT_LT(ticks.front() - layout.tickStep, low) << "a tick more fits below";
    EXPECT_GE(high, ticks.back());
    EXPECT_GT(ticks.back() + layout.tickStep, high) << "a tick more fits above";
  };
  const double u = layout.unitsPerScore;
  ExpectCovering(layout.horizontalTicks, (layout.frame.left - layout.origin.x) / u,
                 (layout.frame.right - layout.origin.x) / u);
  // Page y points down, so the vertical range is origin.y minus the edge: frame.bottom gives the
  // low end and frame.top the high end.
  ExpectCovering(layout.verticalTicks, (layout.origin.y - layout.frame.bottom) / u,
                 (layout.origin.y - layout.frame.top) / u);
}

// The horizontal title appears once, unturned, below the frame and centred on it by its measured
// width. The vertical title is turned and left of the frame. The title and both legends are above
// the top, and every text's baseline lies on the page at its left and bottom.
TEST(FigureGeometry, AxisTitlesStandBelowAndTurnedLeftOfTheFrame) {
  FixedWidthMeasure measure;
  FigureContent content = FruitLike();
  content.title = "Fruits";
  const FigureLayout layout = LayOutFigure(content, DefaultPage, measure);
  std::vector<FigureText> below, turned, above;
  for (const FigureText& text : ItemsOf<FigureText>(layout)) {
    if (text.text == content.horizontalTitle) below.push_back(text);
    if (text.text == content.verticalTitle) turned.push_back(text);
    if (text.text == "Fruits" || text.text == "刺激" || text.text == "被験者") above.push_back(text);
  }
  ASSERT_EQ(below.size(), 1u);
  ASSERT_EQ(turned.size(), 1u);
  ASSERT_EQ(above.size(), 3u);
  EXPECT_FALSE(below[0].turned);
  EXPECT_GT(below[0].baseline.y, layout.frame.bottom);
  const double width = measure.Measure(content.horizontalTitle, below[0].size).width;
  EXPECT_NEAR(below[0].baseline.x + width / 2, (layout.frame.left + layout.frame.right) / 2, 1e-9);
  EXPECT_TRUE(turned[0].turned);
  EXPECT_LT(turned[0].baseline.x, layout.frame.left);
  for (const FigureText& text : above) EXPECT_LT(text.baseline.y, layout.frame.top) << text.text;
  // Every text on the page.
  for (const FigureText& text : ItemsOf<FigureText>(layout)) {
    EXPECT_GE(text.baseline.x, 0) << text.text;
    EXPECT_LE(text.baseline.y, DefaultPage.height) << text.text;
  }
}

// Points keep a box for each subject's mark but give it no label: 20 markers and 8 labels. None
// drops the subjects' marks and their legend entry.
TEST(FigureGeometry, SubjectsAsPointsOrNotAtAll) {
  FixedWidthMeasure measure;
  FigureContent content = FruitLike();
  content.subjectMarks = SubjectMarks::Points;
  const FigureLayout points = LayOutFigure(content, DefaultPage, measure);
  EXPECT_EQ(points.markerBoxes.size(), 20u);
  EXPECT_EQ(points.labelBoxes.size(), 8u);
  content.subjectMarks = SubjectMarks::None;
  const FigureLayout none = LayOutFigure(content, DefaultPage, measure);
  EXPECT_EQ(none.markerBoxes.size(), 8u);
  EXPECT_EQ(none.labelBoxes.size(), 8u);
  for (const FigureText& text : ItemsOf<FigureText>(none)) EXPECT_NE(text.text, "被験者");
}

struct StepRow {
  const char* name;
  double wanted;
  double step;
};

class NiceSteps : public test_support::NamedCaseTest<StepRow> {};

TEST_P(NiceSteps, AreOneTwoOrFiveTimesAPowerOfTen) { EXPECT_DOUBLE_EQ(NiceStep(GetParam().wanted), GetParam().step); }

// By difference 0.15 lies midway between 0.1 and 0.2, but by ratio it is nearer 0.2 (1.33 against
// 1.5), and the row expects 0.2. 7.5 likewise expects 10.
INSTANTIATE_TEST_SUITE_P(Steps, NiceSteps,
                         test_support::NamedCases<StepRow>({{"ExactlyTwoTenths", 0.2, 0.2},
                                                            {"NearerOneThanTwo", 0.13, 0.1},
                                                            {"NearerTwoThanOne", 0.15, 0.2},
                                                            {"NearerFiveThanTwo", 0.34, 0.5},
                                                            {"NearerTenThanFive", 7.5, 10},
                                                            {"Large", 180, 200},
                                                            {"Tiny", 0.00031, 0.0002}}),
                         test_support::CaseName);

struct TickRow {
  const char* name;
  long long multiple;
  double step;
  const char* text;
};

class TickTexts : public test_support::NamedCaseTest<TickRow> {};

// The multiple of the step is written with as many decimals as the step has: 5 × 0.05 gives
// "0.25", 0 × 0.2 gives "0.0", and whole steps give none.
TEST_P(TickTexts, HaveTheDecimalsOfTheStep) {
  EXPECT_EQ(TickText(GetParam().multiple, GetParam().step), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Ticks, TickTexts,
                         test_support::NamedCases<TickRow>({{"Zero", 0, 0.2, "0.0"},
                                                            {"NegativeTenths", -3, 0.2, "-0.6"},
                                                            {"Hundredths", 5, 0.05, "0.25"},
                                                            {"NegativeBelowOne", -1, 0.001, "-0.001"},
                                                            {"WholeNumbers", 3, 1, "3"},
                                                            {"Tens", -2, 20, "-40"},
                                                            {"ZeroOfWholeSteps", 0, 5, "0"}}),
                         test_support::CaseName);

// √χ²₂(0.95): the semi-axes of a 95% ellipse over the roots of its
// covariance's eigenvalues.
const double Radius95 = std::sqrt(static_cast<double>(analysis::ChiSquare2Df95));

// The 95% ellipse of a covariance, as the bootstrap hands it to the figure.
analysis::ConfidenceEllipse Ellipse(double varianceX, double covariance, double varianceY) {
  return analysis::EllipseOfCovariance(0, 0, varianceX, covariance, varianceY);
}

struct EllipseRow {
  const char* name;
  double varianceX, covariance, varianceY;
  double rootMajor;  // in scores, the roots of the covariance's eigenvalues
  double rootMinor;
  double angle;  // degrees
};

class EllipsesOnThePage : public test_support::NamedCaseTest<EllipseRow> {};

// Adds one ellipse to the fourth stimulus and expects it about that stimulus's mapped point. Its
// semi-axes must be Radius95 × the root eigenvalue × unitsPerScore. Any legend sample sits above
// frame.top, so a centre below the top belongs to the map.
TEST_P(EllipsesOnThePage, HaveTheAxesAndAngleOfTheirCovarianceAboutTheirMark) {
  const EllipseRow& row = GetParam();
  FixedWidthMeasure measure;
  FigureContent content = FruitLike();
  content.stimuli[3].ellipses.push_back(Ellipse(row.varianceX, row.covariance, row.varianceY));
  const FigureLayout layout = LayOutFigure(content, DefaultPage, measure);
  // The one on the map; the legend's sample stands above the frame.
  std::vector<FigureEllipse> ellipses;
  for (const FigureEllipse& e : ItemsOf<FigureEllipse>(layout))
    if (e.centre.y > layout.frame.top) ellipses.push_back(e);
  ASSERT_EQ(ellipses.size(), 1u);
  const FigureEllipse& drawn = ellipses[0];
  const FigurePoint centre = layout.Map(content.stimuli[3].x, content.stimuli[3].y);
  EXPECT_NEAR(drawn.centre.x, centre.x, 1e-9);
  EXPECT_NEAR(drawn.centre.y, centre.y, 1e-9);
  EXPECT_NEAR(drawn.semiAxisA, Radius95 * row.rootMajor * layout.unitsPerScore, 1e-9);
  EXPECT_NEAR(drawn.semiAxisB, Radius95 * row.rootMinor * layout.unitsPerScore, 1e-9);
  EXPECT_NEAR(drawn.angle, row.angle, 1e-9);
  EXPECT_EQ(drawn.color, FigureStimulusColor);
  EXPECT_LT(drawn.width, 0.2 * DefaultPage.unitsPerMm);
}

// [[0.02, 0.01], [0.01, 0.02]] has eigenvalues 0.03 and 0.01, with its major axis at 45°. A
// negative covariance turns that axis to -45°. Variances equal to the covariance leave an
// eigenvalue of 0, a flat ellipse.
INSTANTIATE_TEST_SUITE_P(
    Covariances, EllipsesOnThePage,
    test_support::NamedCases<EllipseRow>({
        {"WideAlongTheFirstDimension", 0.04, 0, 0.01, 0.2, 0.1, 0},
        {"TallAlongTheSecond", 0.0025, 0, 0.01, 0.1, 0.05, 90},
        {"RisingDiagonal", 0.02, 0.01, 0.02, std::sqrt(0.03), 0.1, 45},
        {"FallingDiagonal", 0.02, -0.01, 0.02, std::sqrt(0.03), 0.1, -45},
        {"Degenerate", 0.01, 0.01, 0.01, std::sqrt(0.02), 0, 45},
    }),
    test_support::CaseName);

// All ellipses on the map must come before the first marker there, so the markers are drawn on top
// of them.
TEST(FigureEllipses, AreDrawnBehindTheMarkersAndWidenTheScale) {
  FixedWidthMeasure measure;
  FigureContent content = FruitLike();
  const FigureLayout without = LayOutFigure(content, DefaultPage, measure);
  EXPECT_TRUE(ItemsOf<FigureEllipse>(without).empty());
  // A wide region around 林, the rightmost stimulus, reaching 1.0 across.
  const double across = 0.41 / Radius95;  // the root of the variance across
  content.stimuli[0].ellipses.push_back(Ellipse(across * across, 0, 0.0025));
  content.stimuli[1].ellipses.push_back(Ellipse(0.01, 0, 0.01));
  const FigureLayout with = LayOutFigure(content, DefaultPage, measure);
  // On the map, that is below the legend.
  auto onTheMap = [&](FigurePoint p) { return p.y > with.frame.top; };
  std::size_t lastEllipse = 0, firstMarker = with.items.size(), ellipses = 0;
  for (std::size_t i = 0; i < with.items.size(); ++i) {
    if (const auto* e = std::get_if<FigureEllipse>(&with.items[i]); e && onTheMap(e->centre)) {
      lastEllipse = i;
      ++ellipses;
    }
    if (const auto* m = std::get_if<FigureMarker>(&with.items[i]); m && onTheMap(m->centre))
      firstMarker = std::min(firstMarker, i);
  }
  // Counting two ellipses keeps the order check below from passing when none were found, since
  // lastEllipse starts at 0.
  EXPECT_EQ(ellipses, 2u);
  EXPECT_LT(lastEllipse, firstMarker);
  EXPECT_LT(with.unitsPerScore, without.unitsPerScore);
  const FigurePoint rightEnd = with.Map(0.59 + 0.41, -0.31);
  EXPECT_LT(rightEnd.x, with.frame.right);
}

// Legend texts are those with baselines above frame.top. The ellipse entry appears only once a
// stimulus carries an ellipse. It sits at the right end, so it is listed first, because entries
// are emitted right to left. Every entry's text ends within frame.right.
TEST(FigureEllipses, HaveAnEntryInTheLegendWhereAStimulusHasOne) {
  FixedWidthMeasure measure;
  FigureContent content = FruitLike();
  content.ellipseLegend = "95% 信頼楕円";
  auto legendTexts = [](const FigureLayout& layout) {
    std::vector<std::string> texts;
    for (const FigureText& text : ItemsOf<FigureText>(layout))
      if (text.baseline.y < layout.frame.top) texts.push_back(text.text);
    return texts;
  };
  auto legendEllipses = [](const FigureLayout& layout) {
    std::size_t count = 0;
    for (const FigureEllipse& e : ItemsOf<FigureEllipse>(layout)) count += e.centre.y < layout.frame.top;
    return count;
  };
  const FigureLayout without = LayOutFigure(content, DefaultPage, measure);
  EXPECT_EQ(legendTexts(without), (std::vector<std::string>{"被験者", "刺激"}));
  EXPECT_EQ(legendEllipses(without), 0u);
  content.stimuli[2].ellipses.push_back(Ellipse(0.01, 0, 0.01));
  const FigureLayout with = LayOutFigure(content, DefaultPage, measure);
  // Right to left: the ellipse's entry at the right end.
  EXPECT_EQ(legendTexts(with), (std::vector<std::string>{"95% 信頼楕円", "被験者", "刺激"}));
  EXPECT_EQ(legendEllipses(with), 1u);
  for (const FigureText& text : ItemsOf<FigureText>(with))
    if (text.baseline.y < with.frame.top) {
      EXPECT_LE(text.baseline.x + measure.Measure(text.text, text.size).width, with.frame.right + 1e-9);
    }
}

// Whether the box meets the outline: a corner on each side of it, or a
// point of the outline inside the box.
bool MeetsOutline(const FigureBox& box, const std::vector<FigurePoint>& outline, const FigureEllipse& e) {
  // Rotates the point by the ellipse's angle into the ellipse's own axes, then tests (a/A)² +
  // (b/B)² < 1.
  auto inside = [&](double x, double y) {
    const double phi = e.angle * M_PI / 180;
    const double dx = x - e.centre.x, dy = y - e.centre.y;
    const double a = dx * std::cos(phi) - dy * std::sin(phi);
    const double b = dx * std::sin(phi) + dy * std::cos(phi);
    return (a * a) / (e.semiAxisA * e.semiAxisA) + (b * b) / (e.semiAxisB * e.semiAxisB) < 1;
  };
  const int corners = inside(box.left, box.top) + inside(box.right, box.top) + inside(box.left, box.bottom) +
                      inside(box.right, box.bottom);
  // Some corners inside and some outside means the outline crosses the box.
  if (corners > 0 && corners < 4) return true;
  // Four corners all inside or all outside can still hide an outline passing through the box, as
  // with a thin ellipse across it, so any outline point inside the box also counts.
  for (const FigurePoint& p : outline)
    if (p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom) return true;
  return false;
}

struct EllipseLabelRow {
  const char* name;
  double semiA;  // page units
  double semiB;
  double angle;
};

class LabelsOffTheirEllipse : public test_support::NamedCaseTest<EllipseLabelRow> {};

// The box, grown by the gap of 2, must not meet the outline. Where the plain placement, made with
// no outline, already clears the outline, the outline must leave the label where it was.
TEST_P(LabelsOffTheirEllipse, WhereThereIsRoom) {
  // A label 40 x 12 beside a marker of half-size 5 at (200, 200).
  const EllipseLabelRow& row = GetParam();
  const FigureBox area{0, 0, 400, 400};
  const FigureEllipse ellipse{{200, 200}, row.semiA, row.semiB, row.angle, 1, FigureBlack};
  std::vector<FigurePoint> outline = EllipseOutline(ellipse, 360);
  // The first point is repeated at the end to close the outline.
  outline.push_back(outline.front());
  const std::vector<FigureBox> markers = {{195, 195, 205, 205}};
  const std::vector<LabelPlacement> placed =
      PlaceLabels({LabelRequest{{200, 200}, 5, 40, 12, outline}}, markers, area, 2, 6);
  ASSERT_TRUE(placed[0].placed);
  EXPECT_FALSE(MeetsOutline(placed[0].box.Grown(2), outline, ellipse)) << Show(placed[0].box);
  // Without the outline, the first place right of the marker.
  const std::vector<LabelPlacement> plain = PlaceLabels({LabelRequest{{200, 200}, 5, 40, 12, {}}}, markers, area, 2, 6);
  if (!MeetsOutline(plain[0].box.Grown(2), outline, ellipse)) {
    EXPECT_EQ(placed[0].box.left, plain[0].box.left);
    EXPECT_EQ(placed[0].box.top, plain[0].box.top);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ellipses, LabelsOffTheirEllipse,
    test_support::NamedCases<EllipseLabelRow>({
        {"WideEnoughToHoldTheLabel", 120, 60, 0},
        {"NarrowerThanTheLabel", 20, 15, 0},
        {"TallAndThin", 10, 80, 0},
        {"TurnedAcrossTheRightSide", 70, 12, 30},
        {"JustCrossingTheFirstPlace", 30, 30, 0},
        {"AHairline", 60, 0.5, 80},
    }),
    test_support::CaseName);

// Even with no room clear of the outline, the label is still placed, across the outline.
TEST(LabelPlacement, ALabelWithNoRoomOffItsOutlineIsPlacedAcrossIt) {
  // The area is the outline's own box: nowhere inside is free of it.
  const FigureEllipse ellipse{{200, 200}, 30, 10, 0, 1, FigureBlack};
  std::vector<FigurePoint> outline = EllipseOutline(ellipse, 360);
  outline.push_back(outline.front());
  const std::vector<LabelPlacement> placed =
      PlaceLabels({LabelRequest{{200, 200}, 5, 20, 10, outline}}, {}, FigureBox{165, 185, 235, 215}, 1, 4);
  EXPECT_TRUE(placed[0].placed);
}

TEST(FigureEllipses, KeepTheLabelsOfTheSampleStudyOffTheirOwnOutline) {
  FixedWidthMeasure measure;
  FigureContent content = FruitLike();
  const double spread[8][3] = {{0.004, 0.001, 0.006}, {0.003, -0.001, 0.009}, {0.005, 0.002, 0.005},
                               {0.012, 0.004, 0.007}, {0.018, 0.002, 0.007}, {0.007, -0.004, 0.010},
                               {0.006, 0.001, 0.005}, {0.014, 0.002, 0.005}};
  for (int i = 0; i < 8; ++i) {
    FigureMark& mark = content.stimuli[std::size_t(i)];
    mark.ellipses.push_back(Ellipse(spread[i][0], spread[i][1], spread[i][2]));
  }
  const FigureLayout layout = LayOutFigure(content, DefaultPage, measure);
  ExpectLabelsApart(layout);
  // The figure's label gap in page units. The first eight labelBoxes are taken as the stimuli's,
  // in order, and each one grown by the gap must clear its own stimulus's 95% outline as the
  // layout places it.
  const double gap = figure_style::LabelGapMm * DefaultPage.unitsPerMm;
  for (std::size_t i = 0; i < 8; ++i) {
    const FigureEllipse drawn = EllipseOnPage(content.stimuli[i], content.stimuli[i].ellipses[0], layout);
    std::vector<FigurePoint> outline = EllipseOutline(drawn, 360);
    EXPECT_FALSE(MeetsOutline(layout.labelBoxes[i].Grown(gap), outline, drawn))
        << content.stimuli[i].label << " " << Show(layout.labelBoxes[i]);
  }
}

// Random studies of up to 20 stimuli and 50 subjects, with fixed seeds:
// scores spread as dual scaling's are, some subjects on one spot.
FigureContent RandomStudy(std::uint32_t seed, int stimuli, int subjects) {
  // Scores come from a normal distribution with spread 0.4, drawn x then y for each mark. Labels
  // are 刺激1 onward for stimuli and S01..S09, then S10 onward, for subjects.
  std::mt19937 random(seed);
  std::normal_distribution<double> score(0, 0.4);
  FigureContent content = FruitLike();
  content.stimuli.clear();
  content.subjects.clear();
  for (int i = 1; i <= stimuli; ++i)
    content.stimuli.push_back({score(random), score(random), "刺激" + std::to_string(i), {}});
  for (int s = 1; s <= subjects; ++s) {
    FigureMark mark{score(random), score(random), (s < 10 ? "S0" : "S") + std::to_string(s), {}};
    // Every seventh subject takes the previous subject's spot, so each study has coincident marks.
    if (s % 7 == 0) {  // on the spot of the subject before
      mark.x = content.subjects.back().x;
      mark.y = content.subjects.back().y;
    }
    content.subjects.push_back(mark);
  }
  return content;
}

struct StudyRow {
  const char* name;
  std::uint32_t seed;
  int stimuli;
  int subjects;
  FigurePage page;
};

class LabelPlacementProperty : public test_support::NamedCaseTest<StudyRow> {};

TEST_P(LabelPlacementProperty, NoLabelOverlapsALabelOrAMarkerOrLeavesTheFrame) {
  const StudyRow& row = GetParam();
  FixedWidthMeasure measure;
  const FigureLayout layout = LayOutFigure(RandomStudy(row.seed, row.stimuli, row.subjects), row.page, measure);
  ExpectLabelsApart(layout);
  // Every label is either placed or listed as unplaced, so none is lost. Only at the default page
  // width must all of them fit.
  EXPECT_EQ(layout.labelBoxes.size() + layout.unplaced.size(), std::size_t(row.stimuli + row.subjects));
  // At the default size every label of these studies finds room.
  if (row.page.width == DefaultPage.width) {
    EXPECT_TRUE(layout.unplaced.empty()) << layout.unplaced.size();
  }
}

INSTANTIATE_TEST_SUITE_P(
    RandomStudies, LabelPlacementProperty,
    test_support::NamedCases<StudyRow>({
        {"TwoByOne", 1, 2, 1, DefaultPage},
        {"EightByTwelve", 2, 8, 12, DefaultPage},
        {"TwentyByTwenty", 3, 20, 20, DefaultPage},
        {"TwentyByFifty", 4, 20, 50, DefaultPage},
        {"TwentyByFiftyAgain", 5, 20, 50, DefaultPage},
        {"TwentyByFiftyThird", 6, 20, 50, DefaultPage},
        {"TwentyByFiftyOnAColumnWidePage", 7, 20, 50, FigurePage{840, 700, 10}},
        {"TwentyByFiftyOnA60mmSquare", 8, 20, 50, FigurePage{600, 600, 10}},
        {"TwentyByFiftyOnTheSmallestPage", 9, 20, 50, FigurePage{200, 200, 10}},
        // More labels than find room: the index of placed boxes must answer
        // as a look at every box would, among crowds and empty cells alike.
        {"TwentyByFiveHundredCrowded", 10, 20, 500, FigurePage{840, 700, 10}},
        {"TwentyByTwoThousandOnAWiderPage", 11, 20, 2000, FigurePage{1700, 1200, 10}},
        {"TwentyByThreeThousandAtPrintResolution", 12, 20, 3000, FigurePage{1890, 1417, 11.811}},
    }),
    test_support::CaseName);

TEST(LabelPlacement, MarkersBeyondTheAreaStillKeepLabelsOff) {
  // Markers that stick out of the area, or lie wholly outside it, are
  // obstacles like the others for the labels along the area's edges.
  const FigureBox area{0, 0, 300, 200};
  const std::vector<FigureBox> markers = {{290, 90, 310, 110}, {-50, -50, 40, 30}, {-10, 150, 5, 250},
                                          {1000, 1000, 1010, 1010}};
  std::vector<LabelRequest> requests;
  // The positions (5 + 37k mod 290, 5 + 53k mod 190) spread sixty labels over the area; for
  // example, k = 1 gives (42, 58).
  for (int k = 0; k < 60; ++k) requests.push_back({{double(5 + (k * 37) % 290), double(5 + (k * 53) % 190)}, 3, 30, 10, {}});
  const std::vector<LabelPlacement> placed = PlaceLabels(requests, markers, area, 1, 5);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    // Each placed box must lie inside the area, off every marker (including those partly or wholly
    // outside), and off every label placed before it.
    if (!placed[i].placed) continue;
    EXPECT_TRUE(area.Contains(placed[i].box)) << i << " " << Show(placed[i].box);
    for (const FigureBox& marker : markers)
      EXPECT_FALSE(placed[i].box.Overlaps(marker)) << i << " " << Show(placed[i].box) << " on " << Show(marker);
    for (std::size_t j = 0; j < i; ++j)
      if (placed[j].placed) {
        EXPECT_FALSE(placed[i].box.Overlaps(placed[j].box)) << i << " and " << j;
      }
  }
}

// Subjects 04 and 06 share a spot; both still get labels, and all 20 fit apart.
TEST(LabelPlacement, CoincidentSubjectsGetTwoLabelsApart) {
  FixedWidthMeasure measure;
  const FigureContent content = FruitLike();
  ASSERT_EQ(content.subjects[3].x, content.subjects[5].x);
  ASSERT_EQ(content.subjects[3].y, content.subjects[5].y);
  const FigureLayout layout = LayOutFigure(content, DefaultPage, measure);
  EXPECT_TRUE(layout.unplaced.empty());
  EXPECT_EQ(layout.labelBoxes.size(), 20u);
  ExpectLabelsApart(layout);
}

// The same content laid out twice must give the same boxes, index by index.
TEST(LabelPlacement, IsTheSameForTheSameStudy) {
  FixedWidthMeasure measure;
  const FigureContent content = RandomStudy(4, 20, 50);
  const FigureLayout first = LayOutFigure(content, DefaultPage, measure);
  const FigureLayout second = LayOutFigure(content, DefaultPage, measure);
  ASSERT_EQ(first.labelBoxes.size(), second.labelBoxes.size());
  for (std::size_t i = 0; i < first.labelBoxes.size(); ++i) {
    EXPECT_EQ(first.labelBoxes[i].left, second.labelBoxes[i].left) << i;
    EXPECT_EQ(first.labelBoxes[i].top, second.labelBoxes[i].top) << i;
  }
}

// A 20 x 10 label for the point (100, 500) gets left = 100 + 5 + 2 = 107 and top = 500 - 5 = 495,
// centred on the point. The second point's right side is blocked by the marker starting at 406, so
// its label ends at 400 - 5 - 2 = 393.
TEST(LabelPlacement, PrefersTheRightOfAPointAndMovesOnlyAsFarAsNeeded) {
  const FigureBox area{0, 0, 1000, 1000};
  // A label goes right of its point, touching its marker but for the gap;
  // where a marker stands right of the point, it goes left, as near.
  const std::vector<LabelRequest> requests = {{{100, 500}, 5, 20, 10, {}}, {{400, 500}, 5, 20, 10, {}}};
  const std::vector<FigureBox> markers = {{95, 495, 105, 505}, {395, 495, 405, 505}, {406, 490, 440, 510}};
  const std::vector<LabelPlacement> placed = PlaceLabels(requests, markers, area, 2, 5);
  ASSERT_TRUE(placed[0].placed && placed[1].placed);
  EXPECT_DOUBLE_EQ(placed[0].box.left, 107);  // marker half-size 5 + gap 2
  EXPECT_DOUBLE_EQ(placed[0].box.top, 495);
  EXPECT_FALSE(placed[0].leader);
  EXPECT_DOUBLE_EQ(placed[1].box.right, 393);  // left of its point
  EXPECT_FALSE(placed[1].leader);
}

// With twelve labels on one spot, the first sits beside the marker with no leader. Later ones get
// leaders that start 5 from the point, the marker's half-size, and end within the box's width.
TEST(LabelPlacement, ALabelFarFromItsPointGetsALeaderAndOneWithNoRoomIsLeftOut) {
  // Twelve labels on one spot: the later ones go out in rings, with leaders.
  const FigureBox area{0, 0, 400, 400};
  std::vector<LabelRequest> requests(12, LabelRequest{{200, 200}, 5, 40, 12, {}});
  std::vector<FigureBox> markers = {{195, 195, 205, 205}};
  std::vector<LabelPlacement> placed = PlaceLabels(requests, markers, area, 2, 6);
  int leaders = 0;
  for (const LabelPlacement& p : placed) {
    EXPECT_TRUE(p.placed);
    if (p.leader) {
      ++leaders;
      // From the marker's edge to the box's nearest point.
      EXPECT_NEAR(std::hypot(p.leaderFrom.x - 200, p.leaderFrom.y - 200), 5, 1e-9);
      EXPECT_GE(p.leaderTo.x, p.box.left);
      EXPECT_LE(p.leaderTo.x, p.box.right);
    }
  }
  EXPECT_FALSE(placed[0].leader);
  EXPECT_GT(leaders, 0);
  // On an area with room for two, the third is left out.
  const FigureBox small{150, 185, 250, 215};
  placed = PlaceLabels(std::vector<LabelRequest>(3, LabelRequest{{200, 200}, 5, 40, 12, {}}), markers, small, 2, 6);
  EXPECT_TRUE(placed[0].placed);
  EXPECT_TRUE(placed[1].placed);
  EXPECT_FALSE(placed[2].placed);
}

struct RomanRow {
  const char* name;
  int number;
  const char* roman;
};

class RomanNumerals : public test_support::NamedCaseTest<RomanRow> {};

TEST_P(RomanNumerals, NameTheDimension) { EXPECT_EQ(RomanNumeral(GetParam().number), GetParam().roman); }

// Subtractive pairs: 4 is IV, 9 is IX, and 1994 is M CM XC IV.
INSTANTIATE_TEST_SUITE_P(Numbers, RomanNumerals,
                         test_support::NamedCases<RomanRow>({{"One", 1, "I"},
                                                             {"Two", 2, "II"},
                                                             {"Four", 4, "IV"},
                                                             {"Nine", 9, "IX"},
                                                             {"Fourteen", 14, "XIV"},
                                                             {"Nineteen", 19, "XIX"},
                                                             {"NineteenNinetyFour", 1994, "MCMXCIV"}}),
                         test_support::CaseName);

struct TitleRow {
  const char* name;
  int dimension;
  long double eta2;
  long double percent;
  FigureLanguage language;
  const char* title;
};

class DimensionTitles : public test_support::NamedCaseTest<TitleRow> {};

// η² is given to three decimals and the share to one, so the row expects 0.0015 and 99.96 to round
// up to 0.002 and 100.0.
TEST_P(DimensionTitles, GiveEtaSquaredAndTheShare) {
  const TitleRow& row = GetParam();
  EXPECT_EQ(DimensionTitle(row.dimension, row.eta2, row.percent, row.language), row.title);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, DimensionTitles,
    test_support::NamedCases<TitleRow>({
        {"Japanese", 1, 0.4124L, 41.24L, FigureLanguage::Japanese, "第 I 次元 (η² = 0.412, 41.2%)"},
        {"English", 1, 0.4124L, 41.24L, FigureLanguage::English, "Dimension I (η² = 0.412, 41.2%)"},
        {"RoundedUp", 12, 0.0015L, 99.96L, FigureLanguage::English, "Dimension XII (η² = 0.002, 100.0%)"},
    }),
    test_support::CaseName);

// The content from a workspace: three kept dimensions of eigenvalues 0.5,
// 0.3 and 0.2, so shares of 50, 30 and 20 percent.
class FigureContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace = plot_test::StudyWorkspace("02");
    workspace->Eigenvalues(1) = 0.5L;
    workspace->Eigenvalues(2) = 0.3L;
    workspace->Eigenvalues(3) = 0.2L;
  }
  std::unique_ptr<analysis::AnalysisWorkspace> workspace;
  analysis::StudyLabels whole;  // none: the workspace's labels
};

// An empty label in the whole labels, like the second stimulus's, falls back to the workspace's
// label. So does a subject beyond the end of the given list.
TEST_F(FigureContentTest, ShowsTheWholeLabelsWhereTheStudyHasThemAndTheWorkspacesElsewhere) {
  const FigureLabels labels = FigureLabelsOf(*workspace, {{"Apple", "", "Kiwi"}, {"p001"}});
  EXPECT_EQ(labels.stimuli, (std::vector<std::string>{"Apple", "梨", "Kiwi"}));
  EXPECT_EQ(labels.subjects.size(), 2u);
  EXPECT_EQ(labels.subjects[0], "p001");
  EXPECT_EQ(labels.subjects[1], FigureLabelsOf(*workspace, {}).subjects[1]);
}

// dimension1 goes across and dimension2 up. The titles, and each mark's x and y, follow that, and
// η² is the dimension's eigenvalue: 0.2 gives "η² = 0.200, 20.0%".
TEST_F(FigureContentTest, TakesTheScoresOfTheTwoDimensionsTheLabelsAndTheTitles) {
  FigureRequest request;
  request.dimension1 = 3;
  request.dimension2 = 1;
  const FigureContent content = MakeFigureContent(*workspace, FigureLabelsOf(*workspace, whole), request);
  EXPECT_EQ(content.horizontalTitle, "第 III 次元 (η² = 0.200, 20.0%)");
  EXPECT_EQ(content.verticalTitle, "第 I 次元 (η² = 0.500, 50.0%)");
  EXPECT_EQ(content.stimulusLegend, "刺激");
  EXPECT_EQ(content.subjectLegend, "被験者");
  EXPECT_EQ(content.ellipseLegend, "95% 信頼楕円");
  ASSERT_EQ(content.stimuli.size(), 3u);
  ASSERT_EQ(content.subjects.size(), 2u);
  EXPECT_EQ(content.stimuli[1].label, "梨");
  EXPECT_EQ(content.stimuli[1].x, 2);
  EXPECT_EQ(content.stimuli[1].y, -1);
  EXPECT_EQ(content.subjects[1].label, "02");
  EXPECT_EQ(content.subjects[1].x, 0);
  EXPECT_EQ(content.subjects[1].y, -6);
  request.language = FigureLanguage::English;
  const FigureContent english = MakeFigureContent(*workspace, FigureLabelsOf(*workspace, whole), request);
  EXPECT_EQ(english.horizontalTitle, "Dimension III (η² = 0.200, 20.0%)");
  EXPECT_EQ(english.stimulusLegend, "Stimuli");
  EXPECT_EQ(english.subjectLegend, "Subjects");
  EXPECT_EQ(english.ellipseLegend, "95% confidence ellipse");
}

TEST_F(FigureContentTest, RefusesADimensionNotKeptAndNamesThoseThatAre) {
  struct Case {
    int kept;
    int dimension1;
    int dimension2;
    const char* detail;
  };
  // The detail names the first requested dimension outside 1..kept and states the kept range, with
  // separate wordings for many, one and no kept dimensions.
  for (const Case& c : {Case{3, 1, 4, "dimension 4 was asked for; the study keeps dimensions 1 to 3"},
                        Case{1, 1, 2, "dimension 2 was asked for; the study keeps only dimension 1"},
                        Case{0, 1, 2, "dimension 1 was asked for; the study keeps no dimension"}}) {
    workspace->SolutionCount = c.kept;
    FigureRequest request;
    request.dimension1 = c.dimension1;
    request.dimension2 = c.dimension2;
    const std::optional<FigureError> refusal = FigureRefusal(*workspace, request);
    ASSERT_TRUE(refusal.has_value()) << c.detail;
    EXPECT_EQ(refusal->Text(), "図に描く次元がありません.");
    EXPECT_EQ(refusal->Detail(), c.detail);
    // MakeFigureContent throws FigureError for the same requests that FigureRefusal reports.
    EXPECT_THROW(MakeFigureContent(*workspace, FigureLabelsOf(*workspace, whole), request), FigureError);
  }
}

struct SubjectMarksRow {
  const char* name;
  std::optional<SubjectMarks> asked;
  int subjects;
  SubjectMarks shown;
};

class SubjectMarksByCount : public test_support::NamedCaseTest<SubjectMarksRow> {};

// With no choice asked, subjects are labelled up to MostLabelledSubjects inclusive and drawn as
// points above that. An explicit choice is kept whatever the count.
TEST_P(SubjectMarksByCount, LabelUpToTheReadableNumberUnlessAsked) {
  const SubjectMarksRow& row = GetParam();
  FigureRequest request;
  request.subjectMarks = row.asked;
  EXPECT_EQ(SubjectMarksFor(request, row.subjects), row.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, SubjectMarksByCount,
    test_support::NamedCases<SubjectMarksRow>({
        {"NoneAskedOneSubject", std::nullopt, 1, SubjectMarks::Labels},
        {"NoneAskedAtTheLimit", std::nullopt, MostLabelledSubjects, SubjectMarks::Labels},
        {"NoneAskedOneAboveTheLimit", std::nullopt, MostLabelledSubjects + 1, SubjectMarks::Points},
        {"NoneAskedAHundredThousand", std::nullopt, 100000, SubjectMarks::Points},
        {"LabelsAskedAHundredThousand", SubjectMarks::Labels, 100000, SubjectMarks::Labels},
        {"PointsAskedFew", SubjectMarks::Points, 3, SubjectMarks::Points},
        {"NoneOfThemAskedMany", SubjectMarks::None, 5000, SubjectMarks::None},
    }),
    test_support::CaseName);

TEST_F(FigureContentTest, ShowsManySubjectsAsPointsUnlessLabelsAreAsked) {
  // The workspace is sized for one subject over the limit before its count is raised to match.
  workspace->SizeForSubjects(MostLabelledSubjects + 1, workspace->StimulusCount);
  workspace->SubjectCount = MostLabelledSubjects + 1;
  FigureRequest request;
  EXPECT_EQ(MakeFigureContent(*workspace, FigureLabelsOf(*workspace, whole), request).subjectMarks,
            SubjectMarks::Points);
  request.subjectMarks = SubjectMarks::Labels;
  EXPECT_EQ(MakeFigureContent(*workspace, FigureLabelsOf(*workspace, whole), request).subjectMarks,
            SubjectMarks::Labels);
}

// Subject 2's NaN on dimension 1 is refused while subjects are shown, with detail "subject 2". It
// is ignored once subjects are not drawn. Stimulus 3's infinite dimension 2 score is still
// refused, since stimuli remain on the figure.
TEST_F(FigureContentTest, RefusesAScoreThatIsNotFiniteOnlyWhereItIsShown) {
  workspace->SubjectScores(2, 1) = std::numeric_limits<long double>::quiet_NaN();
  FigureRequest request;
  EXPECT_EQ(FigureRefusal(*workspace, request)->Detail(), "subject 2");
  request.subjectMarks = SubjectMarks::None;
  EXPECT_FALSE(FigureRefusal(*workspace, request).has_value());
  workspace->StimulusScores(3, 2) = std::numeric_limits<long double>::infinity();
  EXPECT_EQ(FigureRefusal(*workspace, request)->Detail(), "stimulus 3");
}

}  // namespace

}  // namespace kit::plot
