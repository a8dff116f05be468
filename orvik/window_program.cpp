#include <string>
#include <vector>

#include "analysis_window.h"
#include "command_line.h"
#include "jobs.h"
#include "qt/application.h"
#include "workspace.h"

// The window program of `orvik`, which `orvik` execs for every job that needs
// the window system. Qt takes its own options first; the rest is the same
// command line as `orvik`'s, parsed by the same table.
int main(int argc, char** argv) {
  toolkit::SetProgramName(QStringLiteral("orvik"));
  toolkit::Application application(argc, argv);

  std::vector<std::string> arguments;
  for (const QString& argument : application.Arguments().mid(1)) arguments.push_back(argument.toStdString());
  const ParsedCommandLine parsed = ParseCommandLine(arguments);
  if (const auto* problem = std::get_if<UsageProblem>(&parsed)) return ReportUsageProblem(*problem);
  const CommandLine& command = std::get<CommandLine>(parsed);
  if (!command.windowSystemOptions.empty())
    return ReportUsageProblem({"unknown option '" + command.windowSystemOptions.front() + "'"});
  if (!NeedsWindowSystem(command)) return RunCommandJob(command);

  TForm1 form(TheWorkspace());
  if (!command.names.empty())
    form.UseStartFileNames(QString::fromStdString(command.names[0]),
                           QString::fromStdString(command.names.size() > 1 ? command.names[1] : std::string()));
  Form1 = &form;
  const int status = application.Run(form);
  Form1 = nullptr;
  return status;
}
