#include <QtGlobal>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "analysis/workspace.h"
#include "orvik/analysis_window.h"
#include "orvik/command_line.h"
#include "orvik/figure_export.h"
#include "orvik/jobs.h"
#include "orvik/plot_export.h"
#include "orvik/plot_window.h"
#include "plot/plot_state.h"
#include "toolkit/progress.h"
#include "toolkit/qt/application.h"

namespace kit::orvik {

namespace {

// The analysis of this process: the one run of the window, or of a batch job
// with a plot export. Static: its fixed arrays are too large for the stack.
analysis::AnalysisWorkspace processWorkspace;

}  // namespace

// The window program of `orvik`, which `orvik` execs for every job that needs
// the window system. Qt takes its own options first; the rest is the same
// command line as `orvik`'s, parsed by the same table. Named apart from
// `orvik`'s Main, so no two programs define the same function.
int WindowProgramMain(int argc, char** argv) {
  toolkit::SetProgramName(QStringLiteral("orvik"));

  const ParsedOrvikCommandLine given = ParseOrvikCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  const OrvikCommandLine* windowCommand = std::get_if<OrvikCommandLine>(&given);
  if (windowCommand != nullptr && windowCommand->job != OrvikJob::Window) {
    // A job without a window (a plot export) draws off the screen and needs
    // no display. Standard error belongs to the job's own messages; Qt's notes
    // about its environment (no runtime folder, say) mean nothing to a batch user.
    windowCommand = nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
      if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
    });
  }
  // For the window, the command as given (before Qt took its options) tells
  // the user how to run without a display when none can be opened.
  toolkit::Application::NoDisplayReport noDisplay;
  if (windowCommand != nullptr)
    noDisplay = [windowCommand](const std::string& reason) { ReportNoDisplay(*windowCommand, reason); };
  toolkit::Application application(argc, argv, std::move(noDisplay));

  std::vector<std::string> arguments;
  for (const QString& argument : application.Arguments().mid(1)) arguments.push_back(argument.toStdString());
  const ParsedOrvikCommandLine parsed = ParseOrvikCommandLine(arguments);
  if (const auto* problem = std::get_if<UsageProblem>(&parsed)) return ReportUsageProblem(*problem);
  const OrvikCommandLine& command = std::get<OrvikCommandLine>(parsed);
  if (!command.windowSystemOptions.empty())
    return ReportUsageProblem({"unknown option '" + command.windowSystemOptions.front() + "'"});
  if (command.job != OrvikJob::Window) {
    toolkit::ProgressLine progress(toolkit::StandardErrorProgress("orvik: "));
    return RunCommandJob(
        command, processWorkspace,
        [](const analysis::AnalysisWorkspace& workspace, const PlotExport& plot, toolkit::OutputGroup& outputs) {
          WritePlotFile(workspace, plot, outputs);
        },
        [](const analysis::AnalysisWorkspace& workspace, const analysis::StudyLabels& labels,
           const FigureExport& figure, const std::vector<analysis::ConfidenceEllipse>& ellipses,
           toolkit::OutputGroup& outputs) { return WriteFigureFile(workspace, labels, figure, ellipses, outputs);
        },
        &progress);
  }

  // What the plot windows share, for as long as the analysis window lives:
  // the last plot asked for, which Print reads, and the input layout that
  // Next puts back.
  plot::PlotState plotState;
  SavedInputLayout inputLayout;
  TForm1 form(processWorkspace, plotState, inputLayout);
  if (!command.names.empty())
    form.UseStartFileNames(QString::fromStdString(command.names[0]),
                           QString::fromStdString(command.names.size() > 1 ? command.names[1] : std::string()));
  return application.Run(form, Form1);
}

}  // namespace kit::orvik

int main(int argc, char** argv) { return kit::orvik::WindowProgramMain(argc, argv); }
