#include <cstdio>
#include <string>
#include <vector>

#include "experiment/experiment_run.h"
#include "experiment/session.h"
#include "toolkit/display.h"
#include "toolkit/errors.h"
#include "toolkit/qt/application.h"
#include "toolkit/qt/maximise.h"
#include "wendro/command_line.h"
#include "wendro/experiment_window.h"

namespace kit::wendro {

namespace {

// The run state of the process, beside the window; one run per process.
experiment::ExperimentRun TheRun;

// Prints the refusal on one line; returns the exit status 1.
int ReportRefusal(const toolkit::KitError& error) {
  std::fprintf(stderr, "wendro: %s\n", error.OneLine().c_str());
  return 1;
}

// Once the window system is up: the response-time log is created. Returns
// the exit status of a failure, or 0.
int OpenLog(const experiment::StudyOptions& options) {
  if (options.logFile.empty()) return 0;
  try {
    TheRun.UseLog(options.logFile, options.seed);
  } catch (const toolkit::KitError& error) {
    return ReportRefusal(error);
  }
  return 0;
}

void ReportNoDisplay(const std::string& reason) {
  std::fprintf(stderr, "wendro: no display can be opened for the experiment window: %s\n", reason.c_str());
}

}  // namespace

int Main(int argc, char** argv) {
  // Help, version, usage errors, unusable stimulus files and filled logs need
  // no display: they are answered before the window system is started.
  const ParsedWendroCommandLine parsed = ParseWendroCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* problem = std::get_if<UsageProblem>(&parsed)) return ReportUsageProblem(*problem);
  const WendroCommandLine& line = std::get<WendroCommandLine>(parsed);
  switch (line.job) {
    case WendroJob::Help:
      std::fputs(std::string(UsageText()).c_str(), stdout);
      return 0;
    case WendroJob::Version:
      std::fputs(VersionText().c_str(), stdout);
      return 0;
    case WendroJob::Window:
      break;
  }
  // A study of its own replaces the eight fruits before the window opens; a
  // study file, stimulus file or instructions that cannot be used, or a log
  // that already holds something, ends the program here, with no file made.
  experiment::Session session;
  try {
    session = experiment::PrepareStudy(line.study, TheRun, PictureProblem);
  } catch (const toolkit::KitError& error) {
    return ReportRefusal(error);
  }
  if (!toolkit::DisplayNamedInEnvironment()) {
    ReportNoDisplay(toolkit::DisplaySettings());
    return 2;
  }
  toolkit::Application application(argc, argv, ReportNoDisplay);

  // Only now, with a window to run in, is anything created.
  if (const int status = OpenLog(line.study); status != 0) return status;
  if (!line.study.IsSession()) {
    TForm1 form(TheRun);
    return application.Run(form, Form1);
  }
  TForm1 form(TheRun, session.fullscreen ? TForm1::MaximiseFunction([](QWidget& w) { toolkit::FullScreen(w); })
                                         : TForm1::MaximiseFunction([](QWidget& w) { toolkit::Maximise(w); }));
  form.UseSession(session, experiment::PracticePairs(TheRun.Stimuli().Count, session.practice, line.study.seed));
  return application.Run(form, Form1);
}

}  // namespace kit::wendro

int main(int argc, char** argv) { return kit::wendro::Main(argc, argv); }
