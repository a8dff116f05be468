#pragma once

#include "text_file.h"
#include "workspace.h"

struct ReportStyle;

// The analysis run: opens both files, writes the report's input line, reads the
// data file into the workspace and alternates report blocks with computing
// steps, then closes the report. Both the window and the command line call it.
//
// Failures throw a KitError (InOutError, ArithmeticError, or the eigen
// solver's failure with its message). Both files are then closed and the part
// of the report written so far is kept; the workspace keeps what the run wrote.
//
// The report's first line shows input.name (UTF-8), written in Shift-JIS.
void RunAnalysis(AnalysisWorkspace& workspace, const FileSpec& input, const FileSpec& output,
                 const ReportStyle& style);
