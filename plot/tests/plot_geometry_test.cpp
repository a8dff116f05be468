/*
 * Checks the integer plot geometry against fixed tables: PlotFrame's centre, radius and unit for
 * window and page surfaces, the rounding of the one-argument products behind them, where MapX and
 * MapY put a score and how they treat non-finite input, and which calls MakePlotGeometry makes on
 * a drawing surface. Each table row is a named case run through one TEST_P body, so adding a row
 * adds a test. Expected values are exact integers, so any change to a constant's precision or to
 * the rounding rule shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "plot/plot_geometry.h"
#include "plot/tests/recording_surface.h"
#include "testing/named_cases.h"

namespace kit::plot {

namespace {

// Every number a surface of a given size gets, window and page alike.
struct FrameCase {
  const char* name;
  std::int32_t width;
  std::int32_t height;
  // Chooses which half side the radius comes from; the Window and Page aliases below name the two
  // values used.
  RadiusBasis basis;
  // Expected outputs. The font and square sizes are computed from Unit, so a wrong unit also fails
  // every later column. In the rows the caption font is twice the unit and the radius is four
  // fifths of the chosen half side: 350 x 0.8 = 280, and 703 / 2 = 351 then 351 x 0.8 = 280.8,
  // which rounds to 281.
  std::int32_t cx, cy, radius, unit, labelFont, squareHalf, captionFont;
};

class PlotFrameTest : public test_support::NamedCaseTest<FrameCase> {};

TEST_P(PlotFrameTest, GivesCentreRadiusUnitAndFontSizes) {
  const FrameCase& c = GetParam();
  PlotGeometry frame = PlotFrame(c.width, c.height, c.basis);
  EXPECT_EQ(frame.CenterX, c.cx);
  EXPECT_EQ(frame.CenterY, c.cy);
  EXPECT_EQ(frame.Radius, c.radius);
  EXPECT_EQ(frame.Unit, c.unit);
  EXPECT_EQ(LabelFontHeight(frame.Unit), c.labelFont);
  EXPECT_EQ(SubjectHalfSide(frame.Unit), c.squareHalf);
  EXPECT_EQ(CaptionFontHeight(frame.Unit), c.captionFont);
}

// Window rows take half the height even when the width is smaller, so a 400 x 700 window still
// gets radius 280 and reaches past its side edges.
constexpr auto Window = RadiusBasis::HalfHeight;
// Page rows take the smaller half side, so portrait and landscape pages of the same sheet both get
// radius 1920.
constexpr auto Page = RadiusBasis::SmallerHalfSide;

// Odd sides halve downward, so 1001 x 701 gives the same frame as 1000 x 700, and a zero-sized
// surface must give all zeros rather than fail.
INSTANTIATE_TEST_SUITE_P(
    Surfaces, PlotFrameTest,
    test_support::NamedCases({
        //             name                           w     h  basis    cx    cy     R   U  lbl  sq  cap
        FrameCase{"Window1000x700", 1000, 700, Window, 500, 350, 280, 14, 19, 11, 28},
        FrameCase{"Window1000x703HalfGoesToEven", 1000, 703, Window, 500, 351, 281, 14, 19, 11, 28},
        FrameCase{"OddSidesHalveDownward", 1001, 701, Window, 500, 350, 280, 14, 19, 11, 28},
        FrameCase{"Window1920x1080", 1920, 1080, Window, 960, 540, 432, 22, 30, 18, 44},
        FrameCase{"NarrowWindowStillTakesHalfTheHeight", 400, 700, Window, 200, 350, 280, 14, 19, 11, 28},
        FrameCase{"NarrowPageTakesHalfTheWidth", 400, 700, Page, 200, 350, 160, 8, 11, 6, 16},
        FrameCase{"PortraitPage4800x6600", 4800, 6600, Page, 2400, 3300, 1920, 96, 130, 77, 192},
        FrameCase{"LandscapePage6600x4800", 6600, 4800, Page, 3300, 2400, 1920, 96, 130, 77, 192},
        FrameCase{"EmptySurface", 0, 0, Window, 0, 0, 0, 0, 0, 0, 0}}),
    test_support::CaseName);

// Products that land on or next to a half, where 80-bit constants and halves to
// even decide.
struct ProductCase {
  const char* name;
  // Taken by pointer so one table can mix PlotUnit, LabelFontHeight, LabelRise, PlotRadius and
  // SubjectHalfSide.
  std::int32_t (*product)(std::int32_t);
  std::int32_t operand;
  std::int32_t expected;
};

class PlotProductTest : public test_support::NamedCaseTest<ProductCase> {};

TEST_P(PlotProductTest, RoundsTheExtendedProductHalfToEven) {
  EXPECT_EQ(GetParam().product(GetParam().operand), GetParam().expected);
}

// Trailing comments give the exact product. A tie goes to the even neighbour, so 2.5 gives 2 and
// 3.5 gives 4. 150 x 0.53 falls just below 79.5 in extended precision, so it rounds down to 79.
INSTANTIATE_TEST_SUITE_P(
    Ties, PlotProductTest,
    test_support::NamedCases({ProductCase{"UnitOfRadius50", PlotUnit, 50, 2},            // 2.5
                              ProductCase{"UnitOfRadius70", PlotUnit, 70, 4},            // 3.5
                              ProductCase{"LabelFontOfUnit10", LabelFontHeight, 10, 14},  // 13.5
                              ProductCase{"LabelFontOfUnit30", LabelFontHeight, 30, 40},  // 40.5
                              ProductCase{"RiseOfTextHeight150", LabelRise, 150, 79},     // just below 79.5
                              ProductCase{"RiseOfTextHeight50", LabelRise, 50, 26},       // 26.5
                              ProductCase{"RiseOfTextHeight19", LabelRise, 19, 10},
                              ProductCase{"RadiusOfHalfHeight351", PlotRadius, 351, 281},
                              ProductCase{"SquareOfUnit96", SubjectHalfSide, 96, 77}}),
    test_support::CaseName);

struct MapCase {
  const char* name;
  std::int32_t cx, cy, radius;
  // The score that lands exactly one radius from the centre.
  long double scale;
  long double value;
  // Picks MapY instead of MapX; the X and Y constants below name the two values.
  bool vertical;
  std::int32_t expected;
};

class PlotMapTest : public test_support::NamedCaseTest<MapCase> {};

TEST_P(PlotMapTest, PutsTheScoreOnItsPixel) {
  const MapCase& c = GetParam();
  // Only the centre and radius are filled in, since these are the fields the cases vary.
  PlotGeometry geometry;
  geometry.CenterX = c.cx;
  geometry.CenterY = c.cy;
  geometry.Radius = c.radius;
  std::int32_t mapped = c.vertical ? MapY(c.value, geometry, c.scale) : MapX(c.value, geometry, c.scale);
  EXPECT_EQ(mapped, c.expected);
}

constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double Infinity = std::numeric_limits<long double>::infinity();
// These exist only to make the vertical column readable: X (false) maps with MapX.
constexpr bool X = false;
constexpr bool Y = true;

// The expected pixel is centre + value / scale x radius, rounded as a whole, half to even: 351 -
// 140.5 = 210.5 gives 210, and 351 + 140.5 = 491.5 gives 492. MapY adds rather than subtracts, so
// an upward score is passed in negated. Results beyond PixelLimit are held at the limit, a NaN
// quotient (a NaN score or 0 / 0) goes to -PixelLimit, and a nonzero score over a zero scale
// counts as infinite.
INSTANTIATE_TEST_SUITE_P(
    Scores, PlotMapTest,
    test_support::NamedCases({
        // A stimulus at (1, 0.5) on the 1000 x 700 window with S = 2 lands at (640, 280).
        MapCase{"StimulusAcross", 500, 350, 280, 2, 1, X, 640},
        MapCase{"StimulusUpwardIsNegatedScore", 500, 350, 280, 2, -0.5L, Y, 280},
        MapCase{"HalfPixelRightGoesToEven640", 500, 351, 281, 2, 1, X, 640},
        MapCase{"HalfPixelLeftGoesToEven360", 500, 351, 281, 2, -1, X, 360},
        MapCase{"SecondDimensionOneUpIs210", 500, 351, 281, 2, -1, Y, 210},
        MapCase{"SecondDimensionMinusOneIs492", 500, 351, 281, 2, 1, Y, 492},
        MapCase{"PlusScaleIsCenterPlusRadius", 2400, 3300, 1920, 0.1L, 0.1L, X, 4320},
        MapCase{"MinusScaleIsCenterMinusRadius", 2400, 3300, 1920, 0.1L, -0.1L, X, 480},
        MapCase{"MapYOfScaleIsTheLowerEnd", 2400, 3300, 1920, 0.1L, 0.1L, Y, 5220},
        MapCase{"ZeroIsTheCenter", 500, 350, 280, 2, 0, Y, 350},
        MapCase{"SubjectAtThreeScalesIsThreeRadii", 500, 350, 280, 2, 6, X, 1340},
        MapCase{"FarScoreHeldAtThePixelLimit", 500, 350, 280, 2, 1e30L, X, PixelLimit},
        MapCase{"FarNegativeScoreHeldAtTheLimit", 500, 350, 280, 2, -1e30L, Y, -PixelLimit},
        MapCase{"InfiniteScoreHeldAtTheLimit", 500, 350, 280, 2, Infinity, X, PixelLimit},
        MapCase{"NegativeInfiniteScoreHeldAtTheLimit", 500, 350, 280, 2, -Infinity, X, -PixelLimit},
        MapCase{"NaNScoreGoesToTheNegativeLimit", 500, 350, 280, 2, NaN, Y, -PixelLimit},
        MapCase{"ZeroScaleDoesNotTrapAndIsHeld", 500, 350, 280, 0, 1, X, PixelLimit},
        MapCase{"ZeroOverZeroScaleIsNaNAndHeld", 500, 350, 280, 0, 0, X, -PixelLimit}}),
    test_support::CaseName);

TEST(MakePlotGeometryTest, SetsTheLabelFontThenMeasuresX) {
  RecordingSurface surface;
  // The log must hold exactly the two font calls, height before face name, so any extra or
  // reordered surface call fails here.
  PlotGeometry geometry = MakePlotGeometry(surface, 1000, 700, RadiusBasis::HalfHeight);
  EXPECT_EQ(surface.Log(), (std::vector<std::string>{"font height 19", "font name ＭＳ ゴシック"}));
  // These agree with the Window1000x700 row of PlotFrame.
  EXPECT_EQ(geometry.CenterX, 500);
  EXPECT_EQ(geometry.CenterY, 350);
  EXPECT_EQ(geometry.Radius, 280);
  EXPECT_EQ(geometry.Unit, 14);
  EXPECT_EQ(geometry.LabelDX, 9);   // half of 19: the recording face's "X"
  EXPECT_EQ(geometry.LabelDY, 10);  // round(19 x 0.53)
}

TEST(MakePlotGeometryTest, MeasuresOnThePageInPrinterPixels) {
  RecordingSurface surface;
  PlotGeometry geometry = MakePlotGeometry(surface, 4800, 6600, RadiusBasis::SmallerHalfSide);
  // The surface receives the label height for unit 96 as it stands, the same 130 as the page row
  // of the frame table.
  EXPECT_EQ(surface.fontHeight, 130);
  EXPECT_EQ(surface.fontName, "ＭＳ ゴシック");
  // Half of 130, by the same halving as the window case.
  EXPECT_EQ(geometry.LabelDX, 65);
  EXPECT_EQ(geometry.LabelDY, 69);  // 130 x 0.53 = 68.9
}

}  // namespace

}  // namespace kit::plot
