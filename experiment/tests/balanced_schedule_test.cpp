#include "experiment/balanced_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "testing/named_cases.h"

namespace kit::experiment {

namespace {

struct Case {
  std::string name;
  int stimuli;
  std::optional<std::uint64_t> seed;
};

Case Named(int stimuli, std::optional<std::uint64_t> seed) {
  return {std::to_string(stimuli) + "Stimuli" + (seed ? "Seed" + std::to_string(*seed) : "WithoutSeed"), stimuli,
          seed};
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (int n = MinStimulusCount; n <= MaxStimulusCount; ++n) {
    cases.push_back(Named(n, std::nullopt));
    for (std::uint64_t seed : {0ull, 1ull, 2ull, 7ull, 42ull, 1000ull, 65537ull, 18446744073709551615ull})
      cases.push_back(Named(n, seed));
  }
  return cases;
}

std::string Describe(const TrialOrder& order) {
  std::string text;
  for (int t = 1; t <= order.Trials; ++t)
    text += " " + std::to_string(order.Entries(t).Left) + "-" + std::to_string(order.Entries(t).Right);
  return text;
}

class BalancedScheduleTest : public test_support::NamedCaseTest<Case> {
 protected:
  void SetUp() override { order_ = BalancedSchedule(GetParam().stimuli, GetParam().seed); }
  int n() const { return GetParam().stimuli; }
  TrialOrder order_;
};

TEST_P(BalancedScheduleTest, ShowsEveryUnorderedPairExactlyOnce) {
  ASSERT_EQ(order_.Stimuli, n());
  ASSERT_EQ(order_.Trials, n() * (n() - 1) / 2);
  std::set<std::pair<int, int>> pairs;
  for (int t = 1; t <= order_.Trials; ++t) {
    auto [l, r] = order_.Entries(t);
    ASSERT_TRUE(l >= 1 && l <= n() && r >= 1 && r <= n() && l != r) << "trial " << t << ":" << Describe(order_);
    EXPECT_TRUE(pairs.insert({std::min(l, r), std::max(l, r)}).second) << "trial " << t << " repeats a pair";
  }
}

// Fewer than five stimuli allow no such order: every two pairs of three share
// a stimulus, and four would have to alternate two disjoint pairs.
class FiveOrMoreStimuli : public BalancedScheduleTest {};

TEST_P(FiveOrMoreStimuli, NoStimulusInTwoConsecutiveTrials) {
  for (int t = 1; t < order_.Trials; ++t) {
    auto [a, b] = order_.Entries(t);
    auto [c, d] = order_.Entries(t + 1);
    EXPECT_TRUE(a != c && a != d && b != c && b != d) << "trials " << t << " and " << t + 1 << ":" << Describe(order_);
  }
}

// Rounds of n div 2 trials from trial 1 show no stimulus twice; every
// stimulus's appearances are thus one a round (even n) or one a round but one
// (odd n), never bunched.
TEST_P(BalancedScheduleTest, SpreadsEachStimulusOneToARound) {
  const int roundLength = n() / 2;
  for (int start = 1; start <= order_.Trials; start += roundLength) {
    std::multiset<int> shown;
    for (int t = start; t < start + roundLength; ++t) shown.insert({order_.Entries(t).Left, order_.Entries(t).Right});
    for (int s = 1; s <= n(); ++s)
      EXPECT_LE(shown.count(s), 1u) << "stimulus " << s << " twice in the round from trial " << start << ":"
                                    << Describe(order_);
  }
}

TEST_P(BalancedScheduleTest, PutsEachStimulusLeftAndRightEquallyOftenWithinOne) {
  for (int s = 1; s <= n(); ++s) {
    int left = 0, right = 0;
    for (int t = 1; t <= order_.Trials; ++t) {
      left += order_.Entries(t).Left == s;
      right += order_.Entries(t).Right == s;
    }
    EXPECT_EQ(left + right, n() - 1);
    EXPECT_LE(std::abs(left - right), 1) << "stimulus " << s << ": " << left << " left, " << right << " right";
  }
}

TEST_P(BalancedScheduleTest, IsTheSameOrderEveryTimeForTheSameNumberAndSeed) {
  EXPECT_TRUE(SameOrder(order_, BalancedSchedule(n(), GetParam().seed)));
}

INSTANTIATE_TEST_SUITE_P(FiveToTwentyStimuli, FiveOrMoreStimuli,
                         test_support::NamedCases([] {
                           std::vector<Case> cases = AllCases();
                           std::erase_if(cases, [](const Case& c) { return c.stimuli < 5; });
                           return cases;
                         }()),
                         test_support::CaseName);

// TrialSchedule, the order of the eight fruits, is spread in its own rounds (trial 1 with 26-28);
// its other properties are tested with the stimulus set.
INSTANTIATE_TEST_SUITE_P(TwoToTwentyStimuli, BalancedScheduleTest,
                         test_support::NamedCases([] {
                           std::vector<Case> cases = AllCases();
                           std::erase_if(cases, [](const Case& c) { return c.stimuli == 8 && !c.seed; });
                           return cases;
                         }()),
                         test_support::CaseName);

TEST(BalancedSchedule, EightStimuliWithoutASeedIsTheOrderOfTheEightFruits) {
  const TrialOrder order = BalancedSchedule(8);
  ASSERT_EQ(order.Trials, 28);
  for (int t = 1; t <= 28; ++t) {
    EXPECT_EQ(order.Entries(t).Left, TrialSchedule(t).Left) << "trial " << t;
    EXPECT_EQ(order.Entries(t).Right, TrialSchedule(t).Right) << "trial " << t;
  }
}

// Counterbalancing needs the seeds to give different orders, and every
// stimulus to open the run for some seed.
TEST(BalancedSchedule, SeedsGiveDifferentOrdersAndEveryStimulusOpensSomeRun) {
  for (int n : {5, 8, 12, 20}) {
    std::set<std::string> orders;
    std::set<int> openers;
    for (std::uint64_t seed = 0; seed < 100; ++seed) {
      const TrialOrder order = BalancedSchedule(n, seed);
      orders.insert(Describe(order));
      openers.insert(order.Entries(1).Left);
    }
    EXPECT_GT(orders.size(), 90u) << n << " stimuli";
    EXPECT_EQ(openers.size(), static_cast<std::size_t>(n)) << n << " stimuli";
    EXPECT_FALSE(SameOrder(BalancedSchedule(n, 3), BalancedSchedule(n))) << n << " stimuli";
  }
}

// A seed is written down so that the order can be had again; it must not
// depend on the library's distributions, so the first trials are fixed here.
TEST(BalancedSchedule, ASeedGivesTheOrderItGaveWhenWrittenDown) {
  EXPECT_EQ(Describe(BalancedSchedule(6, 12345)),
            " 4-5 1-2 6-3 4-2 1-6 5-3 6-4 3-1 2-5 1-4 3-2 5-6 3-4 2-6 5-1");
}

}  // namespace

}  // namespace kit::experiment
