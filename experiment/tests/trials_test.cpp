/*
 * Checks the trial-record steps in the order a run uses them. Answered loads the schedule and
 * stores one response per trial. NormaliseTrials then puts the smaller stimulus first and flips
 * the response to match, and SortTrials orders the records by pair. Parameterised cases pin single
 * records, and seeded random responses check that after the whole chain each record still names
 * the stimulus preferred in the trial that showed its pair. The last tests fix how the selection
 * sort treats records with equal pairs.
 */
#include "experiment/trials.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

#include "testing/named_cases.h"

namespace kit::experiment {

namespace {

// Prints a record as (First,Second,which chosen) for the failure messages.
std::string Describe(const TTrial& t) {
  std::ostringstream text;
  text << "(" << t.First << "," << t.Second << (t.SecondChosen ? ",second chosen)" : ",first chosen)");
  return text.str();
}

// Compares the three fields one by one, since TTrial declares no comparison operator.
bool Same(const TTrial& a, const TTrial& b) {
  return a.First == b.First && a.Second == b.Second && a.SecondChosen == b.SecondChosen;
}

// Records as a run leaves them: the schedule and one response per trial.
TrialRecords Answered(const std::vector<bool>& rightChosen) {
  // Index t - 1 of rightChosen answers trial t, so the vector must hold TrialCount entries.
  TrialRecords trials;
  LoadSchedule(trials);
  for (int t = 1; t <= TrialCount; ++t) RecordResponse(trials, t, rightChosen[static_cast<std::size_t>(t - 1)]);
  return trials;
}

TEST(LoadSchedule, SetsThePairsOfEveryTrialAndLeavesTheResponsesAlone) {
  TrialRecords trials;
  // Every third response is set before loading, so the check below shows that LoadSchedule left
  // SecondChosen as it was.
  for (int t = 1; t <= TrialCount; ++t) trials(t).SecondChosen = t % 3 == 0;
  LoadSchedule(trials);
  for (int t = 1; t <= TrialCount; ++t) {
    EXPECT_EQ(trials(t).First, TrialSchedule(t).Left) << "trial " << t;
    EXPECT_EQ(trials(t).Second, TrialSchedule(t).Right) << "trial " << t;
    EXPECT_EQ(trials(t).SecondChosen, t % 3 == 0) << "trial " << t;
  }
}

struct NormaliseCase {
  const char* name;
  TTrial before;
  TTrial after;
};

class NormaliseTrialsTest : public test_support::NamedCaseTest<NormaliseCase> {};

TEST_P(NormaliseTrialsTest, OneRecord) {
  const NormaliseCase& c = GetParam();
  TrialRecords trials;
  LoadSchedule(trials);
  // Only record 5 is replaced and the rest stay as scheduled; NormaliseTrials still runs over all
  // TrialCount records.
  trials(5) = c.before;
  NormaliseTrials(trials);
  EXPECT_TRUE(Same(trials(5), c.after)) << Describe(c.before) << " became " << Describe(trials(5)) << ", expected "
                                        << Describe(c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormaliseTrialsTest,
    test_support::NamedCases({NormaliseCase{"LeftThreeOverTwoChosenMeansTheLargerWasPreferred", {3, 2, false},
                                            {2, 3, true}},
                              NormaliseCase{"RightChosenOfAReversedPairMeansTheSmaller", {3, 2, true}, {2, 3, false}},
                              NormaliseCase{"SmallerOnTheLeftStaysAsItIs", {2, 3, false}, {2, 3, false}},
                              NormaliseCase{"SmallerOnTheLeftRightChosenStays", {2, 3, true}, {2, 3, true}},
                              NormaliseCase{"EqualNumbersAreNotExchanged", {4, 4, true}, {4, 4, true}},
                              NormaliseCase{"EightOverOne", {8, 1, false}, {1, 8, true}}}),
    test_support::CaseName);

TEST(NormaliseTrials, NormalisingTwiceChangesNothingMore) {
  std::mt19937 random(7);
  std::vector<bool> responses(TrialCount);
  for (std::size_t t = 0; t < responses.size(); ++t) responses[t] = random() % 2;
  TrialRecords once = Answered(responses);
  // After one pass every record has First <= Second, so a second pass finds no Second < First and
  // must leave all three fields unchanged.
  NormaliseTrials(once);
  TrialRecords twice = once;
  NormaliseTrials(twice);
  for (int t = 1; t <= TrialCount; ++t) EXPECT_TRUE(Same(once(t), twice(t))) << "record " << t;
}

struct GreaterCase {
  const char* name;
  TTrial a;
  TTrial b;
  bool greater;
};

class TrialGreaterTest : public test_support::NamedCaseTest<GreaterCase> {};

TEST_P(TrialGreaterTest, ComparesFirstThenSecond) {
  const GreaterCase& c = GetParam();
  TrialRecords trials;
  // Records 3 and 17 are arbitrary positions. TrialGreater reads only the pairs, so SecondChosen
  // never decides, as the equal-pair case with differing responses shows.
  trials(3) = c.a;
  trials(17) = c.b;
  EXPECT_EQ(TrialGreater(trials, 3, 17), c.greater) << Describe(c.a) << " > " << Describe(c.b);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrialGreaterTest,
    test_support::NamedCases({GreaterCase{"LargerFirst", {3, 4, false}, {2, 8, false}, true},
                              GreaterCase{"SmallerFirstDespiteLargerSecond", {2, 8, false}, {3, 4, false}, false},
                              GreaterCase{"SameFirstLargerSecond", {2, 5, false}, {2, 4, false}, true},
                              GreaterCase{"SameFirstSmallerSecond", {2, 4, false}, {2, 5, false}, false},
                              GreaterCase{"EqualPairsAreNotGreater", {2, 4, false}, {2, 4, true}, false}}),
    test_support::CaseName);

TEST(SwapTrials, ExchangesTheWholeRecordsSoTheResponseStaysWithItsPair) {
  TrialRecords trials;
  trials(2) = {8, 4, true};
  trials(9) = {1, 3, false};
  SwapTrials(trials, 2, 9);
  EXPECT_TRUE(Same(trials(2), {1, 3, false})) << Describe(trials(2));
  EXPECT_TRUE(Same(trials(9), {8, 4, true})) << Describe(trials(9));
}

// Whatever the responses, the records end in the canonical pair order, and each
// record says which stimulus of its pair was preferred in the trial that showed it.
struct SeedCase {
  const char* name;
  unsigned seed;  // of the random responses
};

class SortedRunTest : public test_support::NamedCaseTest<SeedCase> {};

TEST_P(SortedRunTest, RecordsEndInTheCanonicalOrderWithTheirResponses) {
  std::mt19937 random(GetParam().seed);
  std::vector<bool> responses(TrialCount);
  for (std::size_t t = 0; t < responses.size(); ++t) responses[t] = random() % 2;
  // Random left/right answers, followed by the same normalise and sort that a run performs.
  TrialRecords trials = Answered(responses);
  NormaliseTrials(trials);
  SortTrials(trials);

  // k numbers the canonical pairs in order, (1,2) = 1, (1,3) = 2 and so on, so record k must hold
  // the k-th of them.
  int k = 0;
  for (int i = 1; i < StimulusCount; ++i)
    for (int j = i + 1; j <= StimulusCount; ++j) {
      ++k;
      EXPECT_EQ(trials(k).First, i) << "record " << k;
      EXPECT_EQ(trials(k).Second, j) << "record " << k;
    }
  // Each trial's pair is found again by its canonical position. For example, a trial showing 3 on
  // the left and 2 on the right with the left chosen prefers 3, so record (2,3) must have
  // SecondChosen true.
  for (int t = 1; t <= TrialCount; ++t) {
    auto [left, right] = TrialSchedule(t);
    int preferred = responses[static_cast<std::size_t>(t - 1)] ? right : left;
    const TTrial& record = trials(CanonicalPairPosition(std::min(left, right), std::max(left, right)));
    EXPECT_EQ(record.SecondChosen, preferred == record.Second) << "trial " << t << ", record " << Describe(record);
  }
}

INSTANTIATE_TEST_SUITE_P(RandomResponses, SortedRunTest,
                         test_support::NamedCases({SeedCase{"Seed1", 1}, SeedCase{"Seed2", 2}, SeedCase{"Seed3", 3},
                                                   SeedCase{"Seed2024", 2024}}),
                         test_support::CaseName);

TEST(SortTrials, AllLeftResponsesPreferTheLargerExactlyWhereItWasShownOnTheLeft) {
  // These are the records whose pair the schedule shows with the larger number on the left. With
  // all-left answers only these end with SecondChosen true; with all-right answers every other
  // record does.
  const std::set<int> larger = {5, 6, 7, 8, 10, 12, 14, 16, 19, 22, 24, 27};
  for (bool right : {false, true}) {
    TrialRecords trials = Answered(std::vector<bool>(TrialCount, right));
    NormaliseTrials(trials);
    SortTrials(trials);
    for (int k = 1; k <= TrialCount; ++k)
      EXPECT_EQ(trials(k).SecondChosen, (larger.count(k) == 1) != right)
          << (right ? "all right" : "all left") << ", record " << k;
  }
}

TEST(SortTrials, RecordsAlreadyInOrderAreNeverExchangedEvenWhenEqual) {
  TrialRecords trials;
  // Records 1..14 hold (1,3) and the rest hold (2,3), already ascending. The alternating responses
  // would reveal any exchange among the equal pairs.
  for (int k = 1; k <= TrialCount; ++k) trials(k) = {k <= 14 ? 1 : 2, 3, k % 2 == 0};
  TrialRecords before = trials;
  SortTrials(trials);
  for (int k = 1; k <= TrialCount; ++k) EXPECT_TRUE(Same(trials(k), before(k))) << "record " << k;
}

// Selection sort: the lowest index among equal minima is taken, and a
// swap may carry a record past its equals. A stable sort would give T F T F here.
TEST(SortTrials, EqualPairsFollowTheSelectionOrder) {
  TrialRecords trials;
  trials(1) = {2, 3, true};
  trials(2) = {1, 2, true};
  trials(3) = {2, 3, false};
  trials(4) = {1, 2, false};
  for (int k = 5; k <= TrialCount; ++k) trials(k) = {5, 6, false};
  // The first pass finds (1,2,T) at 2 and exchanges it with record 1, moving (2,3,T) to 2. The
  // second pass finds (1,2,F) at 4 and exchanges, carrying (2,3,T) past (2,3,F) to 4. The third
  // pass finds nothing smaller, so nothing moves.
  SortTrials(trials);
  const TTrial expected[] = {{1, 2, true}, {1, 2, false}, {2, 3, false}, {2, 3, true}};
  for (int k = 1; k <= 4; ++k)
    EXPECT_TRUE(Same(trials(k), expected[k - 1])) << "record " << k << ": " << Describe(trials(k));
}

}  // namespace

}  // namespace kit::experiment
