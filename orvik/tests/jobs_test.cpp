/*
 * Tests RunCommandJob, which runs a parsed OrvikCommandLine in a workspace the caller owns, by
 * comparing what it leaves there and on disk with a direct RunAnalysis of the same data into a
 * fresh workspace. The job also takes a plot-drawing callback and a progress sink, and the tests
 * pass recording versions of both to see what the job hands them and in what order. Output files
 * are checked to appear only together, once each is complete. When a later output fails, the
 * completed outputs must replace the old files while the failed one leaves its old file. The tests
 * expect status 0 for jobs that succeed and 1 for jobs that fail.
 */
#include "orvik/jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/report.h"
#include "analysis/workspace.h"
#include "testing/test_files.h"
#include "toolkit/progress.h"

namespace kit::orvik {

namespace {

using test_support::Read;

// Copies only the first `length` bytes of the fixed-size buffer, so two labels compare equal on
// their used bytes alone.
std::string LabelOf(const analysis::ShortLabel& label) {
  return std::string(label.bytes.data(), static_cast<std::size_t>(label.length));
}

// Sorted because directory iteration order is unspecified; a sorted list lets a test compare a
// folder's whole content with one expected vector.
std::vector<std::string> FileNamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::unique_ptr<analysis::AnalysisWorkspace> NewWorkspace() { return std::make_unique<analysis::AnalysisWorkspace>(); }

// The analysis of `data` as the window runs it, for comparison.
std::unique_ptr<analysis::AnalysisWorkspace> AnalysedDirectly(const std::string& data, const std::string& report) {
  auto workspace = NewWorkspace();
  // The report goes to `report` so a test can compare the job's report file with this one byte for
  // byte.
  analysis::RunAnalysis(*workspace, toolkit::FileSpec::Named(data), toolkit::FileSpec::Named(report),
                        analysis::UserReportStyle());
  return workspace;
}

// The program hands its own workspace to the job: the job reads and computes
// there and nowhere else.
TEST(RunCommandJob, BatchAndCheckWorkInTheWorkspaceTheyAreGiven) {
  struct Case {
    const char* name;
    OrvikJob job;
    bool computes;  // the scores are there afterwards, as a direct run leaves them
  };
  // Both cases set `computes` to true, so every case reaches the score comparison; only the batch
  // case goes on to compare reports.
  const Case cases[] = {
      // What would fail the batch fails the check: it computes as the batch does.
      {"--check reads the file and computes as the batch does, writing no report", OrvikJob::Check, true},
      {"--batch runs the whole analysis", OrvikJob::Batch, true},
  };
  const std::string data = (test_support::DataDir() / "example_3x2.txt").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder per case, so one case's r.txt and direct.txt never meet the next case.
    test_support::TempDir dir;
    OrvikCommandLine command;
    command.job = c.job;
    command.names = {data};
    // A batch is given the data file and then the report name; a check is given the data file
    // alone.
    if (c.job == OrvikJob::Batch) command.names.push_back(dir / "r.txt");
    auto workspace = NewWorkspace();

    EXPECT_EQ(RunCommandJob(command, *workspace), 0);

    // The direct run gets its own workspace, so equal counts, labels and scores show that the job
    // filled the workspace it was handed.
    const auto direct = AnalysedDirectly(data, dir / "direct.txt");
    EXPECT_EQ(workspace->StimulusCount, direct->StimulusCount);
    EXPECT_EQ(workspace->SubjectCount, direct->SubjectCount);
    EXPECT_EQ(LabelOf(workspace->StimulusLabels(3)), LabelOf(direct->StimulusLabels(3)));
    EXPECT_EQ(workspace->SolutionCount, c.computes ? direct->SolutionCount : 0);
    if (!c.computes) continue;
    ASSERT_GT(direct->SolutionCount, 0);
    // Indexes are 1-based for stimulus i and solution k; every score up to the direct run's counts
    // must match exactly, not merely closely.
    for (int k = 1; k <= direct->SolutionCount; ++k)
      for (int i = 1; i <= direct->StimulusCount; ++i)
        EXPECT_EQ(workspace->StimulusScores(i, k), direct->StimulusScores(i, k))
            << "stimulus " << i << ", solution " << k;
    // Only a batch writes r.txt, so a check stops after the scores.
    if (c.job == OrvikJob::Check) continue;
    EXPECT_EQ(Read(dir / "r.txt"), Read(dir / "direct.txt"));
  }
}

// --batch DATA r.txt --scores-csv s.csv --plot plot.png, all in `dir`.
OrvikCommandLine BatchWithScoresAndPlot(const std::string& data, const test_support::TempDir& dir) {
  OrvikCommandLine command;
  command.job = OrvikJob::Batch;
  command.names = {data, dir / "r.txt"};
  command.scoresCsv = dir / "s.csv";
  command.plot = PlotExport{.file = dir / "plot.png"};
  return command;
}

TEST(RunCommandJob, APlotExportDrawsFromTheJobsWorkspaceAndAllOutputsAppearTogether) {
  test_support::TempDir dir;
  const std::string data = (test_support::DataDir() / "example_3x2.txt").string();
  const OrvikCommandLine command = BatchWithScoresAndPlot(data, dir);
  auto workspace = NewWorkspace();
  const auto direct = AnalysedDirectly(data, dir / "direct.txt");

  std::vector<std::string> drawn;
  // The draw callback records each call and checks that it gets the job's own workspace, already
  // analysed, before the report and CSV are visible under their names.
  auto draw = [&](const analysis::AnalysisWorkspace& from, const PlotExport& plot, toolkit::OutputGroup& outputs) {
    EXPECT_EQ(&from, workspace.get()) << "the plot is drawn from another workspace";
    EXPECT_EQ(from.SolutionCount, direct->SolutionCount);
    EXPECT_FALSE(std::filesystem::exists(dir / "r.txt")) << "the report replaced its name before the plot was written";
    EXPECT_FALSE(std::filesystem::exists(dir / "s.csv")) << "the CSV replaced its name before the plot was written";
    // WhenComplete with CloseInto puts the plot into the job's OutputGroup, so it is expected to
    // appear together with the report and CSV rather than at once.
    toolkit::TextOutput file(toolkit::FileSpec::Named(plot.file), nullptr, toolkit::TextOutput::Replacement::WhenComplete);
    file.Write("plot");
    file.CloseInto(outputs);
    drawn.push_back(plot.file);
  };
  const int status = RunCommandJob(command, *workspace, draw);

  EXPECT_EQ(status, 0);
  // Exactly one call, for the requested plot file name.
  EXPECT_EQ(drawn, std::vector<std::string>{dir / "plot.png"});
  EXPECT_EQ(Read(dir / "r.txt"), Read(dir / "direct.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "s.csv"));
  EXPECT_EQ(Read(dir / "plot.png"), "plot");
}

TEST(RunCommandJob, ABatchWhosePlotFailsStillReplacesTheReportAndTheCsvItCompleted) {
  test_support::TempDir dir;
  const std::string data = (test_support::DataDir() / "example_3x2.txt").string();
  // Old contents under every output name show which files the failed job replaced and which it
  // left alone.
  test_support::Write(dir.path() / "r.txt", "old report");
  test_support::Write(dir.path() / "s.csv", "old scores");
  test_support::Write(dir.path() / "plot.png", "old plot");
  const OrvikCommandLine command = BatchWithScoresAndPlot(data, dir);
  auto workspace = NewWorkspace();

  // Writes part of a plot and throws before CloseInto, so this output never joins the group; the
  // TextOutput is destroyed during unwinding.
  auto failingDraw = [](const analysis::AnalysisWorkspace&, const PlotExport& plot, toolkit::OutputGroup&) {
    toolkit::TextOutput file(toolkit::FileSpec::Named(plot.file), nullptr, toolkit::TextOutput::Replacement::WhenComplete);
    file.Write("half a plot");
    throw toolkit::KitError("the plot cannot be drawn");
  };
  // A plot failure makes the whole job return 1, even though the report and CSV were completed.
  EXPECT_EQ(RunCommandJob(command, *workspace, failingDraw), 1);

  const auto direct = AnalysedDirectly(data, dir / "direct.txt");
  EXPECT_EQ(Read(dir / "r.txt"), Read(dir / "direct.txt"));
  // The new CSV's content is not compared, only that it replaced the old one.
  EXPECT_NE(Read(dir / "s.csv"), "old scores");
  EXPECT_EQ(Read(dir / "plot.png"), "old plot");
  // direct.txt comes from AnalysedDirectly above; any fifth name would be a file the abandoned
  // plot or the replacements left behind.
  EXPECT_EQ(FileNamesIn(dir.path()), (std::vector<std::string>{"direct.txt", "plot.png", "r.txt", "s.csv"}))
      << "a new file was left beside the old ones";
}

// What a job told its progress, phase by phase: each phase's fractions in the
// order reported, closed by Done().
class RecordedProgress : public toolkit::Progress {
 public:
  struct Phase {
    std::string name;
    std::vector<double> fractions;
    bool done = false;
  };

  // Opens a new phase when there is none, when the last was ended by Done(), or when the name
  // changes: Report("a", 0), Report("a", 0.5), Done(), Report("a", 0) records two phases named
  // "a". The lock is needed because the bootstrap reports from more than one thread.
  void Report(std::string_view phase, double fraction) override {
    std::lock_guard lock(mutex_);
    if (phases.empty() || phases.back().done || phases.back().name != phase) phases.push_back({std::string(phase), {}, false});
    phases.back().fractions.push_back(fraction);
  }
  // Done() before any Report() is ignored.
  void Done() override {
    std::lock_guard lock(mutex_);
    if (!phases.empty()) phases.back().done = true;
  }

  // Public so tests read it after the job has returned, when no thread still reports.
  std::vector<Phase> phases;

 private:
  std::mutex mutex_;
};

// A long-format study of `subjects` subjects judging the 10 pairs of 5
// stimuli, some 4 MB: more than one read of the reader. `lastChoice`
// replaces the last row's choice.
std::string LongStudy(int subjects, const std::string& lastChoice = "left") {
  // Five columns; the note column only lengthens each row.
  std::string text = "subject,left_label,right_label,choice,note\n";
  for (int s = 0; s < subjects; ++s)
    for (int i = 1; i <= 5; ++i)
      for (int j = i + 1; j <= 5; ++j) {
        // Pair (4, 5) is the only pair with i == 4 and the last one generated for a subject, so
        // `last` marks the file's final row.
        const bool last = s == subjects - 1 && i == 4;
        // Choices follow (s*7 + i*3 + j) % 5: for subject 0, pair (1, 2) gives 5 % 5 = 0, "left",
        // and pair (1, 5) gives 8 % 5 = 3, "right".
        text += "subject " + std::to_string(s) + "," + std::to_string(i) + " stimulus," + std::to_string(j) + " stimulus" +
                "," + (last ? lastChoice : (s * 7 + i * 3 + j) % 5 < 3 ? "left" : "right") +
                ",a note to make the row longer\n";
      }
  return text;
}

// Fractions are compared exactly: a phase must start at 0, never fall, and end at `last`.
void ExpectRisingTo(const RecordedProgress::Phase& phase, double last) {
  SCOPED_TRACE(phase.name);
  ASSERT_FALSE(phase.fractions.empty());
  EXPECT_EQ(phase.fractions.front(), 0);
  EXPECT_TRUE(std::is_sorted(phase.fractions.begin(), phase.fractions.end()));
  EXPECT_EQ(phase.fractions.back(), last);
  EXPECT_TRUE(phase.done) << "the phase was not ended";
}

TEST(RunCommandJob, TheLongFormatsReadingAndTheBootstrapShowTheirProgressEachEndedInTurn) {
  test_support::TempDir dir;
  const std::string data = dir / "panel.csv";
  test_support::Write(data, LongStudy(8000));
  OrvikCommandLine command;
  command.job = OrvikJob::Batch;
  command.names = {data, dir / "r.txt"};
  command.bootstrap = BootstrapRequest{.replicates = 100, .seed = 1, .csv = dir / "b.csv"};
  auto workspace = NewWorkspace();
  RecordedProgress progress;

  // The two {} arguments are passed empty; no plot is asked for, and only the progress sink is of
  // interest.
  ASSERT_EQ(RunCommandJob(command, *workspace, {}, {}, &progress), 0);

  // Any phase besides the reading and the bootstrap would break this count.
  ASSERT_EQ(progress.phases.size(), 2u);
  const RecordedProgress::Phase& reading = progress.phases[0];
  EXPECT_EQ(reading.name, "reading data file \"" + data + "\"");
  ExpectRisingTo(reading, 1);
  // At least three fractions strictly between 0 and 1 show that the large file was reported in
  // several parts.
  EXPECT_GE(std::count_if(reading.fractions.begin(), reading.fractions.end(), [](double f) { return f > 0 && f < 1; }),
            3)
      << "the file was read in several parts, each told";
  // Each replicate as it begins, from both threads, in order.
  const RecordedProgress::Phase& bootstrap = progress.phases[1];
  EXPECT_EQ(bootstrap.name, "bootstrap");
  // With 100 replicates each reported as it begins, the expected fractions run from 0 to 0.99, one
  // per replicate, so the bootstrap phase never reports 1.
  ExpectRisingTo(bootstrap, 0.99);
  EXPECT_EQ(bootstrap.fractions.size(), 100u);
}

TEST(RunCommandJob, AReadingThatFailsOrIsOnlyCheckedEndsItsProgressToo) {
  test_support::TempDir dir;
  struct Case {
    const char* name;
    OrvikJob job;
    std::string lastChoice;
    int status;
  };
  const Case cases[] = {
      {"a batch whose last row has a wrong choice", OrvikJob::Batch, "neither", 1},
      {"a check that reads cleanly", OrvikJob::Check, "left", 0},
      {"a check whose last row has a wrong choice", OrvikJob::Check, "neither", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = dir / "panel.csv";
    // The same path is rewritten for each case; only the last row's choice decides whether reading
    // fails.
    test_support::Write(data, LongStudy(8000, c.lastChoice));
    OrvikCommandLine command;
    command.job = c.job;
    command.names = {data};
    if (c.job == OrvikJob::Batch) command.names.push_back(dir / "r.txt");
    auto workspace = NewWorkspace();
    RecordedProgress progress;
    // Captured so the job's messages are printed only when the status check fails.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = RunCommandJob(command, *workspace, {}, {}, &progress);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << "standard output:\n" << out << "standard error:\n" << err;
    // One phase in all three cases: a failing batch never gets past reading and a check has no
    // later phase, yet reading must still reach 1 and be ended.
    ASSERT_EQ(progress.phases.size(), 1u);
    ExpectRisingTo(progress.phases[0], 1);
  }
}

}  // namespace

}  // namespace kit::orvik
