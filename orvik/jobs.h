#pragma once

#include <functional>

#include "command_line.h"
#include "workspace.h"

// Draws the joint plot of a completed analysis into the export's file, or
// throws a KitError. Only the window program has one.
using PlotWriter = std::function<void(const AnalysisWorkspace& workspace, const PlotExport& plot)>;

// Runs a job of the command line that opens no window (--batch, --help,
// --version) and returns the process's exit status: 0 done, 1 the run failed
// (the message is on standard error), 2 a usage error. A batch job with a plot
// export needs `writePlot`; the report is complete before the plot is drawn.
int RunCommandJob(const CommandLine& command, const PlotWriter& writePlot = {});
