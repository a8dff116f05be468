#include "experiment/trial_layout.h"

#include <gtest/gtest.h>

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

}  // namespace

}  // namespace kit::experiment
