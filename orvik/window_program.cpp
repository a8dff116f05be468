#include <cstdio>
#include <string>
#include <vector>

#include "analysis_window.h"
#include "command_line.h"
#include "jobs.h"
#include "plot_export.h"
#include "qt/application.h"
#include "workspace.h"

// The window program of `orvik`, which `orvik` execs for every job that needs
// the window system. Qt takes its own options first; the rest is the same
// command line as `orvik`'s, parsed by the same table.
int main(int argc, char** argv) {
  toolkit::SetProgramName(QStringLiteral("orvik"));
  // A job without a window (a plot export) draws off the screen and needs no display.
  const ParsedCommandLine asGiven = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* command = std::get_if<CommandLine>(&asGiven);
      command != nullptr && command->job != Job::Window &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Standard error belongs to the job's own messages; Qt's notes about its
    // environment (no runtime folder, say) mean nothing to a batch user.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
      if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
    });
  }
  toolkit::Application application(argc, argv);

  std::vector<std::string> arguments;
  for (const QString& argument : application.Arguments().mid(1)) arguments.push_back(argument.toStdString());
  const ParsedCommandLine parsed = ParseCommandLine(arguments);
  if (const auto* problem = std::get_if<UsageProblem>(&parsed)) return ReportUsageProblem(*problem);
  const CommandLine& command = std::get<CommandLine>(parsed);
  if (!command.windowSystemOptions.empty())
    return ReportUsageProblem({"unknown option '" + command.windowSystemOptions.front() + "'"});
  if (command.job != Job::Window) return RunCommandJob(command, WritePlotFile);

  TForm1 form(TheWorkspace());
  if (!command.names.empty())
    form.UseStartFileNames(QString::fromStdString(command.names[0]),
                           QString::fromStdString(command.names.size() > 1 ? command.names[1] : std::string()));
  Form1 = &form;
  const int status = application.Run(form);
  Form1 = nullptr;
  return status;
}
