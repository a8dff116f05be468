#include "orvik/jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/report.h"
#include "analysis/workspace.h"
#include "testing/test_files.h"

namespace kit::orvik {

namespace {

using test_support::Read;

std::string LabelOf(const analysis::ShortLabel& label) {
  return std::string(label.bytes.data(), static_cast<std::size_t>(label.length));
}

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
  const Case cases[] = {
      // What would fail the batch fails the check: it computes as the batch does.
      {"--check reads the file and computes as the batch does, writing no report", OrvikJob::Check, true},
      {"--batch runs the whole analysis", OrvikJob::Batch, true},
  };
  const std::string data = (test_support::DataDir() / "example_3x2.txt").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    OrvikCommandLine command;
    command.job = c.job;
    command.names = {data};
    if (c.job == OrvikJob::Batch) command.names.push_back(dir / "r.txt");
    auto workspace = NewWorkspace();

    EXPECT_EQ(RunCommandJob(command, *workspace), 0);

    const auto direct = AnalysedDirectly(data, dir / "direct.txt");
    EXPECT_EQ(workspace->StimulusCount, direct->StimulusCount);
    EXPECT_EQ(workspace->SubjectCount, direct->SubjectCount);
    EXPECT_EQ(LabelOf(workspace->StimulusLabels(3)), LabelOf(direct->StimulusLabels(3)));
    EXPECT_EQ(workspace->SolutionCount, c.computes ? direct->SolutionCount : 0);
    if (!c.computes) continue;
    ASSERT_GT(direct->SolutionCount, 0);
    for (int k = 1; k <= direct->SolutionCount; ++k)
      for (int i = 1; i <= direct->StimulusCount; ++i)
        EXPECT_EQ(workspace->StimulusScores(i, k), direct->StimulusScores(i, k))
            << "stimulus " << i << ", solution " << k;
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
  auto draw = [&](const analysis::AnalysisWorkspace& from, const PlotExport& plot, toolkit::OutputGroup& outputs) {
    EXPECT_EQ(&from, workspace.get()) << "the plot is drawn from another workspace";
    EXPECT_EQ(from.SolutionCount, direct->SolutionCount);
    EXPECT_FALSE(std::filesystem::exists(dir / "r.txt")) << "the report replaced its name before the plot was written";
    EXPECT_FALSE(std::filesystem::exists(dir / "s.csv")) << "the CSV replaced its name before the plot was written";
    toolkit::TextOutput file(toolkit::FileSpec::Named(plot.file), nullptr, toolkit::TextOutput::Replacement::WhenComplete);
    file.Write("plot");
    file.CloseInto(outputs);
    drawn.push_back(plot.file);
  };
  const int status = RunCommandJob(command, *workspace, draw);

  EXPECT_EQ(status, 0);
  EXPECT_EQ(drawn, std::vector<std::string>{dir / "plot.png"});
  EXPECT_EQ(Read(dir / "r.txt"), Read(dir / "direct.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "s.csv"));
  EXPECT_EQ(Read(dir / "plot.png"), "plot");
}

TEST(RunCommandJob, ABatchWhosePlotFailsStillReplacesTheReportAndTheCsvItCompleted) {
  test_support::TempDir dir;
  const std::string data = (test_support::DataDir() / "example_3x2.txt").string();
  test_support::Write(dir.path() / "r.txt", "old report");
  test_support::Write(dir.path() / "s.csv", "old scores");
  test_support::Write(dir.path() / "plot.png", "old plot");
  const OrvikCommandLine command = BatchWithScoresAndPlot(data, dir);
  auto workspace = NewWorkspace();

  auto failingDraw = [](const analysis::AnalysisWorkspace&, const PlotExport& plot, toolkit::OutputGroup&) {
    toolkit::TextOutput file(toolkit::FileSpec::Named(plot.file), nullptr, toolkit::TextOutput::Replacement::WhenComplete);
    file.Write("half a plot");
    throw toolkit::KitError("the plot cannot be drawn");
  };
  EXPECT_EQ(RunCommandJob(command, *workspace, failingDraw), 1);

  const auto direct = AnalysedDirectly(data, dir / "direct.txt");
  EXPECT_EQ(Read(dir / "r.txt"), Read(dir / "direct.txt"));
  EXPECT_NE(Read(dir / "s.csv"), "old scores");
  EXPECT_EQ(Read(dir / "plot.png"), "old plot");
  EXPECT_EQ(FileNamesIn(dir.path()), (std::vector<std::string>{"direct.txt", "plot.png", "r.txt", "s.csv"}))
      << "a new file was left beside the old ones";
}

}  // namespace

}  // namespace kit::orvik
