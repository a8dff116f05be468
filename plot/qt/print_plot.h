#pragma once

#include "analysis/workspace.h"
#include "plot/plot_state.h"

class QPrinter;

namespace kit::plot {

// Prints the plot of `state` on one page of `printer`, set up as its print
// dialog left it, and ends the document: a page of the printable area in
// printer pixels, drawn by DrawPlotOnPage. Printing to a file (PDF) replaces
// that file whole or not at all: the document goes to a fresh file beside it,
// which takes the name only once the document has ended; a failure removes it.
// A document already begun on a printer of the print service is handed to
// Qt's abort and then ended, which is all Qt offers there.
// Throws PlotError before anything begins when `state` cannot be drawn, the
// file's InOutError when a PDF file cannot be written, and KitError when the
// printer cannot begin or end the document.
void PrintPlotPage(QPrinter& printer, const PlotState& state, const analysis::AnalysisWorkspace& workspace);

}  // namespace kit::plot
