#include <QtGlobal>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "experiment/balanced_schedule.h"
#include "experiment/experiment_run.h"
#include "experiment/session.h"
#include "experiment/stimulus_file.h"
#include "toolkit/display.h"
#include "toolkit/errors.h"
#include "toolkit/qt/application.h"
#include "toolkit/qt/maximise.h"
#include "toolkit/text_file.h"
#include "wendro/command_line.h"
#include "wendro/experiment_window.h"

namespace kit::wendro {

namespace {

// The run state of the process, beside the window; one run per process.
experiment::ExperimentRun TheRun;

int ReportRefusal(const toolkit::KitError& error) {
  const std::string detail = error.Detail();
  std::fprintf(stderr, "wendro: %s%s\n", error.Text().c_str(), detail.empty() ? "" : (" (" + detail + ")").c_str());
  return 1;
}

// A file of the study, read whole, with `role` naming it in any error.
std::string ReadStudyPart(const std::string& path, const char* role, std::size_t limit) {
  toolkit::TextInput input(toolkit::FileSpec::Named(path).As(role));
  return input.ReadAll(limit);
}

// The session's settings: the study file's, under the options of the command
// line. Throws KitError naming the study file and the line.
experiment::SessionKeys SessionKeysOf(const StudyOptions& options) {
  experiment::SessionKeys given = options.session;
  if (!options.stimuliFile.empty()) given.stimuli = options.stimuliFile;
  if (options.studyFile.empty()) return given;
  try {
    const std::string text = ReadStudyPart(options.studyFile, "study file", experiment::MaxStudyFileSize);
    return experiment::Overlay(
        experiment::ReadStudyFile(text, std::filesystem::path(options.studyFile).parent_path().string()), given);
  } catch (toolkit::KitError& error) {
    error.NameFile(toolkit::DescribedFile("study file", options.studyFile));
    throw;
  }
}

// A study of its own replaces the designed one before the window opens, and
// a session reads its settings and instructions; a study file, stimulus file
// or instructions that cannot be used, or a log that already holds something,
// ends the program there. No file is created yet. Without options nothing
// changes. Returns the exit status of a refusal, or 0.
int PrepareStudy(const StudyOptions& options, experiment::Session& session) {
  try {
    const experiment::SessionKeys keys = SessionKeysOf(options);
    const std::string stimuliFile = keys.stimuli.value_or(std::string());
    if (!stimuliFile.empty() || options.seed) {
      experiment::StimulusSet stimuli = experiment::DesignedStimuli();
      if (!stimuliFile.empty()) {
        const std::string bytes = ReadStudyPart(stimuliFile, "stimulus file", experiment::MaxStimulusFileSize);
        try {
          stimuli = experiment::ReadStimulusFile(
              bytes, std::filesystem::path(stimuliFile).parent_path().string(), PictureProblem);
        } catch (toolkit::KitError& error) {
          error.NameFile(toolkit::DescribedFile("stimulus file", stimuliFile));
          throw;
        }
      }
      TheRun.UseStudy(stimuli, experiment::BalancedSchedule(stimuli.Count, options.seed));
    }
    if (!stimuliFile.empty()) TheRun.KeepIntact(stimuliFile, "stimulus file");
    if (!options.studyFile.empty()) TheRun.KeepIntact(options.studyFile, "study file");
    std::string instructions;
    if (keys.instructions) {
      const std::string bytes =
          ReadStudyPart(*keys.instructions, "instructions file", experiment::MaxInstructionsFileSize);
      try {
        instructions = experiment::InstructionsText(bytes);
      } catch (toolkit::KitError& error) {
        error.NameFile(toolkit::DescribedFile("instructions file", *keys.instructions));
        throw;
      }
      TheRun.KeepIntact(*keys.instructions, "instructions file");
    }
    session = experiment::SessionFrom(keys, std::move(instructions), !options.studyFile.empty());
    if (!options.logFile.empty()) experiment::RefuseFilledLog(options.logFile);
  } catch (const toolkit::KitError& error) {
    return ReportRefusal(error);
  }
  return 0;
}

// Once the window system is up: the response-time log is created. Returns
// the exit status of a failure, or 0.
int OpenLog(const StudyOptions& options) {
  if (options.logFile.empty()) return 0;
  try {
    TheRun.UseLog(options.logFile, options.seed);
  } catch (const toolkit::KitError& error) {
    return ReportRefusal(error);
  }
  return 0;
}

int ReportNoDisplay(const std::string& reason) {
  std::fprintf(stderr, "wendro: no display can be opened for the experiment window: %s\n", reason.c_str());
  return 2;
}

// While the window system starts, Qt's messages are held back. A display
// that is named but cannot be opened ends in Qt's fatal message, which would
// abort; the user is told instead that no display can be opened.
std::vector<std::string>* heldMessages = nullptr;

void WhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    ReportNoDisplay("the window system could not start (" + toolkit::DisplaySettings() + ")");
    std::fflush(stderr);
    _exit(2);
  }
  heldMessages->push_back(qFormatLogMessage(type, context, message).toStdString());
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
  experiment::Session session;
  if (const int status = PrepareStudy(line.study, session); status != 0) return status;
  if (!toolkit::DisplayNamedInEnvironment()) return ReportNoDisplay(toolkit::DisplaySettings());

  std::vector<std::string> held;
  heldMessages = &held;
  const QtMessageHandler previous = qInstallMessageHandler(WhileStarting);
  toolkit::Application application(argc, argv);
  qInstallMessageHandler(previous);
  heldMessages = nullptr;
  for (const std::string& message : held) std::fprintf(stderr, "%s\n", message.c_str());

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
