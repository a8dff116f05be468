#include "jobs.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "analysis_run.h"
#include "errors.h"
#include "report.h"

namespace {

FileSpec FileFor(const std::string& name) {
  return name == "-" ? FileSpec::Standard("-") : FileSpec::Named(name);
}

int RunBatch(const std::string& dataFile, const std::string& reportFile) {
  try {
    RunAnalysis(TheWorkspace(), FileFor(dataFile), FileFor(reportFile), UserReportStyle());
    return 0;
  } catch (const KitError& error) {
    if (!error.Where())
      std::fprintf(stderr, "orvik: %s\n", error.Text().c_str());
    else
      std::fprintf(stderr, "orvik: %s (%s)\n", error.Text().c_str(), error.WhereText().c_str());
    return 1;
  }
}

}  // namespace

int RunCommandJob(const CommandLine& command) {
  switch (command.job) {
    case Job::Help:
      std::fwrite(UsageText().data(), 1, UsageText().size(), stdout);
      return 0;
    case Job::Version:
      std::printf("orvik %s\n", KIT_VERSION);
      return 0;
    case Job::Batch:
      return RunBatch(command.names[0], command.names[1]);
    case Job::Window:
      break;
  }
  return ReportUsageProblem({"this job needs the window program"});
}
