#include "experiment/trial_layout.h"

#include <gtest/gtest.h>

#include <utility>

#include "testing/named_cases.h"

namespace kit::experiment {

namespace {

struct LayoutCase {
  const char* name;
  int width;
  int height;
  TrialLayout expected;
  int fontHeight;
};

class TrialLayoutTest : public test_support::NamedCaseTest<LayoutCase> {};

TEST_P(TrialLayoutTest, PlacesTheNamesAndButtonsOnTheThirdsAndTheMiddle) {
  const LayoutCase& c = GetParam();
  TrialLayout layout = ComputeTrialLayout(c.width, c.height);
  EXPECT_EQ(layout.LeftX, c.expected.LeftX);
  EXPECT_EQ(layout.RightX, c.expected.RightX);
  EXPECT_EQ(layout.CentreY, c.expected.CentreY);
  EXPECT_EQ(layout.ButtonTop, c.expected.ButtonTop);
  EXPECT_EQ(NameFontHeight(c.height), c.fontHeight);
}

INSTANTIATE_TEST_SUITE_P(
    ClientAreas, TrialLayoutTest,
    test_support::NamedCases({
        // 565 x 0.1 = 56.5 goes down to the even 56; the names' top is 282 - 28 = 254.
        LayoutCase{"Maximised800x565", 800, 565, {266, 532, 282, 452}, 56},
        // Twice the third, not two thirds: 2 x 333 = 666 although 2002 / 3 = 667.
        LayoutCase{"RightXIsTwiceTheThirdNotTwoThirds", 1001, 600, {333, 666, 300, 480}, 60},
        LayoutCase{"HalfOfAnOddHeightIsDropped", 1280, 775, {426, 852, 387, 620}, 78},
        LayoutCase{"FontHalfGoesUpToEven615", 1024, 615, {341, 682, 307, 492}, 62},
        LayoutCase{"FontHalfGoesDownToEven605", 1024, 605, {341, 682, 302, 484}, 60},
        LayoutCase{"EmptyClientArea", 0, 0, {0, 0, 0, 0}, 0}}),
    test_support::CaseName);

// The extended products must round as the exact products do: n x 0.1 and
// n x 0.8 to the nearest integer, halves to even, for every height a screen has.
TEST(TrialLayoutRounding, ExtendedProductsRoundAsTheExactProductsForEveryHeightUpTo10000) {
  for (int h = 0; h <= 10000; ++h) {
    int tenth = h / 10, rest = h % 10;
    int exactFont = tenth + (rest > 5 || (rest == 5 && tenth % 2 == 1) ? 1 : 0);
    int fifths = 4 * h / 5, rest5 = 4 * h % 5;
    int exactButtonTop = fifths + (rest5 >= 3 ? 1 : 0);  // 4h/5 is never a half
    ASSERT_EQ(NameFontHeight(h), exactFont) << "height " << h;
    ASSERT_EQ(ComputeTrialLayout(100, h).ButtonTop, exactButtonTop) << "height " << h;
  }
}

TEST(TrialLayoutCentring, TakesHalfTheWidthTruncatedFromTheCentre) {
  EXPECT_EQ(CentredLeft(266, 129), 202);  // the left button at 800 x 565
  EXPECT_EQ(CentredLeft(532, 129), 468);
  EXPECT_EQ(CentredLeft(282, 56), 254);
  EXPECT_EQ(CentredLeft(10, 1), 10);
}

// Two names at their full height keep an eighth of the distance between
// their centres between them: the room of each is 7/8 of LeftX, and a name
// of that width stays clear of the middle and the edges.
TEST(NameRoomOf, SevenEighthsOfTheDistanceBetweenTheCentres) {
  for (const auto& [width, room] : {std::pair{800, 233}, std::pair{1280, 373}, std::pair{1920, 560}}) {
    const TrialLayout layout = ComputeTrialLayout(width, 600);
    EXPECT_EQ(NameRoom(layout), room) << width;
    EXPECT_LT(CentredLeft(layout.LeftX, room) + room, width / 2) << width;
    EXPECT_GT(CentredLeft(layout.RightX, room), width / 2) << width;
    EXPECT_GT(CentredLeft(layout.LeftX, room), 0) << width;
    EXPECT_LT(CentredLeft(layout.RightX, room) + room, width) << width;
  }
}

struct WidthCase {
  const char* name;
  const char* utf8;
  int cellHeight;
  int width;
};

class EstimatedWidth : public test_support::NamedCaseTest<WidthCase> {};

TEST_P(EstimatedWidth, AWideCharacterTheCellAnyOtherAlmostHalf) {
  EXPECT_EQ(EstimatedTextWidth(GetParam().utf8, GetParam().cellHeight), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, EstimatedWidth,
    test_support::NamedCases({
        WidthCase{"Empty", "", 80, 0},
        WidthCase{"Hiragana", "りんご", 80, 240},
        WidthCase{"KanjiKatakanaAndFullwidthBrackets", "抹茶フラペチーノ（期間限定）", 80, 1120},
        WidthCase{"Ascii", "Kiwi fruit", 100, 550},
        WidthCase{"HalfwidthKatakanaAreNarrow", "ｷｳｲ", 100, 165},
        WidthCase{"IdeographicSpaceIsWide", "紅\u3000茶", 10, 30},
        WidthCase{"MixedRoundsUp", "Tea 茶", 7, 23},  // 3.2 x 7 = 22.4
        WidthCase{"Hangul", "사과", 50, 100},
    }),
    test_support::CaseName);

}  // namespace

}  // namespace kit::experiment
