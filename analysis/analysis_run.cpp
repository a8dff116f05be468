#include "analysis_run.h"

#include "data_file.h"
#include "dual_scaling.h"
#include "report.h"

void RunAnalysis(AnalysisWorkspace& workspace, const FileSpec& input, const FileSpec& output,
                 const ReportStyle& style) {
  // On a failure the destructors close both files; the report keeps what was
  // written before it.
  TextInput data(input);
  TextOutput report(output, &data);
  WriteInputLine(report, input.name);
  ReadDataFile(data, workspace);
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
