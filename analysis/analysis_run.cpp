/*
 * Runs one analysis from a data file to a report. The first overload wraps ReadDataFile in a
 * StudyReader and hands off to the general one. The general overload opens both files, writes the
 * input line, reads the study and closes the input, then lets ComputeAndReport alternate the
 * computing steps with the report blocks. The report is closed, on its own or into the output
 * group, only after every block is written.
 */
#include "analysis/analysis_run.h"

#include "analysis/dual_scaling.h"
#include "analysis/report.h"

namespace kit::analysis {

void RunAnalysis(AnalysisWorkspace& workspace, const toolkit::FileSpec& input, const toolkit::FileSpec& output,
                 const ReportStyle& style, DataFileReading* reading, DataEncoding encoding,
                 toolkit::OutputGroup* group) {
  // The lambda captures reading and encoding by value, so the StudyReader carries both into the
  // general run.
  RunAnalysis(
      workspace, input, output, style,
      [reading, encoding](toolkit::TextInput& data, AnalysisWorkspace& w) { ReadDataFile(data, w, reading, encoding); },
      group);
}

void RunAnalysis(AnalysisWorkspace& workspace, const toolkit::FileSpec& input, const toolkit::FileSpec& output,
                 const ReportStyle& style, const StudyReader& read, toolkit::OutputGroup* group) {
  // On a failure the destructors close the data file and remove the new report.
  toolkit::TextInput data(input.As("data file"));
  toolkit::TextOutput report(output.As("report file"), &data, toolkit::TextOutput::Replacement::WhenComplete);
  WriteInputLine(report, input.name);
  read(data, workspace);
  data.Close();
  ComputeAndReport(workspace, report, style);
  if (group != nullptr)
    report.CloseInto(*group);
  else
    report.Close();
}

// Each Write call reads what the step before it left in the workspace, so the order is fixed:
// RecodeAndDesign before the design block, dominance before solutions, and solutions before
// scores.
void ComputeAndReport(AnalysisWorkspace& workspace, toolkit::TextOutput& report, const ReportStyle& style) {
  WriteResponseBlock(report, workspace);
  RecodeAndDesign(workspace);
  WriteDesignBlock(report, workspace);
  ComputeDominance(workspace);
  WriteDominanceBlock(report, workspace);
  ComputeSolutions(workspace);
  WriteEigenvalueBlock(report, workspace, style);
  ComputeScores(workspace);
  WriteSubjectScoreBlock(report, workspace);
  WriteStimulusScoreBlock(report, workspace);
}

}  // namespace kit::analysis
