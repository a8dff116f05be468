#pragma once

#include <QByteArray>

#include "analysis/workspace.h"
#include "orvik/command_line.h"
#include "toolkit/text_file.h"

namespace kit::orvik {

// The joint plot of a completed analysis as a file, drawn off the screen by
// the same DrawPlot as the window, for the dimensions asked and clamped as the
// window clamps them, on a fresh surface (the stimuli in black):
// - PNG and SVG: an image of plot.width x plot.height pixels, white, the
//   radius from half its height as on the window, axes one pixel wide; an SVG
//   keeps labels and captions as text and the turned caption as one image,
//   and writes each control character of a label as "?"
//   (toolkit::XmlShownText), those XML 1.0 forbids among them.
// - PDF: one A4 page at 1200 dpi within Qt's default margins, drawn as the
//   printer draws it (radius from the smaller half-side, axes three pixels
//   wide), its text as text in the embedded plot face.
// Throws PlotError when the plot cannot be drawn.
QByteArray PlotFileContent(const analysis::AnalysisWorkspace& workspace, const PlotExport& plot);

// PlotFileContent written to plot.file whole or not at all. The plot is
// refused (PlotError) before the file is looked at; the file is checked
// (InOutError, as a report file's failures are) before the plot is drawn.
void WritePlotFile(const analysis::AnalysisWorkspace& workspace, const PlotExport& plot);
// The same, the file closed into `outputs`: it replaces its name when the
// group commits.
void WritePlotFile(const analysis::AnalysisWorkspace& workspace, const PlotExport& plot,
                   toolkit::OutputGroup& outputs);

}  // namespace kit::orvik
