#include "print_plot.h"

#include <QPainter>
#include <QPrinter>

#include <optional>

#include "errors.h"
#include "text_file.h"
#include "page_plot_surface.h"

namespace toolkit {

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

void PrintPlotPage(QPrinter& printer, const PlotState& state, const AnalysisWorkspace& workspace) {
  CheckPlotDrawable(state, workspace);

  ChosenFileName chosen(printer);
  // Printing to a file: the printer writes a new file beside the chosen one,
  // which takes its name only when the page is complete.
  std::optional<TextOutput> file;
  if (!chosen.Name().isEmpty()) {
    file.emplace(FileSpec::Named(chosen.Name().toStdString()).As("print file"), nullptr,
                 TextOutput::Replacement::WhenComplete);
    printer.setOutputFileName(QString::fromStdString(file->WorkingName()));
  }

  QPainter painter;
  if (!painter.begin(&printer)) throw KitError("印刷を開始できませんでした");
  try {
    DrawPlotOnPage(painter, printer.width(), printer.height(), state, workspace);
  } catch (...) {
    printer.abort();
    painter.end();
    throw;
  }
  if (!painter.end() || printer.printerState() == QPrinter::Error) throw KitError("印刷を終了できませんでした");
  if (file) file->Close();
}

}  // namespace toolkit
