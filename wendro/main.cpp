#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "experiment_run.h"
#include "experiment_window.h"
#include "qt/application.h"

namespace {

// The run state of the process, beside the window; one run per process.
ExperimentRun TheRun;

}  // namespace

int main(int argc, char** argv) {
  // Help, version and usage errors need no display: they are answered before
  // the window system is started.
  const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* problem = std::get_if<UsageProblem>(&parsed)) return ReportUsageProblem(*problem);
  switch (std::get<Job>(parsed)) {
    case Job::Help:
      std::fputs(std::string(UsageText()).c_str(), stdout);
      return 0;
    case Job::Version:
      std::fputs(VersionText().c_str(), stdout);
      return 0;
    case Job::Window:
      break;
  }

  toolkit::Application application(argc, argv);
  TForm1 form(TheRun);
  Form1 = &form;
  const int status = application.Run(form);
  Form1 = nullptr;
  return status;
}
