#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/workspace.h"
#include "orvik/command_line.h"
#include "orvik/jobs.h"
#include "toolkit/progress.h"

// `orvik` runs every job of the command line itself and links no window system,
// so the batch analysis starts in a few milliseconds. A window is the job of the
// window program installed beside it, which this process becomes (exec) with
// the same arguments: one process, one runtime, one copy of every store.

namespace kit::orvik {

namespace {

// The analysis of this process, for the one job it runs. Static: its fixed
// arrays are too large for the stack. It is all zero at start; its stores
// over the subjects are allocated then, for 50 subjects (some 75 KB), and
// sized anew by the long format's reader.
analysis::AnalysisWorkspace processWorkspace;

std::string ExecutableFolder(const char* argv0) {
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string(argv0);
  return path.substr(0, path.find_last_of('/') + 1);
}

int BecomeWindowProgram(char** argv) {
  // The build tree mirrors the installed layout, so one relative path serves both.
  const std::string program = ExecutableFolder(argv[0]) + ORVIK_WINDOW_PROGRAM;
  execv(program.c_str(), argv);
  std::fprintf(stderr, "orvik: cannot start the window program %s: %s\n", program.c_str(), std::strerror(errno));
  return 1;
}

}  // namespace

int Main(int argc, char** argv) {
  // A file-size limit then fails the report's write, which is reported and
  // leaves the old report, instead of killing the process mid-run.
  std::signal(SIGXFSZ, SIG_IGN);
  const ParsedOrvikCommandLine parsed = ParseOrvikCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* problem = std::get_if<UsageProblem>(&parsed)) return ReportUsageProblem(*problem);
  const OrvikCommandLine& command = std::get<OrvikCommandLine>(parsed);
  // Where no display is named at all, saying so here spares loading the
  // window system only to have it abort; a display that is named but cannot
  // be opened is caught by the window program.
  if (auto reason = NoDisplayReason(command)) return ReportNoDisplay(command, *reason);
  if (NeedsWindowSystem(command)) {
    // A plot export that would replace the data file is refused here, where
    // it costs no window system.
    if (const int status = RefuseSharedOutputs(command); status != 0) return status;
    return BecomeWindowProgram(argv);
  }
  // Long work shows how far it has got on standard error, when that is a terminal.
  toolkit::ProgressLine progress(toolkit::StandardErrorProgress("orvik: "));
  return RunCommandJob(command, processWorkspace, {}, {}, &progress);
}

}  // namespace kit::orvik

int main(int argc, char** argv) { return kit::orvik::Main(argc, argv); }
