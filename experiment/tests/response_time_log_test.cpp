#include "experiment/response_time_log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "experiment/balanced_schedule.h"
#include "experiment/experiment_run.h"
#include "experiment/response_file_reader.h"
#include "testing/named_cases.h"
#include "testing/test_files.h"
#include "toolkit/csv.h"
#include "toolkit/shift_jis.h"

namespace kit::experiment {

namespace {

using namespace std::chrono_literals;
using namespace test_support;

TEST(ResponseTimeLogFormat, MillisecondsWithThreeDecimalsTruncated) {
  EXPECT_EQ(Milliseconds(0ns), "0.000");
  EXPECT_EQ(Milliseconds(999ns), "0.000");
  EXPECT_EQ(Milliseconds(1000ns), "0.001");
  EXPECT_EQ(Milliseconds(734'125'999ns), "734.125");
  EXPECT_EQ(Milliseconds(12s), "12000.000");
  EXPECT_EQ(Milliseconds(-5ms), "0.000");
}

// The log as a table; every line of it ends with CR LF.
toolkit::CsvTable ReadLog(const std::string& text) {
  EXPECT_TRUE(text.ends_with("\r\n")) << "the log does not end with CR LF";
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at)
    EXPECT_TRUE(at > 0 && text[at - 1] == '\r') << "a line feed without a carriage return at byte " << at;
  return toolkit::ReadCsv(text);
}

StimulusSet Labels(const std::vector<std::string>& utf8) {
  StimulusSet set;
  set.Count = static_cast<int>(utf8.size());
  for (int s = 1; s <= set.Count; ++s) set.Names(s) = toolkit::ToShiftJis(utf8[static_cast<std::size_t>(s - 1)]);
  return set;
}

class ResponseTimeLogRun : public ::testing::Test {
 protected:
  // A run whose clock advances by 100 ms + t ms + 250 us from the pair of
  // trial t on the screen to its answer.
  void StartRun(const StimulusSet& stimuli, std::optional<std::uint64_t> seed) {
    run_.UseStudy(stimuli, BalancedSchedule(stimuli.Count, seed));
    run_.UseLog(dir_ / "rt.csv", seed);
    run_.SetClock([this] { return now_; });
    run_.CreateResponseFile(dir_ / "s.txt");
    run_.Start("被験者");
  }
  void Answer(bool right) {
    run_.PairShown();
    now_ += 100ms + run_.CurrentTrial() * 1ms + 250us;
    run_.Respond(right);
    now_ += 3s;  // Next is slow; it does not count
  }

