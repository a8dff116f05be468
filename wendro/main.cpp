#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "experiment/balanced_schedule.h"
#include "experiment/experiment_run.h"
#include "experiment/stimulus_file.h"
#include "toolkit/errors.h"
#include "toolkit/qt/application.h"
#include "toolkit/text_file.h"
#include "wendro/command_line.h"
#include "wendro/experiment_window.h"

namespace kit::wendro {

namespace {

// The run state of the process, beside the window; one run per process.
experiment::ExperimentRun TheRun;

// A study of its own replaces the designed one, and the response-time log is
// created, before the window opens; a stimulus file or log that cannot be used
// ends the program there. Without options nothing changes. Returns the exit
// status of a refusal, or 0.
int PrepareStudy(const StudyOptions& options) {
  try {
    if (!options.stimuliFile.empty() || options.seed) {
      experiment::StimulusSet stimuli = experiment::DesignedStimuli();
      if (!options.stimuliFile.empty()) {
        toolkit::TextInput input(toolkit::FileSpec::Named(options.stimuliFile).As("stimulus file"));
        const std::string bytes = input.ReadAll(experiment::MaxStimulusFileSize);
        try {
          stimuli = experiment::ReadStimulusFile(
              bytes, std::filesystem::path(options.stimuliFile).parent_path().string(), PictureProblem);
        } catch (toolkit::KitError& error) {
          error.NameFile(toolkit::DescribedFile("stimulus file", options.stimuliFile));
          throw;
        }
      }
      TheRun.UseStudy(stimuli, experiment::BalancedSchedule(stimuli.Count, options.seed));
    }
    if (!options.stimuliFile.empty()) TheRun.KeepIntact(options.stimuliFile, "stimulus file");
    if (!options.logFile.empty()) TheRun.UseLog(options.logFile, options.seed);
  } catch (const toolkit::KitError& error) {
    const std::string detail = error.Detail();
    std::fprintf(stderr, "wendro: %s%s\n", error.Text().c_str(), detail.empty() ? "" : (" (" + detail + ")").c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int Main(int argc, char** argv) {
  // Help, version, usage errors and unusable stimulus files need no display:
  // they are answered before the window system is started.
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
  if (const int status = PrepareStudy(line.study); status != 0) return status;

  toolkit::Application application(argc, argv);
  TForm1 form(TheRun);
  return application.Run(form, Form1);
}

}  // namespace kit::wendro

int main(int argc, char** argv) { return kit::wendro::Main(argc, argv); }
