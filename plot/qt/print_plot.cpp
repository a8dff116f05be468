#include "plot/qt/print_plot.h"

#include <QPainter>
#include <QPrinter>

#include <optional>

#include "plot/qt/page_plot_surface.h"
#include "toolkit/errors.h"
#include "toolkit/text_file.h"

namespace kit::plot {

namespace {

// Gives the printer back the file name the user chose when printing ends,
// however it ends, so that the next dialog offers that name again.
class ChosenFileName {
 public:
  explicit ChosenFileName(QPrinter& printer) : printer_(printer), name_(printer.outputFileName()) {}
  ~ChosenFileName() { printer_.setOutputFileName(name_); }
  ChosenFileName(const ChosenFileName&) = delete;
  ChosenFileName& operator=(const ChosenFileName&) = delete;
  const QString& Name() const { return name_; }

 private:
  QPrinter& printer_;
  QString name_;
};

}  // namespace

void PrintPlotPage(QPrinter& printer, const PlotState& state, const analysis::AnalysisWorkspace& workspace) {
  CheckPlotDrawable(state, workspace);

  ChosenFileName chosen(printer);
  // Printing to a file: the printer writes a new file beside the chosen one,
  // which takes its name only when the page is complete.
  std::optional<toolkit::TextOutput> file;
  if (!chosen.Name().isEmpty()) {
    file.emplace(toolkit::FileSpec::Named(chosen.Name().toStdString()).As("print file"), nullptr,
                 toolkit::TextOutput::Replacement::WhenComplete);
    printer.setOutputFileName(QString::fromStdString(file->WorkingName()));
  }

  QPainter painter;
  if (!painter.begin(&printer)) throw toolkit::KitError("印刷を開始できませんでした");
  try {
    DrawPlotOnPage(painter, printer.width(), printer.height(), state, workspace);
  } catch (...) {
    printer.abort();
    painter.end();
    throw;
  }
  if (!painter.end() || printer.printerState() == QPrinter::Error)
    throw toolkit::KitError("印刷を終了できませんでした");
  if (file) file->Close();
}

}  // namespace kit::plot
