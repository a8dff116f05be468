#include "orvik/jobs.h"

#include <gtest/gtest.h>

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

TEST(RunCommandJob, APlotExportDrawsFromTheJobsWorkspaceOnceTheReportIsComplete) {
  test_support::TempDir dir;
  const std::string data = (test_support::DataDir() / "example_3x2.txt").string();
  OrvikCommandLine command;
  command.job = OrvikJob::Batch;
  command.names = {data, dir / "r.txt"};
  PlotExport plot;
  plot.file = dir / "plot.png";
  command.plot = plot;
  auto workspace = NewWorkspace();
  const auto direct = AnalysedDirectly(data, dir / "direct.txt");

  std::vector<std::string> drawn;
  auto draw = [&](const analysis::AnalysisWorkspace& from, const PlotExport& plot) {
    EXPECT_EQ(&from, workspace.get()) << "the plot is drawn from another workspace";
    EXPECT_EQ(from.SolutionCount, direct->SolutionCount);
    EXPECT_EQ(Read(dir / "r.txt"), Read(dir / "direct.txt")) << "the report is not complete when the plot is drawn";
    drawn.push_back(plot.file);
  };
  const int status = RunCommandJob(command, *workspace, draw);

  EXPECT_EQ(status, 0);
  EXPECT_EQ(drawn, std::vector<std::string>{dir / "plot.png"});
}

}  // namespace

}  // namespace kit::orvik
