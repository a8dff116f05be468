// wendro's response-time logs as orvik's long format reads them: a log as
// the run writes it now, with its `interrupted` column, and the same rows in
// the layout from before that column give the same study; two logs joined
// header and all give two subjects.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/long_format.h"
#include "analysis/workspace.h"
#include "experiment/balanced_schedule.h"
#include "experiment/experiment_run.h"
#include "testing/test_files.h"
#include "toolkit/shift_jis.h"

namespace kit::study {

namespace {

using namespace std::chrono_literals;

// The log of a whole run of `labels`, answered right on every third trial,
// with one trial interrupted.
std::string LogOfARun(const test_support::TempDir& dir, const std::vector<std::string>& labels, const std::string& name) {
  experiment::StimulusSet stimuli;
  stimuli.Count = static_cast<int>(labels.size());
  for (int s = 1; s <= stimuli.Count; ++s) stimuli.Names(s) = toolkit::ToShiftJis(labels[static_cast<std::size_t>(s - 1)]);
  experiment::ExperimentRun run;
  std::chrono::nanoseconds now = 1s;
  run.SetClock([&now] { return now; });
  run.UseStudy(stimuli, experiment::BalancedSchedule(stimuli.Count, 9));
  run.UseLog(dir / (name + ".csv"), 9);
  run.CreateResponseFile(dir / (name + ".txt"));
  run.Start(name);
  for (int t = 1; t <= run.TrialTotal(); ++t) {
    run.PairShown();
    now += 300ms;
    if (t == 2) run.PairInterrupted();
    now += 200ms;
    run.Respond(t % 3 == 0);
  }
  run.CloseResponseFile();
  return test_support::Read(dir / (name + ".csv"));
}

// The same rows without the last column, as the logs were written before it.
std::string WithoutTheLastColumn(const std::string& log) {
  std::string out;
  for (std::size_t start = 0, end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = log.substr(start, end - start);
    out += line.substr(0, line.rfind(',')) + "\r\n";
  }
  return out;
}

// The study as read: each subject's responses in the report's pair order.
std::vector<std::vector<int>> Study(const std::string& content, int* repeatedHeaders = nullptr) {
  auto workspace = std::make_unique<analysis::AnalysisWorkspace>();
  analysis::LongFormatReading reading;
  analysis::ReadLongContent(content, *workspace, analysis::IncompleteSubjects::Refused, &reading);
  if (repeatedHeaders != nullptr) *repeatedHeaders = reading.repeatedHeaders;
  std::vector<std::vector<int>> study;
  for (int s = 1; s <= workspace->SubjectCount; ++s) {
    study.emplace_back();
    for (int k = 1; k <= workspace->PairCount; ++k) study.back().push_back(workspace->Responses(s, k));
  }
  return study;
}

TEST(WendroLogsInTheLongFormat, WithAndWithoutTheInterruptedColumnReadAlike) {
  test_support::TempDir dir;
  const std::string now = LogOfARun(dir, {"緑茶", "紅茶", "ほうじ茶", "麦茶", "抹茶"}, "s1");
  ASSERT_TRUE(now.starts_with("subject,trial,left,right,left_label,right_label,choice,rt_ms,seed,interrupted\r\n"));
  ASSERT_NE(now.find(",500.000,9,0\r\n"), std::string::npos) << now;
  ASSERT_NE(now.find(",200.000,9,1\r\n"), std::string::npos) << now;
  const std::string before = WithoutTheLastColumn(now);
  ASSERT_TRUE(before.starts_with("subject,trial,left,right,left_label,right_label,choice,rt_ms,seed\r\n"));

  const std::vector<std::vector<int>> study = Study(now);
  ASSERT_EQ(study.size(), 1u);
  ASSERT_EQ(study[0].size(), 10u);
  EXPECT_EQ(Study(before), study);
  int repeated = 0;
  const std::vector<std::vector<int>> twice = Study(now + LogOfARun(dir, {"緑茶", "紅茶", "ほうじ茶", "麦茶", "抹茶"}, "s2"), &repeated);
  EXPECT_EQ(repeated, 1);
  EXPECT_EQ(twice, (std::vector<std::vector<int>>{study[0], study[0]}));
}

}  // namespace

}  // namespace kit::study
