#pragma once

#include <functional>

#include "analysis/data_file.h"
#include "analysis/workspace.h"
#include "toolkit/text_file.h"

namespace kit::analysis {

struct ReportStyle;

// The analysis run: opens both files, writes the report's input line, reads the
// data file into the workspace and alternates report blocks with computing
// steps, then closes the report. Both the window and the command line call it.
//
// The report replaces the file of its name only when the run completes
// (TextOutput::Replacement::WhenComplete): a failed run leaves that file as it
// was, or absent, and leaves no partial report beside it. A device, a pipe or
// standard output is written as the run goes.
//
// Failures throw a KitError (InOutError, ArithmeticError, or the eigen
// solver's failure with its message); an error about a file names it as the
// "data file" or the "report file". The workspace keeps what the run wrote.
// `reading`, when given, receives how the data file was read and its warnings,
// as far as the reading got.
//
// `reading` also keeps the whole label lines (DataFileReading), for whatever
// shows labels at full length. The data file's bytes are taken as `encoding`
// says (DataFileContent).
//
// With a `group`, the completed report is closed into it and replaces its
// file when the group commits, together with the job's other outputs.
//
// The report's first line shows input.name (UTF-8), written in Shift-JIS.
void RunAnalysis(AnalysisWorkspace& workspace, const toolkit::FileSpec& input, const toolkit::FileSpec& output,
                 const ReportStyle& style, DataFileReading* reading = nullptr,
                 DataEncoding encoding = DataEncoding::Detect, toolkit::OutputGroup* group = nullptr);

// The steps of the run after the reading, each report block written to
// `report` in turn: from the response block to the stimulus scores. Throws as
// RunAnalysis does; `report` is not closed.
void ComputeAndReport(AnalysisWorkspace& workspace, toolkit::TextOutput& report, const ReportStyle& style);

// Reads a study from the open input into the workspace, as ReadDataFile does.
using StudyReader = std::function<void(toolkit::TextInput& input, AnalysisWorkspace& workspace)>;

// The same run with the study read by `read` (the long format, long_format.h)
// in place of ReadDataFile; the report is the same writer's.
void RunAnalysis(AnalysisWorkspace& workspace, const toolkit::FileSpec& input, const toolkit::FileSpec& output,
                 const ReportStyle& style, const StudyReader& read, toolkit::OutputGroup* group = nullptr);

}  // namespace kit::analysis
