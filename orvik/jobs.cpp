#include "jobs.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "analysis_run.h"
#include "errors.h"
#include "merge_job.h"
#include "report.h"
#include "scores_csv.h"
#include "text_file.h"

namespace {

FileSpec FileFor(const std::string& name) {
  return name == "-" ? FileSpec::Standard("-") : FileSpec::Named(name);
}

void ReportFailure(const KitError& error) {
  if (!error.Where())
    std::fprintf(stderr, "orvik: %s\n", error.Text().c_str());
  else
    std::fprintf(stderr, "orvik: %s (%s)\n", error.Text().c_str(), error.WhereText().c_str());
}

int RunBatch(const CommandLine& command, const PlotWriter& writePlot) {
  try {
    RunAnalysis(TheWorkspace(), FileFor(command.names[0]), FileFor(command.names[1]), UserReportStyle());
    if (command.scoresCsv) {
      TextOutput csv(FileFor(*command.scoresCsv), nullptr);
      csv.Write(ScoresCsv(TheWorkspace()));
      csv.Close();
    }
    if (command.plot) writePlot(TheWorkspace(), *command.plot);
    return 0;
  } catch (const KitError& error) {
    ReportFailure(error);
    return 1;
  }
}

}  // namespace

int RunCommandJob(const CommandLine& command, const PlotWriter& writePlot) {
  switch (command.job) {
    case Job::Help:
      std::fwrite(UsageText().data(), 1, UsageText().size(), stdout);
      return 0;
    case Job::Version:
      std::printf("orvik %s\n", KIT_VERSION);
      return 0;
    case Job::Batch:
      if (command.plot && !writePlot) break;
      return RunBatch(command, writePlot);
    case Job::Merge:
      try {
        MergeResponseFiles(command.names, command.output);
        return 0;
      } catch (const KitError& error) {
        ReportFailure(error);
        return 1;
      }
    case Job::Window:
      break;
  }
  return ReportUsageProblem({"this job needs the window program"});
}
