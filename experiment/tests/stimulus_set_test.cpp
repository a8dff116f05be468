/*
 * Tests the fixed eight-stimulus study: StimulusNames gives each number's name in Shift-JIS, and
 * TrialSchedule gives the left and right stimulus of each trial. The schedule tests pin its
 * design: every pair shown once, no stimulus in two trials in a row, each block of four trials
 * covering all eight, a side balance by parity, a fixed set of reversed trials, and the canonical
 * position of each trial's pair.
 */
#include "experiment/stimulus_set.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "testing/named_cases.h"
#include "toolkit/shift_jis.h"

namespace kit::experiment {

namespace {

struct NamedStimulus {
  const char* name;  // the number and what the name means
  int number;
  const char* utf8;
  std::size_t bytes;
};

class StimulusNameTest : public test_support::NamedCaseTest<NamedStimulus> {};

TEST_P(StimulusNameTest, IsTheShiftJisOfItsName) {
  const NamedStimulus& s = GetParam();
  // Each name is kana, two Shift-JIS bytes per character, so three characters give 6 bytes and two
  // give 4.
  EXPECT_EQ(StimulusNames(s.number), toolkit::ToShiftJis(s.utf8));
  EXPECT_EQ(StimulusNames(s.number).size(), s.bytes);
}

INSTANTIATE_TEST_SUITE_P(EightFruits, StimulusNameTest,
                         test_support::NamedCases({NamedStimulus{"1_apple", 1, "りんご", 6},
                                                   NamedStimulus{"2_pear", 2, "なし", 4},
                                                   NamedStimulus{"3_persimmon", 3, "かき", 4},
                                                   NamedStimulus{"4_banana", 4, "バナナ", 6},
                                                   NamedStimulus{"5_kiwi", 5, "キウイ", 6},
                                                   NamedStimulus{"6_grape", 6, "ぶどう", 6},
                                                   NamedStimulus{"7_strawberry", 7, "いちご", 6},
                                                   NamedStimulus{"8_peach", 8, "もも", 4}}),
                         test_support::CaseName);

// The stimuli shown in trial t.
std::set<int> Shown(int t) { return {TrialSchedule(t).Left, TrialSchedule(t).Right}; }

TEST(TrialSchedule, EveryUnorderedPairOfTwoStimuliOccursExactlyOnce) {
  std::set<std::pair<int, int>> pairs;
  for (int t = 1; t <= TrialCount; ++t) {
    auto [l, r] = TrialSchedule(t);
    ASSERT_TRUE(l >= 1 && l <= StimulusCount && r >= 1 && r <= StimulusCount && l != r) << "trial " << t;
    EXPECT_TRUE(pairs.insert({std::min(l, r), std::max(l, r)}).second) << "trial " << t << " repeats a pair";
  }
  // Eight stimuli make 8 × 7 / 2 = 28 unordered pairs, so the 28 trials hold each pair once.
  EXPECT_EQ(pairs.size(), 28u);
}

TEST(TrialSchedule, NoStimulusIsShownInTwoConsecutiveTrials) {
  for (int t = 1; t < TrialCount; ++t)
    for (int s : Shown(t)) EXPECT_EQ(Shown(t + 1).count(s), 0u) << "stimulus " << s << " in trials " << t << " and " << t + 1;
}

TEST(TrialSchedule, EachBlockOfFourTrialsShowsEveryStimulusOnce) {
  // Four trials show 8 stimuli, so 28 trials make 7 blocks; the last block wraps trial 1 in with
  // trials 26 to 28.
  std::vector<std::vector<int>> blocks = {{2, 3, 4, 5},     {6, 7, 8, 9},     {10, 11, 12, 13}, {14, 15, 16, 17},
                                          {18, 19, 20, 21}, {22, 23, 24, 25}, {1, 26, 27, 28}};
  for (const auto& block : blocks) {
    std::multiset<int> seen;
    for (int t : block) seen.insert({TrialSchedule(t).Left, TrialSchedule(t).Right});
    EXPECT_EQ(seen, (std::multiset<int>{1, 2, 3, 4, 5, 6, 7, 8})) << "block from trial " << block[0];
  }
}

TEST(TrialSchedule, OddStimuliAreMoreOftenOnTheLeftAndEvenOnesOnTheRight) {
  for (int s = 1; s <= StimulusCount; ++s) {
    int left = 0, right = 0;
    for (int t = 1; t <= TrialCount; ++t) {
      left += TrialSchedule(t).Left == s;
      right += TrialSchedule(t).Right == s;
    }
    // Each stimulus is in 7 pairs and so splits 4 to 3 between the sides: odd numbers 4 left and 3
    // right, even numbers the other way round.
    EXPECT_EQ(left, s % 2 == 1 ? 4 : 3) << "stimulus " << s << " on the left";
    EXPECT_EQ(right, s % 2 == 1 ? 3 : 4) << "stimulus " << s << " on the right";
  }
}

TEST(TrialSchedule, TheLargerNumberIsOnTheLeftInTrials2To5And10To13And18To21) {
  std::set<int> reversed;
  for (int t = 1; t <= TrialCount; ++t)
    if (TrialSchedule(t).Left > TrialSchedule(t).Right) reversed.insert(t);
  EXPECT_EQ(reversed, (std::set<int>{2, 3, 4, 5, 10, 11, 12, 13, 18, 19, 20, 21}));
}

TEST(TrialSchedule, EachTrialsPairTakesItsPositionInTheCanonicalOrder) {
  // position[t - 1] is where trial t's pair falls in the canonical order; trial 1 is at position
  // 1, the pair (1, 2).
  const int position[TrialCount] = {1,  22, 24, 5,  8,  25, 26, 2, 9,  27, 6,  14, 10, 28,
                                    3,  15, 11, 7,  19, 16, 12, 4, 20, 17, 13, 23, 21, 18};
  for (int t = 1; t <= TrialCount; ++t) {
    auto [l, r] = TrialSchedule(t);
    EXPECT_EQ(CanonicalPairPosition(std::min(l, r), std::max(l, r)), position[t - 1]) << "trial " << t;
  }
  // These fix the order as pairs (i, j) with i < j, sorted by i and then j: the seven pairs with 1
  // take positions 1 to 7, so (2, 3) is 8 and (7, 8) is the last, 28.
  EXPECT_EQ(CanonicalPairPosition(1, 2), 1);
  EXPECT_EQ(CanonicalPairPosition(2, 3), 8);
  EXPECT_EQ(CanonicalPairPosition(7, 8), 28);
}

}  // namespace

}  // namespace kit::experiment
