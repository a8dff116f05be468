#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/bootstrap.h"
#include "analysis/data_file.h"
#include "analysis/study_labels.h"
#include "analysis/workspace.h"
#include "orvik/command_line.h"
#include "toolkit/errors.h"
#include "toolkit/progress.h"
#include "toolkit/text_file.h"

namespace kit::orvik {

// Draws the joint plot of a completed analysis into the export's file, closed
// into the job's group of outputs, or throws a KitError. Only the window
// program has one.
using PlotWriter = std::function<void(const analysis::AnalysisWorkspace& workspace, const PlotExport& plot,
                                      toolkit::OutputGroup& outputs)>;

// Draws the figure of a completed analysis into the export's file, closed
// into the job's group of outputs, or throws a KitError; returns the warnings
// to show (a label that found no room). `reading` is the data file's reading,
// where the figure's labels come from. Only the window program has one.
// With --bootstrap, `ellipses` holds each stimulus's confidence ellipse in
// the figure's dimensions, in the order of the stimuli; else it is empty.
using FigureWriter = std::function<std::vector<std::string>(
    const analysis::AnalysisWorkspace& workspace, const analysis::StudyLabels& labels,
    const FigureExport& figure, const std::vector<analysis::ConfidenceEllipse>& ellipses,
    toolkit::OutputGroup& outputs)>;

// Runs a job of the command line that opens no window (--batch, --check,
// --merge, --help, --version) and returns the process's exit status: 0 done,
// 1 the run failed or (--check) the file has warnings (the messages are on
// standard error, --check's reading on standard output, or a write to either
// was lost), 2 a usage error.
// --batch and --check read into `workspace`, which the program owns and which
// takes one run. A batch job with a plot export needs `writePlot`, which draws
// from the same workspace; the report, the CSV and the bootstrap (--bootstrap,
// on two threads) are complete before the plot is drawn, and a figure export
// needs `writeFigure`, drawn last. The report, the CSVs, the plot and the
// figure replace their files together once all are written; when a later one
// fails, those completed before it still replace theirs. A bootstrap of which
// more than half the replicates fail returns 1, keeps the report and the
// scores file, writes no bootstrap file and draws no plot or figure. Memory
// that runs out (std::bad_alloc) fails the job with exit status 1 and a
// message, its new files removed and every old file as it was.
// `progress`, when given, is told how far the long work has got (the reading
// of the long format, as the share of its file read; the bootstrap's
// replicates) and told Done() when each ends, before anything more is
// written to standard error.
int RunCommandJob(const OrvikCommandLine& command, analysis::AnalysisWorkspace& workspace,
                  const PlotWriter& writePlot = {}, const FigureWriter& writeFigure = {},
                  toolkit::Progress* progress = nullptr);

// The end of every job: standard output's buffered text is handed over, and
// a write to standard output or standard error that was lost (a full disk, a
// closed stream) turns the exit status 0 into 1, told on standard error while
// that still works: "orvik: ... (standard output: the disk is full)". Any
// other status is returned as it is. RunCommandJob ends with it.
int FinishStandardStreams(int status);

// A batch job whose scores, bootstrap, plot or figure file names the data
// file, the report or another output, by any spelling or link, is refused
// with its message before anything is read or written: returns 1 then, else
// 0. RunCommandJob checks this too; `orvik` checks it before it hands a plot
// export to the window program.
int RefuseSharedOutputs(const OrvikCommandLine& command);

// Each warning of the reading on standard error, as
//   orvik: warning: data file "d.txt", line 9: TEXT
void PrintWarnings(const analysis::DataFileReading& reading);

// Why the window job cannot open a display, judged without the window system
// from the environment and the window-system options: nothing when a display
// may be there (the window program finds out for sure).
std::optional<std::string> NoDisplayReason(const OrvikCommandLine& command);

// Says that the analysis window cannot open, why, and the --batch command
// that does the same analysis without one (with the names given, if any).
// Returns 2.
int ReportNoDisplay(const OrvikCommandLine& command, const std::string& reason);

}  // namespace kit::orvik
