/*
 * Runs whole studies through ExperimentRun with a StimulusSet and a BalancedSchedule order, then
 * checks the response file it writes. The file is compared with a golden file, read back with
 * ReadStudyResponseFile, or changed and fed back to see it refused. The run follows the call order
 * UseStudy, CreateResponseFile, Start, one Respond per trial, then CloseResponseFile. Expected
 * answers are kept by canonical pair position, the order in which the reader returns them.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "experiment/balanced_schedule.h"
#include "experiment/experiment_run.h"
#include "experiment/response_file_reader.h"
#include "testing/golden.h"
#include "testing/named_cases.h"
#include "testing/test_files.h"
#include "toolkit/shift_jis.h"

namespace kit::experiment {

namespace {

using namespace test_support;
using Reason = ResponseFileError::Reason;

StimulusSet Named(const std::vector<std::string>& utf8) {
  StimulusSet set;
  set.Count = static_cast<int>(utf8.size());
  // Stimuli are numbered from 1, so name s comes from utf8[s - 1].
  for (int s = 1; s <= set.Count; ++s) set.Names(s) = toolkit::ToShiftJis(utf8[static_cast<std::size_t>(s - 1)]);
  return set;
}

StimulusSet Numbered(int n) {
  std::vector<std::string> names;
  for (int s = 1; s <= n; ++s) names.push_back("刺激" + std::to_string(s));
  return Named(names);
}

// A whole run of a study; trial t answered right when rightChosen(t). Returns
// the expected responses in canonical pair order.
std::vector<int> RunStudy(const std::string& path, const StimulusSet& stimuli, const TrialOrder& order,
                          const std::function<bool(int)>& rightChosen) {
  ExperimentRun run;
  run.UseStudy(stimuli, order);
  run.CreateResponseFile(path);
  run.Start("被験者");
  std::vector<int> expected(static_cast<std::size_t>(order.Trials));
  for (int t = 1; t <= order.Trials; ++t) {
    const auto [left, right] = order.Entries(t);
    const bool r = rightChosen(t);
    const int i = std::min(left, right), j = std::max(left, right);
    // The response is 1 when the chosen stimulus is the lower-numbered of the pair and 2
    // otherwise, whatever its side: trial 5 left, 2 right, answered right picks 2, so pair (2, 5)
    // gets 1.
    expected[static_cast<std::size_t>(CanonicalPairPosition(i, j, stimuli.Count) - 1)] = (r ? right : left) == i ? 1 : 2;
    run.Respond(r);
  }
  run.CloseResponseFile();
  return expected;
}

TEST(StudyResponseFile, FiveStimuliInASeededOrderGiveTheCommittedFile) {
  test_support::TempDir dir;
  const StimulusSet stimuli = Named({"赤", "青", "緑", "黄", "白"});
  // Seed 3 fixes the order and choosing right on every third trial fixes the answers, so the file
  // comes out the same on each run.
  RunStudy(dir / "s.txt", stimuli, BalancedSchedule(5, 3), [](int t) { return t % 3 == 0; });
  EXPECT_TRUE(test_support::MatchesGolden(
      Read(dir / "s.txt"), test_support::SourceDir() / "experiment/tests/golden/five_stimuli_seed_3.response"));
}

struct StudyCase {
  const char* name;
  int stimuli;
  std::optional<std::uint64_t> seed;
};

class StudyReadBack : public test_support::NamedCaseTest<StudyCase> {};

TEST_P(StudyReadBack, ReadStudyResponseFileGivesTheSetTheOrderAndEveryResponse) {
  const StudyCase& c = GetParam();
  test_support::TempDir dir;
  const StimulusSet stimuli = Numbered(c.stimuli);
  const TrialOrder order = BalancedSchedule(c.stimuli, c.seed);
  // Seeding with the stimulus count makes each case's answers the same on every run.
  std::mt19937 random(static_cast<unsigned>(c.stimuli));
  const std::vector<int> expected = RunStudy(dir / "s.txt", stimuli, order, [&](int) { return random() % 2 == 1; });

  const std::string bytes = Read(dir / "s.txt");
  // One line per trial and per stimulus plus eight more: for five stimuli, 10 + 5 + 8 = 23 lines.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), order.Trials + c.stimuli + 8);
  const SubjectResponses read = ReadStudyResponseFile(bytes);
  EXPECT_EQ(read.SubjectName, toolkit::ToShiftJis("被験者"));
  EXPECT_TRUE(SameStimuli(read.Stimuli, stimuli));
  EXPECT_TRUE(SameOrder(read.Order, order));
  for (int k = 1; k <= order.Trials; ++k)
    EXPECT_EQ(read.Responses(k), expected[static_cast<std::size_t>(k - 1)]) << "pair " << k;
}

INSTANTIATE_TEST_SUITE_P(Studies, StudyReadBack,
                         test_support::NamedCases({StudyCase{"2Stimuli", 2, std::nullopt},
                                                   StudyCase{"3StimuliSeed1", 3, 1},
                                                   StudyCase{"5StimuliSeed9", 5, 9},
                                                   StudyCase{"8Stimuli", 8, std::nullopt},
                                                   StudyCase{"8StimuliSeed4", 8, 4},
                                                   StudyCase{"13StimuliSeed2", 13, 2},
                                                   StudyCase{"20StimuliSeed77", 20, 77}}),
                         test_support::CaseName);

// ReadResponseFile, the reader of the eight fruits' files, still takes only
// those.
TEST(StudyResponseFile, TheEightFruitReaderRefusesAFiveStimulusFile) {
  test_support::TempDir dir;
  RunStudy(dir / "s.txt", Numbered(5), BalancedSchedule(5), [](int) { return false; });
  try {
    ReadResponseFile(Read(dir / "s.txt"));
    ADD_FAILURE() << "accepted";
  } catch (const ResponseFileError& error) {
    EXPECT_EQ(error.Why(), Reason::DifferentSchedule) << error.Text();
  }
}

// A five-stimulus file, changed at one line.
std::string FiveChanged(int line, const std::string& text, bool cut = false) {
  // Each call writes a fresh file from a five-stimulus run in which every answer is the left one.
  test_support::TempDir dir;
  RunStudy(dir / "s.txt", Numbered(5), BalancedSchedule(5), [](int) { return false; });
  std::string bytes = Read(dir / "s.txt");
  std::vector<std::string> lines;
  // Only CRLF-ended lines are kept, so text after the last CRLF is dropped.
  for (std::size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  std::string out;
  for (int n = 1; n <= static_cast<int>(lines.size()); ++n) {
    // With cut, the file ends in the given text with no line ending, and every later line is lost.
    if (cut && n == line) return out + text;
    out += (n == line ? text : lines[static_cast<std::size_t>(n - 1)]) + "\r\n";
  }
  return out;
}

struct Rejected {
  const char* name;
  // A function, so each case writes its own study file only when its test runs.
  std::function<std::string()> bytes;
  Reason reason;
  int line;
};

class StudyReadRejects : public test_support::NamedCaseTest<Rejected> {};

TEST_P(StudyReadRejects, WithTheReasonAndTheLine) {
  const Rejected& c = GetParam();
  try {
    ReadStudyResponseFile(c.bytes());
    ADD_FAILURE() << "accepted";
  } catch (const ResponseFileError& error) {
    EXPECT_EQ(static_cast<int>(error.Why()), static_cast<int>(c.reason)) << error.Text();
    ASSERT_TRUE(error.Where());
    EXPECT_EQ(error.Where()->line, c.line) << error.Text();
  }
}

// Five stimuli, trial 1 showing 5 and 2: lines 1-10 schedule, 11 name, 13-14 pairs, 15 name, 16
// responses, 18-22 names, 23 empty.
INSTANTIATE_TEST_SUITE_P(
    FiveStimuli, StudyReadRejects,
    test_support::NamedCases({
        Rejected{"APairShownTwice", [] { return FiveChanged(4, "    2         5"); },
                 Reason::DifferentSchedule, 4},
        Rejected{"AStimulusBeyondFive", [] { return FiveChanged(2, "    6         1"); }, Reason::DifferentSchedule, 2},
        Rejected{"NineScheduleLines", [] { return FiveChanged(10, "Subject Name = 被験者"); },
                 Reason::DifferentSchedule, 10},
        Rejected{"ElevenResponses", [] { return FiveChanged(16, "  1  1  1  1  1  1  1  1  1  1  1"); },
                 Reason::NotAResponseFile, 16},
        Rejected{"PairsOfSixStimuli", [] { return FiveChanged(14, "  2  3  4  5  6  3  4  5  6  4"); },
                 Reason::NotAResponseFile, 14},
        Rejected{"ASixthName", [] { return FiveChanged(23, "六") + "\r\n"; }, Reason::DifferentStimulusSet, 23},
        Rejected{"CutInsideTheThirdName", [] { return FiveChanged(20, "刺", true); }, Reason::Incomplete, 20},
        Rejected{"LastEmptyLineMissing", [] { return FiveChanged(23, "", true); }, Reason::Incomplete, 23}}),
    test_support::CaseName);

}  // namespace

}  // namespace kit::experiment
