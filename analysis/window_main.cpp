#include <cstdio>

#include "analysis_window.h"
#include "qt/application.h"
#include "workspace.h"

namespace {

void PrintUsage(const QString& program, const QString& problem) {
  QString text = QStringLiteral(
                     "%1: %2\n"
                     "Usage: %1 [DATAFILE [REPORTFILE]]\n"
                     "Run \"%1 --help\" for the other ways to start it.\n")
                     .arg(program, problem);
  std::fputs(text.toLocal8Bit().constData(), stderr);
}

}  // namespace

// The windowed start of the analysis program, loaded by `orvik` from its module.
// Returns the exit status: 0 after the window closed, 2 for a usage error.
extern "C" __attribute__((visibility("default"))) int OrvikWindowMain(int argc, char** argv) {
  toolkit::Application application(argc, argv);

  QString problem;
  std::optional<WindowStart> start = ParseWindowArguments(application.Arguments().mid(1), &problem);
  if (!start) {
    PrintUsage(toolkit::ProgramName(), problem);
    return 2;
  }

  TForm1 form(TheWorkspace());
  if (start->namesGiven) form.UseStartFileNames(start->inputName, start->outputName);
  Form1 = &form;
  int status = application.Run(form);
  Form1 = nullptr;
  return status;
}
