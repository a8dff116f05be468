/*
 * Checks what happens before a plot is drawn: clamping an entered dimension number, taking the
 * scale from the largest stimulus score, the refusal text for a state that cannot be plotted along
 * with the PlotError that carries it, and the state built from a user's two entries.
 * SmallWorkspace builds a fresh fixture for each case; some cases edit it through a lambda before
 * a single function result is compared. PlotRefusal and CheckPlotDrawable are checked together, so
 * the returned text and the thrown text cannot drift apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "plot/plot_state.h"
#include "testing/named_cases.h"

namespace kit::plot {

namespace {

struct ClampCase {
  const char* name;
  std::int32_t entered;
  // Number of kept dimensions. When it is 0 the result is 0, so the upper bound wins over the
  // lower bound of one.
  std::int32_t limit;
  std::int32_t expected;
};

class ClampAxisNumberTest : public test_support::NamedCaseTest<ClampCase> {};

TEST_P(ClampAxisNumberTest, GivesADimensionFromOneToTheLimit) {
  EXPECT_EQ(ClampAxisNumber(GetParam().entered, GetParam().limit), GetParam().expected);
}

constexpr std::int32_t Lowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Highest = std::numeric_limits<std::int32_t>::max();

// Anything below 1, down to the lowest int, becomes 1. Anything above the limit becomes the limit,
// including the highest int.
INSTANTIATE_TEST_SUITE_P(
    Entries, ClampAxisNumberTest,
    test_support::NamedCases({ClampCase{"ZeroGivesOne", 0, 3, 1}, ClampCase{"NegativeGivesOne", -5, 3, 1},
                              ClampCase{"LowestIntegerGivesOne", Lowest, 3, 1},
                              ClampCase{"OneStaysOne", 1, 3, 1}, ClampCase{"WithinStays", 2, 3, 2},
                              ClampCase{"LimitStays", 3, 3, 3}, ClampCase{"SevenWithThreeKeptGivesThree", 7, 3, 3},
                              ClampCase{"HighestIntegerGivesTheLimit", Highest, 20, 20},
                              ClampCase{"TwoDigitsWithinTwenty", 12, 20, 12},
                              ClampCase{"NoKeptDimensionGivesZero", 1, 0, 0},
                              ClampCase{"NoKeptDimensionAndZeroGivesZero", 0, 0, 0}}),
    test_support::CaseName);

// Three stimuli, two subjects, two kept solutions; the largest stimulus score
// on a kept dimension is -1.5.
std::unique_ptr<analysis::AnalysisWorkspace> SmallWorkspace() {
  // Both stimulus and dimension indices start at 1, as the loops show.
  auto workspace = std::make_unique<analysis::AnalysisWorkspace>();
  workspace->StimulusCount = 3;
  workspace->SubjectCount = 2;
  workspace->SolutionCount = 2;
  // The magnitudes are 0.25, 0.5, 1, 1.5, 0.75 and 0, so the expected scale of 1.5 comes from a
  // negative score.
  const long double stimuli[3][2] = {{0.25L, -0.5L}, {1, -1.5L}, {0.75L, 0}};
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 2; ++k) workspace->StimulusScores(i, k) = stimuli[i - 1][k - 1];
  workspace->SubjectScores(1, 1) = 9;  // subjects never set the scale
  workspace->SubjectScores(2, 2) = -9;
  // Raising SolutionCount to 3 brings this 7 into range, which the EveryKeptDimension case relies
  // on.
  workspace->StimulusScores(1, 3) = 7;  // beyond the kept dimensions
  // No case raises StimulusCount, so this 7 stays outside; if it were counted, every case would
  // see a scale of 7.
  workspace->StimulusScores(4, 1) = 7;  // beyond the stimuli
  return workspace;
}

struct ScaleCase {
  const char* name;
  // Edits the fresh fixture before the scale is computed; an empty lambda keeps the fixture as
  // built.
  std::function<void(analysis::AnalysisWorkspace&)> change;
  long double expected;
};

class ComputePlotScaleTest : public test_support::NamedCaseTest<ScaleCase> {};

TEST_P(ComputePlotScaleTest, IsTheLargestStimulusMagnitudeOnKeptDimensions) {
  auto workspace = SmallWorkspace();
  GetParam().change(*workspace);
  long double scale = ComputePlotScale(*workspace);
  // An infinite expectation is checked with isinf alone, so its sign is not compared. The infinite
  // case stores negative infinity and lists positive.
  if (std::isinf(GetParam().expected)) {
    EXPECT_TRUE(std::isinf(scale)) << static_cast<double>(scale);
  } else {
    EXPECT_EQ(scale, GetParam().expected) << static_cast<double>(scale);
  }
}

// Zero stimuli or zero kept dimensions give 0, not an error. A NaN score is skipped rather than
// making the maximum NaN, while an infinite score wins by magnitude.
INSTANTIATE_TEST_SUITE_P(
    Workspaces, ComputePlotScaleTest,
    test_support::NamedCases({ScaleCase{"NegativeScoreCountsByMagnitude", [](analysis::AnalysisWorkspace&) {},
                                        1.5L},
                              ScaleCase{"EveryKeptDimensionCountsNotOnlyTheShownPair",
                                        [](analysis::AnalysisWorkspace& w) { w.SolutionCount = 3; }, 7},
                              ScaleCase{"NoStimuliGiveZero",
                                        [](analysis::AnalysisWorkspace& w) { w.StimulusCount = 0; }, 0},
                              ScaleCase{"NoKeptDimensionGivesZero",
                                        [](analysis::AnalysisWorkspace& w) { w.SolutionCount = 0; }, 0},
                              ScaleCase{"AllZeroScoresGiveZero",
                                        [](analysis::AnalysisWorkspace& w) {
                                          for (int i = 1; i <= 3; ++i)
                                            for (int k = 1; k <= 2; ++k) w.StimulusScores(i, k) = 0;
                                        },
                                        0},
                              ScaleCase{"NaNScoreIsPassedOver",
                                        [](analysis::AnalysisWorkspace& w) {
                                          w.StimulusScores(1, 1) = std::numeric_limits<long double>::quiet_NaN();
                                        },
                                        1.5L},
                              ScaleCase{"InfiniteScoreBecomesTheScale",
                                        [](analysis::AnalysisWorkspace& w) {
                                          w.StimulusScores(3, 2) = -std::numeric_limits<long double>::infinity();
                                        },
                                        std::numeric_limits<long double>::infinity()}}),
    test_support::CaseName);

struct RefusalCase {
  const char* name;
  // In the rows the aggregate order is Scale, Dim1, Dim2, DimLimit, as the case names bear out.
  PlotState state;
  // Written into the fixture before the check, so that DimLimit can be compared against the kept
  // solutions.
  std::int32_t solutionCount;
  // The expected refusal, without its final full stop; nullopt means the state can be drawn.
  std::optional<std::string> message;
};

class PlotRefusalTest : public test_support::NamedCaseTest<RefusalCase> {};

TEST_P(PlotRefusalTest, SaysWhyAPlotCannotBeDrawn) {
  auto workspace = SmallWorkspace();
  workspace->SolutionCount = GetParam().solutionCount;
  std::optional<std::string> refusal = PlotRefusal(GetParam().state, *workspace);
  EXPECT_EQ(refusal, GetParam().message);
  if (GetParam().message) {
    try {
      CheckPlotDrawable(GetParam().state, *workspace);
      // Reached only if CheckPlotDrawable returned normally.
      ADD_FAILURE() << "no PlotError";
    } catch (const PlotError& error) {
      // The thrown text is the refusal text with a full stop appended.
      EXPECT_EQ(error.Text(), *GetParam().message + ".");
    }
  } else {
    EXPECT_NO_THROW(CheckPlotDrawable(GetParam().state, *workspace));
  }
}

constexpr long double Infinity = std::numeric_limits<long double>::infinity();
constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();
// The four refusal texts; PlotRefusal must return them exactly.
const std::string NoDimension = "描画できる次元がありません";
const std::string DimensionOutOfRange = "描画する次元の番号が範囲外です";
const std::string NotFinite = "刺激の得点に有限でない値があるので描画できません";
const std::string AllZero = "刺激の得点がすべて 0 なので描画できません";

// A DimLimit of 0 reports the missing dimension even when two solutions are kept, and that check
// comes before the scale check, since the all-zero state never reports its zero scale. A dimension
// of 0, a dimension above DimLimit, or a DimLimit above the kept solutions is out of range. A
// scale of 0 or below gets the all-zero text, while infinity or NaN gets the non-finite text. The
// same dimension on both axes is allowed.
INSTANTIATE_TEST_SUITE_P(
    States, PlotRefusalTest,
    test_support::NamedCases({
        RefusalCase{"ClampedPairIsDrawn", {1.5L, 1, 2, 2}, 2, std::nullopt},
        RefusalCase{"SameDimensionOnBothAxesIsDrawn", {1.5L, 2, 2, 2}, 2, std::nullopt},
        RefusalCase{"StateBeforeAnyPlotHasNoDimension", {0, 0, 0, 0}, 2, NoDimension},
        RefusalCase{"NoKeptSolutionHasNoDimension", {0, 0, 0, 0}, 0, NoDimension},
        RefusalCase{"UnclampedZeroIsOutOfRange", {1.5L, 0, 2, 2}, 2, DimensionOutOfRange},
        RefusalCase{"AboveTheLimitIsOutOfRange", {1.5L, 1, 3, 2}, 2, DimensionOutOfRange},
        RefusalCase{"LimitAboveTheKeptSolutionsIsOutOfRange", {1.5L, 1, 2, 3}, 2, DimensionOutOfRange},
        RefusalCase{"ZeroScaleIsRefused", {0, 1, 2, 2}, 2, AllZero},
        RefusalCase{"NegativeScaleIsRefused", {-1, 1, 2, 2}, 2, AllZero},
        RefusalCase{"InfiniteScaleIsRefused", {Infinity, 1, 2, 2}, 2, NotFinite},
        RefusalCase{"NaNScaleIsRefused", {NaN, 1, 2, 2}, 2, NotFinite}}),
    test_support::CaseName);

TEST(RequestedPlotStateTest, ClampsBothNumbersToTheKeptDimensionsAndTakesTheScale) {
  auto workspace = SmallWorkspace();
  struct Case {
    std::int32_t entered1, entered2, dim1, dim2;
  };
  // Each row gives the entered pair, then the expected pair after clamping to DimLimit 2, which is
  // taken from SolutionCount: 7 and 0 become 2 and 1, and -3 becomes 1.
  for (Case c : {Case{1, 2, 1, 2}, Case{7, 0, 2, 1}, Case{-3, 2, 1, 2}, Case{2, 2, 2, 2}}) {
    PlotState state = RequestedPlotState(*workspace, c.entered1, c.entered2);
    EXPECT_EQ(state.DimLimit, 2);
    EXPECT_EQ(state.Dim1, c.dim1) << "entered " << c.entered1 << " and " << c.entered2;
    EXPECT_EQ(state.Dim2, c.dim2) << "entered " << c.entered1 << " and " << c.entered2;
    // The scale that ComputePlotScale gives for the same fixture.
    EXPECT_EQ(state.Scale, 1.5L);
  }
  // With no solutions kept, the requested state is still built without throwing; it is only then
  // refused for having no dimension.
  workspace->SolutionCount = 0;
  PlotState none = RequestedPlotState(*workspace, 1, 2);
  EXPECT_EQ(PlotRefusal(none, *workspace), "描画できる次元がありません");
}

}  // namespace

}  // namespace kit::plot
