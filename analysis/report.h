#pragma once

#include <string>

#include "analysis/workspace.h"
#include "toolkit/text_file.h"

namespace kit::analysis {

// The analysis report: one writer per block, called by the analysis run in the
// order of the report. Lines end with CR LF; titles are Shift-JIS.

struct ReportStyle {
  // Decimal separator of the eigenvalues (general format). Scores always use ".".
  char decimalSeparator = '.';
};

// The style of the user's locale settings (LC_NUMERIC, LC_ALL, LANG), read
// without changing the C library's locale. A separator of more than one byte
// is taken as ".".
ReportStyle UserReportStyle();

void WriteInputLine(toolkit::TextOutput& report, const std::string& inputName);
void WriteResponseBlock(toolkit::TextOutput& report, const AnalysisWorkspace& workspace);
void WriteDesignBlock(toolkit::TextOutput& report, const AnalysisWorkspace& workspace);
void WriteDominanceBlock(toolkit::TextOutput& report, const AnalysisWorkspace& workspace);
void WriteEigenvalueBlock(toolkit::TextOutput& report, const AnalysisWorkspace& workspace, const ReportStyle& style);
// The score blocks multiply each score in the workspace by the square root of
// its solution's eigenvalue, once, just before writing it.
void WriteSubjectScoreBlock(toolkit::TextOutput& report, AnalysisWorkspace& workspace);
void WriteStimulusScoreBlock(toolkit::TextOutput& report, AnalysisWorkspace& workspace);

}  // namespace kit::analysis