  test_support::TempDir dir_;
  ExperimentRun run_;
  std::chrono::nanoseconds now_ = 5s;
};

TEST_F(ResponseTimeLogRun, EveryRowAgreesWithTheResponseFileTrialByTrial) {
  const StimulusSet stimuli = Labels({"赤, 朱", "青", "\"緑\"", "黄", "白"});
  StartRun(stimuli, 2024);
  for (int t = 1; t <= run_.TrialTotal(); ++t) Answer(t % 3 != 0);
  run_.CloseResponseFile();

  const SubjectResponses file = ReadStudyResponseFile(Read(dir_ / "s.txt"));
  const toolkit::CsvTable log = ReadLog(Read(dir_ / "rt.csv"));
  ASSERT_EQ(log.rows.size(), 10u);
  EXPECT_EQ(log.header.fields, (std::vector<std::string>{"subject", "trial", "left", "right", "left_label",
                                                         "right_label", "choice", "rt_ms", "seed",
                                                         "interrupted"}));
  for (int t = 1; t <= 10; ++t) {
    SCOPED_TRACE("trial " + std::to_string(t));
    const std::vector<std::string>& row = log.rows[static_cast<std::size_t>(t - 1)].fields;
    ASSERT_EQ(row.size(), 10u);
    // The name as the response file holds it, in UTF-8.
    EXPECT_EQ(row[0], "被験者");
    EXPECT_EQ(row[0], toolkit::FromShiftJis(file.SubjectName));
    const int left = std::stoi(row[2]), right = std::stoi(row[3]);
    EXPECT_EQ(row[1], std::to_string(t));
    // The response file's head shows the same pair on the same sides.
    EXPECT_EQ(left, file.Order.Entries(t).Left);
    EXPECT_EQ(right, file.Order.Entries(t).Right);
    EXPECT_EQ(row[4], toolkit::FromShiftJis(stimuli.Names(left)));
    EXPECT_EQ(row[5], toolkit::FromShiftJis(stimuli.Names(right)));
    // The choice is the response the file holds for the pair.
    const int chosen = row[6] == "right" ? right : left;
    ASSERT_TRUE(row[6] == "left" || row[6] == "right") << row[6];
    const int i = std::min(left, right), j = std::max(left, right);
    EXPECT_EQ(file.Responses(CanonicalPairPosition(i, j, 5)), chosen == i ? 1 : 2);
    EXPECT_EQ(row[6], t % 3 != 0 ? "right" : "left");
    EXPECT_EQ(row[7], std::to_string(100 + t) + ".250");
    EXPECT_EQ(row[8], "2024");
    EXPECT_EQ(row[9], "0");
  }
}

// The question to stop the session, answered no while a pair is on the
// screen: that trial's time runs from the moment the question closed, and
// its row says 1; the trials around it are timed and marked as usual.
TEST_F(ResponseTimeLogRun, AnInterruptedTrialIsTimedFromTheQuestionAndMarked) {
  StartRun(Labels({"a", "b", "c", "d"}), 5);
  Answer(false);
  run_.PairShown();
  now_ += 11s;  // the question is open
  run_.PairInterrupted();
  now_ += 420ms;
  run_.Respond(true);
  // Asked twice in one trial: the time from the second.
  run_.PairShown();
  run_.PairInterrupted();
  now_ += 2s;
  run_.PairInterrupted();
  now_ += 300ms;
  run_.Respond(false);
  Answer(true);
  run_.CloseResponseFile();

  const toolkit::CsvTable log = ReadLog(Read(dir_ / "rt.csv"));
  ASSERT_EQ(log.rows.size(), 4u);
  std::vector<std::string> timed;
  for (const auto& row : log.rows) timed.push_back(row.fields[7] + " " + row.fields[9]);
  EXPECT_EQ(timed, (std::vector<std::string>{"101.250 0", "420.000 1", "300.000 1", "104.250 0"}));
}

TEST_F(ResponseTimeLogRun, ARunClosedEarlyKeepsEveryFinishedTrialAndNoSeedIsEmpty) {
  StartRun(Labels({"a", "b", "c", "d", "e", "f"}), std::nullopt);
  for (int t = 1; t <= 4; ++t) Answer(false);
  // What is on the disk before the window closes already holds the four rows.
  EXPECT_EQ(ReadLog(Read(dir_ / "rt.csv")).rows.size(), 4u);
  run_.CloseResponseFile();
  const toolkit::CsvTable log = ReadLog(Read(dir_ / "rt.csv"));
  ASSERT_EQ(log.rows.size(), 4u);
  for (int t = 1; t <= 4; ++t) EXPECT_EQ(log.rows[static_cast<std::size_t>(t - 1)].fields[8], "") << "trial " << t;
}

TEST(ResponseTimeLog, AFolderThatDoesNotExistIsNamedInTheError) {
  test_support::TempDir dir;
  try {
    ResponseTimeLog log(dir / "none/rt.csv", std::nullopt);
    ADD_FAILURE() << "created";
  } catch (const toolkit::KitError& error) {
    EXPECT_NE(error.Detail().find("response-time log"), std::string::npos) << error.Detail();
  }
}

// A log that already holds rows (the last subject's, when the same command
// line is run again) is refused and kept; an empty file is taken.
TEST(ResponseTimeLog, AFileThatHoldsSomethingIsRefusedAndKeptAnEmptyOneIsTaken) {
  test_support::TempDir dir;
  const std::string earlier = "trial,left,right,left_label,right_label,choice,rt_ms,seed\r\n1,1,2,a,b,left,500.000,\r\n";
  Write(dir / "filled.csv", earlier);
  try {
    ResponseTimeLog log(dir / "filled.csv", std::nullopt);
    ADD_FAILURE() << "created over a filled log";
  } catch (const toolkit::KitError& error) {
    EXPECT_EQ(error.Text() + " (" + error.Detail() + ")",
              "the response-time log already holds something. (response-time log \"" + (dir / "filled.csv") +
                  "\": it would be emptied; name a new log, or remove this one first)");
  }
  EXPECT_EQ(Read(dir / "filled.csv"), earlier);

  Write(dir / "empty.csv", "");
  ResponseTimeLog log(dir / "empty.csv", std::nullopt);
  log.Close();
  EXPECT_EQ(Read(dir / "empty.csv"),
            "subject,trial,left,right,left_label,right_label,choice,rt_ms,seed,interrupted\r\n");
}

// What a log left by an earlier start holds decides whether the next start
// with the same name takes it: a start that ended before its first trial
// (Exit on the GO screen, a refused response file name) leaves the header
// alone, which is not "something". Anything else is kept, byte for byte.
const std::string HeaderLine = "subject,trial,left,right,left_label,right_label,choice,rt_ms,seed,interrupted";
// The headers of the logs from before the interrupted column and from before
// the subject column.
const std::string HeaderWithoutInterruptedLine = "subject,trial,left,right,left_label,right_label,choice,rt_ms,seed";
const std::string OldHeaderLine = "trial,left,right,left_label,right_label,choice,rt_ms,seed";

struct EarlierLog {
  const char* name;
  std::optional<std::string> content;  // nothing: no file
  bool taken;
};

class ResponseTimeLogOverAnEarlierFile : public test_support::NamedCaseTest<EarlierLog> {};

TEST_P(ResponseTimeLogOverAnEarlierFile, IsTakenOnlyWhenItHoldsNoRowAndNothingElse) {
  const EarlierLog& c = GetParam();
  test_support::TempDir dir;
  const std::string path = dir / "rt.csv";
  if (c.content) Write(path, *c.content);
  if (c.taken) {
    EXPECT_NO_THROW(RefuseFilledLog(path));
    ResponseTimeLog log(path, 17);
    log.WriteTrial("S 1", 1, 2, 1, "b", "a", true, 250ms, false);
    log.WriteTrial("S 1", 2, 3, 1, "c", "a", false, 1500ms, true);
    log.Close();
    EXPECT_EQ(Read(path), HeaderLine + "\r\nS 1,1,2,1,b,a,right,250.000,17,0\r\nS 1,2,3,1,c,a,left,1500.000,17,1\r\n");
    return;
  }
  EXPECT_THROW(RefuseFilledLog(path), toolkit::KitError);
  EXPECT_THROW(ResponseTimeLog(path, 17), toolkit::KitError);
  EXPECT_EQ(Read(path), *c.content);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, ResponseTimeLogOverAnEarlierFile,
    test_support::NamedCases({
        EarlierLog{"NoFile", std::nullopt, true},
        EarlierLog{"Empty", "", true},
        EarlierLog{"TheHeaderAlone", HeaderLine + "\r\n", true},
        EarlierLog{"TheHeaderWithoutTheSubjectColumnAlone", OldHeaderLine + "\r\n", true},
        EarlierLog{"TheHeaderWithoutTheInterruptedColumnAlone", HeaderWithoutInterruptedLine + "\r\n", true},
        EarlierLog{"TheHeaderWithoutTheInterruptedColumnAndARow",
                   HeaderWithoutInterruptedLine + "\r\nS,1,1,2,a,b,left,500.000,\r\n", false},
        EarlierLog{"TheHeaderWithoutTheSubjectColumnAndARow", OldHeaderLine + "\r\n1,1,2,a,b,left,500.000,\r\n", false},
        EarlierLog{"TheHeaderAndARow", HeaderLine + "\r\n1,1,2,a,b,left,500.000,\r\n", false},
        EarlierLog{"TheHeaderWithoutItsLineEnd", HeaderLine, false},
        EarlierLog{"TheHeaderEndingInALineFeedAlone", HeaderLine + "\n", false},
        EarlierLog{"TheHeaderTwice", HeaderLine + "\r\n" + HeaderLine + "\r\n", false},
        EarlierLog{"AnotherHeaderOfTheSameLength", std::string(HeaderLine.size(), 'x') + "\r\n", false},
        EarlierLog{"ALineEndAlone", "\r\n", false},
    }),
    test_support::CaseName);

}  // namespace

}  // namespace kit::experiment
