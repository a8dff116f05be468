#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <cstdint>

#include "analysis/workspace.h"
#include "plot/plot_state.h"
#include "toolkit/qt/form.h"

namespace kit::orvik {

// What a plot window asks of the analysis window that opened it.
class PlotWindowOwner {
 public:
  // Shown again, repainted, its exit button focused, and made the active window.
  virtual void ShowAgain() = 0;
  virtual bool IsShown() const = 0;
  // The report file's name as the window holds it: a print to a file is
  // offered beside it.
  virtual QString ReportFileName() const = 0;

 protected:
  ~PlotWindowOwner() = default;
};

// The input layout of the plot window as it stood right after it was opened:
// what Next, and the end of a print, put back. The program keeps one record,
// which the analysis window writes each time it opens a plot window.
struct SavedInputLayout {
  struct Place {
    std::int32_t Top = 0;
    std::int32_t Left = 0;
  };
  // The size of the window's client area.
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  Place Label1;
  Place Label2;
  Place Axis1Edit;
  Place Axis2Edit;
  Place OKButton;
  Place NextButton;
  Place ExitButton;
  QString PrintCaption;
};

// The plot window. In the input layout the user types the dimensions across
// and upward; OK maximises the window, turns it white and draws the joint
// plot on it, with Exit, Next and Print in a row at the top; Next goes back to
// the input layout; Print puts the last plot on a printer page and then goes
// back too; Exit shows the analysis window again. The plot reads the analysis
// only through the plot layer.
class TGraphF : public toolkit::Form {
  Q_OBJECT

 public:
  // `owner` is the analysis window, shown again by Exit. OK keeps the plot it
  // draws in `plotState`, which Print reads; Next puts back `inputLayout`.
  // The program owns both; every plot window of the process shares them.
  TGraphF(const analysis::AnalysisWorkspace& workspace, plot::PlotState& plotState,
          const SavedInputLayout& inputLayout, PlotWindowOwner& owner);

  void OKButtonClick();
  void NextButtonClick();
  void ExitButtonClick();
  void PrintButtonClick();

  // Places the window in the centre of the screen.
  void CentreOnScreen();

  toolkit::Label* Label1;
  toolkit::Label* Label2;
  QLineEdit* Axis1Edit;
  QLineEdit* Axis2Edit;
  QPushButton* OKButton;
  QPushButton* NextButton;
  QPushButton* ExitButton;
  QPushButton* PrintButton;

 private:
  void ShowAnalysisWindow();

  const analysis::AnalysisWorkspace& workspace_;
  plot::PlotState& plotState_;
  const SavedInputLayout& inputLayout_;
  PlotWindowOwner& owner_;
};

// The file the print dialog offers for printing to a file: beside the report,
// named after it ("/study/report.txt" gives "/study/report.pdf"), the folder
// of a relative name taken from the current one. Empty, leaving Qt's own
// default, when there is no report file ("" or "-").
QString PrintFileBesideReport(const QString& reportName);

// The plot window opened last, once the draw button has opened one.
extern TGraphF* GraphF;

}  // namespace kit::orvik
