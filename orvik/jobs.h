#pragma once

#include <functional>
#include <optional>
#include <string>

#include "analysis/data_file.h"
#include "analysis/workspace.h"
#include "orvik/command_line.h"
#include "toolkit/errors.h"

namespace kit::orvik {

// Draws the joint plot of a completed analysis into the export's file, or
// throws a KitError. Only the window program has one.
using PlotWriter = std::function<void(const analysis::AnalysisWorkspace& workspace, const PlotExport& plot)>;

// Runs a job of the command line that opens no window (--batch, --check,
// --merge, --help, --version) and returns the process's exit status: 0 done,
// 1 the run failed or (--check) the file has warnings (the messages are on
// standard error, --check's reading on standard output), 2 a usage error.
// --batch and --check read into `workspace`, which the program owns and which
// takes one run. A batch job with a plot export needs `writePlot`, which draws
// from the same workspace; the report, the CSV and the bootstrap (--bootstrap,
// on two threads) are complete before the plot is drawn. A bootstrap of which
// more than half the replicates fail returns 1 and leaves the report and the
// scores file as written, writes no bootstrap file and draws no plot.
int RunCommandJob(const OrvikCommandLine& command, analysis::AnalysisWorkspace& workspace,
                  const PlotWriter& writePlot = {});

// A batch job whose scores, plot or bootstrap file names the data file, the
// report or another output, by any spelling or link, is refused with its
// message before anything is read or written: returns 1 then, else 0.
// RunCommandJob checks this too; `orvik` checks it before it hands a plot
// export to the window program.
int RefuseSharedOutputs(const OrvikCommandLine& command);

// The error as the command line shows it: Text(), then Detail() in
// parentheses when there is one.
std::string DescribeError(const toolkit::KitError& error);

// Each warning of the reading on standard error, as
//   orvik: warning: data file "d.txt", line 9: TEXT
void PrintWarnings(const analysis::DataFileReading& reading);

// Why the window job cannot open a display, judged without the window system
// from the environment and the window-system options: nothing when a display
// may be there (the window program finds out for sure).
std::optional<std::string> NoDisplayReason(const OrvikCommandLine& command);

// The display settings in the environment, for a message: "DISPLAY=:0", or
// "DISPLAY and WAYLAND_DISPLAY are not set".
std::string DisplaySettings();

// Says that the analysis window cannot open, why, and the --batch command
// that does the same analysis without one (with the names given, if any).
// Returns 2.
int ReportNoDisplay(const OrvikCommandLine& command, const std::string& reason);

}  // namespace kit::orvik
