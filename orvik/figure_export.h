#pragma once

#include <QByteArray>

#include <string>
#include <vector>

#include "analysis/bootstrap.h"
#include "analysis/data_file.h"
#include "analysis/scores_csv.h"
#include "analysis/workspace.h"
#include "orvik/command_line.h"
#include "plot/figure_content.h"
#include "toolkit/text_file.h"

namespace kit::orvik {

// The figure for a paper of a completed analysis, laid out by the plot
// library's figure layout and painted by PaintFigure:
// - PDF: one page of figure.widthMm x figure.heightMm, vectors, its texts as
//   text in the embedded face (the turned axis title too);
// - SVG: the same size in millimetres, its texts as text;
// - PNG: the same drawing at figure.dpi, round(mm / 25.4 x dpi) pixels a side,
//   its resolution recorded in the file.
struct FigureFile {
  QByteArray content;
  // For the user: the subjects drawn as points for their number where no
  // --subjects was given, and the labels that found no room, in one line.
  std::vector<std::string> warnings;
};

// Throws FigureError (from plot::FigureRefusal) when the figure cannot be drawn.
// `ellipses`, when not empty, gives each stimulus its confidence ellipse.
FigureFile FigureFileContent(const analysis::AnalysisWorkspace& workspace, const plot::FigureLabels& labels,
                             const FigureExport& figure,
                             const std::vector<analysis::ConfidenceEllipse>& ellipses = {});

// FigureFileContent with the whole labels of the study (the workspace's where
// `labels` has none), written to
// figure.file whole or not at all, closed into `outputs`: it replaces its
// name when the group commits. The figure is refused before the file is
// looked at. Returns the warnings, each naming the file.
std::vector<std::string> WriteFigureFile(const analysis::AnalysisWorkspace& workspace,
                                         const analysis::StudyLabels& labels, const FigureExport& figure,
                                         const std::vector<analysis::ConfidenceEllipse>& ellipses,
                                         toolkit::OutputGroup& outputs);

}  // namespace kit::orvik
