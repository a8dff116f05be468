#include "analysis_run.h"

#include "dual_scaling.h"
#include "report.h"

void RunAnalysis(AnalysisWorkspace& workspace, const FileSpec& input, const FileSpec& output,
                 const ReportStyle& style, DataFileReading* reading) {
  // On a failure the destructors close the data file and remove the new report.
  TextInput data(input.As("data file"));
  TextOutput report(output.As("report file"), &data, TextOutput::Replacement::WhenComplete);
  WriteInputLine(report, input.name);
  ReadDataFile(data, workspace, reading);
  data.Close();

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
  report.Close();
}
