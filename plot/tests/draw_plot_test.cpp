/*
 * Checks DrawPlot against a RecordingSurface, which logs every pen, brush, font and drawing call
 * as a line of text and keeps the pixels it is given in a map. Each test compares that log or
 * those pixels with values worked out by hand from the window's geometry. The fixture builds the
 * study workspace, clamps both axis numbers against the kept dimension count and computes the
 * scale. Draw then makes the geometry before each drawing, as the window does. The refusal cases
 * change the state or workspace after setup and expect PlotError with nothing logged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "plot/draw_plot.h"
#include "plot/tests/recording_surface.h"
#include "plot/tests/study_workspace.h"
#include "testing/named_cases.h"

namespace kit::plot {

namespace {

using plot_test::Label;
using plot_test::StudyWorkspace;


// The window of 1000 x 700: cx 500, cy 350, R 280, U 14; the recording face
// gives "X" a width of 9 at height 19, so dx = 9 and dy = 10.
class DrawPlotTest : public ::testing::Test {
 protected:
  // State is derived in this order: DimLimit first, because both axis numbers are clamped against
  // it, and the scale last, from the workspace's scores.
  void SetUp() override {
    workspace = StudyWorkspace();
    state.DimLimit = workspace->SolutionCount;
    state.Dim1 = ClampAxisNumber(1, state.DimLimit);
    state.Dim2 = ClampAxisNumber(2, state.DimLimit);
    state.Scale = ComputePlotScale(*workspace);
  }

  // One drawing as the window makes it, the flush step noted in the log.
  void Draw(int axisPenWidth = 1) {
    // The geometry is remade on every call, so a second drawing measures its text again. The flush
    // callback only logs "flush", so a test can see where in the sequence it runs.
    geometry = MakePlotGeometry(surface, 1000, 700, RadiusBasis::HalfHeight);
    DrawPlot(surface, geometry, state, *workspace, axisPenWidth, [this] { surface.Note("flush"); });
  }

  // Tests may change counts or scores after SetUp; where the scale depends on them, they must
  // recompute state.Scale themselves.
  std::unique_ptr<analysis::AnalysisWorkspace> workspace;
  PlotState state;
  RecordingSurface surface;
  PlotGeometry geometry;
};

// With S = 2 mapped to R = 280, one score is 140 pixels. 林 at (1, 0.5) has its centre at (640,
// 280) and its circle of half-size U = 14 spans 626..654. Its label starts dx = 9 and dy = 10
// up-left of the centre, at (631, 270). Subjects get squares of half-side 11. Nothing is clipped:
// the second subject's square, centred at x = -340, lies left of the window and is logged all the
// same, with its empty label.
TEST_F(DrawPlotTest, DrawsStimuliSubjectsCaptionsThenAxesInThatOrder) {
  Draw();
  const std::vector<std::string> expected = {
      "font height 19",
      "font name ＭＳ ゴシック",
      // Stimuli in the colours the surface started with.
      "pen width 2",
      "brush clear",
      "Ellipse(626, 266, 654, 294) pen start pen/2 clear",
      "TextOut(631, 270, \"林\") in start text 19 ＭＳ ゴシック",
      "pen width 2",
      "brush clear",
      "Ellipse(346, 476, 374, 504) pen start pen/2 clear",
      "TextOut(351, 480, \"梨\") in start text 19 ＭＳ ゴシック",
      "pen width 2",
      "brush clear",
      "Ellipse(486, 336, 514, 364) pen start pen/2 clear",
      "TextOut(491, 340, \"桃\") in start text 19 ＭＳ ゴシック",
      "pen color blue",
      "font color blue",
      "pen width 1",
      "brush clear",
      "Rectangle(699, 479, 721, 501) pen blue/1 clear",
      "TextOut(701, 480, \"01\") in blue 19 ＭＳ ゴシック",
      "pen width 1",
      "brush clear",
      "Rectangle(-351, 304, -329, 326) pen blue/1 clear",
      "TextOut(-349, 305, \"\") in blue 19 ＭＳ ゴシック",
      "pen color black",
      "font color black",
      "font height 28",
      // Centred on the width of "第 XX 次元" (140), below the lower end 630.
      "TextOut(430, 658, \"第 2 次元\") in black 28 ＭＳ ゴシック",
      "flush",
      // w = width of "第 XXX 次元" = 154, h = 28.
      "CreateBitmap(157, 31)",
      "  bitmap: pen color white",
      "  bitmap: brush solid",
      "  bitmap: brush color white",
      "  bitmap: Rectangle(0, 0, 157, 31) pen white/1 filled white",
      "  bitmap: pen color black",
      "  bitmap: brush clear",
      "  bitmap: font height 28",
      "  bitmap: font name ＭＳ ゴシック",
      "  bitmap: TextOut(1, 1, \"第 1 次元\") in start text 28 ＭＳ ゴシック",
      "SetPixel x4495",  // (154 + 1) x (28 + 1)
      "pen width 1",
      "MoveTo(203, 350)",
      "LineTo(797, 350) pen black/1 clear",
      "MoveTo(500, 53)",
      "LineTo(500, 647) pen black/1 clear",
  };
  EXPECT_EQ(surface.Log(), expected);
}

// A copied pixel's red and green are read as the bitmap column and row it came from. The loop
// proves that bitmap (i + 1, j + 1) lands at surface (xL + j, yB - i). Rows of the text thus
// become columns, and the caption reads from bottom to top.
TEST_F(DrawPlotTest, TurnedCaptionCopiesBitmapRowsToColumnsReadingUpward) {
  Draw();
  // xL = MapX(-S) - 2U - h = 220 - 28 - 28, yB = 154 div 2 + 350.
  const int xL = 164;
  const int yB = 427;
  const int w = 154;
  const int h = 28;
  // (154 + 1) x (28 + 1) = 4495 pixels, the same count as the SetPixel line in the log.
  ASSERT_EQ(surface.pixels.size(), static_cast<std::size_t>((w + 1) * (h + 1)));
  for (int i = 0; i <= w; ++i)
    for (int j = 0; j <= h; ++j) {
      auto found = surface.pixels.find({xL + j, yB - i});
      ASSERT_NE(found, surface.pixels.end()) << "no pixel at (" << xL + j << ", " << yB - i << ")";
      const PlotColor from{static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(j + 1),
                           RecordingSurface::BitmapBlue};
      ASSERT_EQ(found->second, from) << "surface (" << xL + j << ", " << yB - i << ") holds bitmap ("
                                     << int(found->second.red) << ", " << int(found->second.green)
                                     << "), not (" << i + 1 << ", " << j + 1 << ")";
    }
  // The block's right column lies 2U left of where -S lands, its bottom row is yB.
  EXPECT_TRUE(surface.pixels.count({220 - 28, yB}));
  EXPECT_FALSE(surface.pixels.count({220 - 27, yB}));
  EXPECT_FALSE(surface.pixels.count({220 - 28, yB + 1}));
}

// Stimuli are drawn in whatever colour the surface holds, and the first drawing leaves it black,
// so this drawing's circles and labels come out black rather than in the start colour. Clamping
// turns axis number 7 into 3.
TEST_F(DrawPlotTest, SecondDrawingOnTheSameSurfaceDrawsStimuliInBlack) {
  Draw();
  surface.ClearLog();
  state.Dim1 = ClampAxisNumber(7, state.DimLimit);  // dimension 3 across
  Draw(3);
  std::vector<std::string> stimuli;
  for (const std::string& line : surface.Log()) {
    // Subjects begin by setting the pen colour, so the first "pen color" line marks the end of the
    // stimuli.
    if (line.starts_with("pen color")) break;  // the subjects begin
    if (line.starts_with("Ellipse") || line.starts_with("TextOut(")) stimuli.push_back(line);
  }
  // (0, 0.5), (2, -1), (-0.5, 0) on dimensions 3 and 2.
  const std::vector<std::string> expected = {
      "Ellipse(486, 266, 514, 294) pen black/2 clear",
      "TextOut(491, 270, \"林\") in black 19 ＭＳ ゴシック",
      "Ellipse(766, 476, 794, 504) pen black/2 clear",
      "TextOut(771, 480, \"梨\") in black 19 ＭＳ ゴシック",
      "Ellipse(416, 336, 444, 364) pen black/2 clear",
      "TextOut(421, 340, \"桃\") in black 19 ＭＳ ゴシック",
  };
  EXPECT_EQ(stimuli, expected);
  EXPECT_NE(std::find(surface.Log().begin(), surface.Log().end(),
                      "  bitmap: TextOut(1, 1, \"第 3 次元\") in start text 28 ＭＳ ゴシック"),
            surface.Log().end());
  // The surface is left as the next drawing finds it.
  EXPECT_EQ(surface.penColor, clBlack);
  EXPECT_EQ(surface.penWidth, 3);
  EXPECT_EQ(surface.brushStyle, PlotBrushStyle::Clear);
  EXPECT_EQ(surface.fontColor, clBlack);
  EXPECT_EQ(surface.fontHeight, 28);
  EXPECT_EQ(surface.fontName, "ＭＳ ゴシック");
}

// SmallerHalfSide on a 4800 x 6600 page takes the 2400 half-width, giving R 1920 and U 96. A
// stimulus at one score across (S = 2) sits at 2400 + 960 = 3360, with a circle of ±96. The turned
// caption is w = 1056 by h = 192, so its bitmap is (w + 3) x (h + 3) and it copies (w + 1)(h + 1)
// pixels. A null callback logs no flush.
TEST_F(DrawPlotTest, PrintedPageTakesItsOwnGeometryWideAxesAndNoFlush) {
  geometry = MakePlotGeometry(surface, 4800, 6600, RadiusBasis::SmallerHalfSide);
  DrawPlot(surface, geometry, state, *workspace, 3, nullptr);
  const std::vector<std::string>& log = surface.Log();
  auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
  // cx 2400, cy 3300, R 1920, U 96: the square's half-side is 77, the caption 192 high.
  EXPECT_TRUE(has("Ellipse(3264, 2724, 3456, 2916) pen start pen/2 clear"));
  EXPECT_TRUE(has("TextOut(3295, 2751, \"林\") in start text 130 ＭＳ ゴシック"));
  EXPECT_TRUE(has("Rectangle(3763, 4183, 3917, 4337) pen blue/1 clear"));
  EXPECT_TRUE(has("font height 192"));
  EXPECT_TRUE(has("TextOut(1920, 5412, \"第 2 次元\") in black 192 ＭＳ ゴシック"));
  EXPECT_TRUE(has("CreateBitmap(1059, 195)"));
  EXPECT_TRUE(has("SetPixel x" + std::to_string(1057 * 193)));
  EXPECT_FALSE(has("flush"));
  // The last five lines are the axes at pen width 3, each reaching 2019 either side of the centre.
  const std::vector<std::string> axes(log.end() - 5, log.end());
  EXPECT_EQ(axes, (std::vector<std::string>{"pen width 3", "MoveTo(381, 3300)",
                                            "LineTo(4419, 3300) pen black/3 clear", "MoveTo(2400, 1281)",
                                            "LineTo(2400, 5319) pen black/3 clear"}));
}

// With one dimension on both axes each point is (s, s), so every marker's centre lies as far right
// of cx as it lies above cy. Three stimuli and two subjects make five markers.
TEST_F(DrawPlotTest, SameDimensionOnBothAxesPutsEveryPointOnTheRisingDiagonal) {
  state.Dim2 = state.Dim1;
  Draw();
  int markers = 0;
  for (const std::string& line : surface.Log()) {
    int x1, y1, x2, y2;
    if (std::sscanf(line.c_str(), "Ellipse(%d, %d, %d, %d)", &x1, &y1, &x2, &y2) == 4 ||
        std::sscanf(line.c_str(), "Rectangle(%d, %d, %d, %d)", &x1, &y1, &x2, &y2) == 4) {
      ++markers;
      EXPECT_EQ((x1 + x2) / 2 - 500, 350 - (y1 + y2) / 2) << line;
    }
  }
  EXPECT_EQ(markers, 5);
}

// With twelve dimensions kept, 11 stays and 99 clamps to 12, so both captions have two digits. "第
// 12 次元" measures 140, like its template, so it stands at 500 - 70 = 430. The turned caption's
// bitmap keeps the three-digit template's 157 x 31.
TEST_F(DrawPlotTest, TwoDigitDimensionsFitTheCaptionTemplates) {
  workspace->SolutionCount = 12;
  workspace->StimulusCount = 12;
  state.DimLimit = 12;
  state.Dim1 = ClampAxisNumber(11, state.DimLimit);
  state.Dim2 = ClampAxisNumber(99, state.DimLimit);
  state.Scale = ComputePlotScale(*workspace);
  Draw();
  const std::vector<std::string>& log = surface.Log();
  auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
  // "第 12 次元" has exactly the cells of "第 XX 次元" and so stands centred.
  EXPECT_TRUE(has("TextOut(430, 658, \"第 12 次元\") in black 28 ＭＳ ゴシック"));
  EXPECT_EQ(surface.TextWidth("第 12 次元"), 140);
  EXPECT_TRUE(has("  bitmap: TextOut(1, 1, \"第 11 次元\") in start text 28 ＭＳ ゴシック"));
  EXPECT_TRUE(has("CreateBitmap(157, 31)"));
}

TEST_F(DrawPlotTest, WithoutSubjectsTheRestIsDrawnUnchanged) {
  Draw();
  std::vector<std::string> expected = surface.Log();
  // Each subject is four calls: pen width, brush, square, label.
  auto subjects = std::find(expected.begin(), expected.end(), "font color blue") + 1;
  expected.erase(subjects, subjects + 8);

  // A fresh surface is needed so the stimuli start in the start colour again; reusing the
  // fixture's surface would draw them black.
  RecordingSurface other;
  workspace->SubjectCount = 0;
  PlotGeometry otherGeometry = MakePlotGeometry(other, 1000, 700, RadiusBasis::HalfHeight);
  DrawPlot(other, otherGeometry, state, *workspace, 1, [&] { other.Note("flush"); });
  EXPECT_EQ(other.Log(), expected);
}

// Out-of-range scores are pinned rather than refused. NaN across goes to -PixelLimit, and 1e4000L
// across goes to +PixelLimit. Subject 2's -infinity upward becomes +PixelLimit downward, so its
// square is centred at (PixelLimit, PixelLimit). The final axis line shows that the drawing still
// runs to the end.
TEST_F(DrawPlotTest, ScoresThatAreNotFiniteAreDrawnFarOffTheSurface) {
  workspace->SubjectScores(1, 1) = std::numeric_limits<long double>::quiet_NaN();
  workspace->SubjectScores(2, 2) = -std::numeric_limits<long double>::infinity();
  workspace->SubjectScores(2, 1) = 1e4000L;
  Draw();
  const std::vector<std::string>& log = surface.Log();
  auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
  // NaN across goes to -PixelLimit; -infinity upward is +infinity down the surface.
  EXPECT_TRUE(has("Rectangle(" + std::to_string(-PixelLimit - 11) + ", 479, " + std::to_string(-PixelLimit + 11) +
                  ", 501) pen blue/1 clear"));
  EXPECT_TRUE(has("Rectangle(" + std::to_string(PixelLimit - 11) + ", " + std::to_string(PixelLimit - 11) + ", " +
                  std::to_string(PixelLimit + 11) + ", " + std::to_string(PixelLimit + 11) + ") pen blue/1 clear"));
  EXPECT_EQ(log.back(), "LineTo(500, 647) pen black/1 clear");
}

// change is applied to a valid state and workspace and must leave something DrawPlot refuses.
struct RefusedCase {
  const char* name;
  void (*change)(PlotState&, analysis::AnalysisWorkspace&);
};

class DrawPlotRefusalTest : public test_support::NamedCaseTest<RefusedCase> {};

TEST_P(DrawPlotRefusalTest, ThrowsBeforeDrawingAnything) {
  auto workspace = StudyWorkspace();
  PlotState state{2, 1, 2, 3};
  GetParam().change(state, *workspace);
  RecordingSurface surface;
  PlotGeometry geometry = MakePlotGeometry(surface, 1000, 700, RadiusBasis::HalfHeight);
  // Clearing after MakePlotGeometry drops its measuring calls. The empty-log check therefore
  // covers only DrawPlot, whose refusal must come before any pen, font or drawing call.
  surface.ClearLog();
  EXPECT_THROW(DrawPlot(surface, geometry, state, *workspace, 1, [&] { surface.Note("flush"); }), PlotError);
  EXPECT_EQ(surface.Log(), std::vector<std::string>{});
}

// The faults are no kept dimension, every stimulus score zero, no stimuli, a state left at its
// defaults, and one infinite stimulus score. Unlike non-finite subject scores, which are pinned,
// an infinite stimulus score is refused.
INSTANTIATE_TEST_SUITE_P(
    Faults, DrawPlotRefusalTest,
    test_support::NamedCases({RefusedCase{"NoKeptDimension",
                                          [](PlotState& s, analysis::AnalysisWorkspace& w) {
                                            w.SolutionCount = 0;
                                            s.DimLimit = 0;
                                            s.Dim1 = ClampAxisNumber(1, 0);
                                            s.Dim2 = ClampAxisNumber(2, 0);
                                            s.Scale = ComputePlotScale(w);
                                          }},
                              RefusedCase{"AllStimulusScoresZero",
                                          [](PlotState& s, analysis::AnalysisWorkspace& w) {
                                            for (int i = 1; i <= w.StimulusCount; ++i)
                                              for (int k = 1; k <= w.SolutionCount; ++k) w.StimulusScores(i, k) = 0;
                                            s.Scale = ComputePlotScale(w);
                                          }},
                              RefusedCase{"NoStimuli",
                                          [](PlotState& s, analysis::AnalysisWorkspace& w) {
                                            w.StimulusCount = 0;
                                            s.Scale = ComputePlotScale(w);
                                          }},
                              RefusedCase{"StateNeverSet",
                                          [](PlotState& s, analysis::AnalysisWorkspace&) { s = PlotState{}; }},
                              RefusedCase{"InfiniteStimulusScore",
                                          [](PlotState& s, analysis::AnalysisWorkspace& w) {
                                            w.StimulusScores(1, 3) = std::numeric_limits<long double>::infinity();
                                            s.Scale = ComputePlotScale(w);
                                          }}}),
    test_support::CaseName);

// The number is written in decimal between the two words, with a space on each side.
TEST(AxisCaptionTest, IsTheNumberBetweenTheTwoWords) {
  EXPECT_EQ(AxisCaption(1), "第 1 次元");
  EXPECT_EQ(AxisCaption(2), "第 2 次元");
  EXPECT_EQ(AxisCaption(12), "第 12 次元");
  EXPECT_EQ(AxisCaption(20), "第 20 次元");
}

}  // namespace

}  // namespace kit::plot
