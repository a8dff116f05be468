/*
 * Handles the command-line forms that need no window. IsCommandLineRequest decides from argv
 * whether CommandMain takes over, and CommandMain accepts --help, --version or --batch only as the
 * first argument and only with an exact argument count. The batch form runs one analysis on the
 * shared workspace. Success, a caught KitError and usage errors become exit statuses 0, 1 and 2,
 * with messages on standard error.
 */
#include "batch.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "analysis_run.h"
#include "errors.h"
#include "report.h"

namespace {

constexpr const char* Usage =
    "Usage: orvik [DATAFILE [REPORTFILE]]\n"
    "       orvik --batch DATAFILE REPORTFILE\n"
    "\n"
    "Analyses paired-comparison data by dual scaling.\n"
    "\n"
    "Without options, opens the analysis window; given file names, the window\n"
    "starts with them filled in instead of asking for them.\n"
    "\n"
    "  --batch    run the analysis without a display and write the report\n"
    "             (Shift-JIS, CR LF); \"-\" reads standard input or writes\n"
    "             standard output\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Options of the window system take a single dash (-platform offscreen).\n"
    "\n"
    "Exit status: 0 when the report is complete, 1 when the run failed,\n"
    "2 for a usage error.\n";

FileSpec FileFor(const char* argument) {
  std::string_view name = argument;
  // A lone dash selects the standard stream; any other argument, even one that starts with a dash,
  // is taken as a file name.
  return name == "-" ? FileSpec::Standard("-") : FileSpec::Named(std::string(name));
}

// Only KitError is caught here; when the error carries a location, the message adds it in
// parentheses.
int RunBatch(const char* dataFile, const char* reportFile) {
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

int UsageError(const char* problem) {
  std::fprintf(stderr, "orvik: %s\n%s", problem, Usage);
  return 2;
}

}  // namespace

bool IsCommandLineRequest(int argc, char** argv) {
  if (argc < 2) return false;
  std::string_view first = argv[1];
  // -h is the one short option taken, and only as the first argument; other single-dash arguments
  // are left to the window system.
  if (first == "-h") return true;
  // Long options are all ours; the window system's own take a single dash.
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]).starts_with("--")) return true;
  return false;
}

int CommandMain(int argc, char** argv) {
  std::string_view first = argc >= 2 ? argv[1] : "";
  if (first == "--help" || first == "-h") {
    if (argc != 2) return UsageError("--help takes no arguments");
    std::fputs(Usage, stdout);
    return 0;
  }
  if (first == "--version") {
    if (argc != 2) return UsageError("--version takes no arguments");
    std::printf("orvik %s\n", KIT_VERSION);
    return 0;
  }
  if (first == "--batch") {
    if (argc != 4) return UsageError("--batch needs a data file and a report file");
    return RunBatch(argv[2], argv[3]);
  }
  // This is reached when a long option appears but not first. An unknown one is named; otherwise,
  // as in `orvik data.txt --batch`, the loop finds nothing and the placement message follows.
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument.starts_with("--") && argument != "--batch" && argument != "--help" && argument != "--version")
      return UsageError(("unknown option " + std::string(argument)).c_str());
  }
  return UsageError("--batch, --help and --version come first");
}
