#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "analysis/workspace.h"
#include "orvik/plot_window.h"
#include "plot/plot_state.h"
#include "toolkit/qt/dialogs.h"
#include "toolkit/qt/form.h"

namespace kit::orvik {

// The main window of the analysis program: asks for the data file and the
// report file on its first activation, runs the analysis on a click of the
// compute button, and then enables the draw button. A process completes at
// most one analysis: after a completed run the compute button stays disabled;
// after a failed one it is enabled again (the draw button stays disabled), so
// a corrected file can be computed in the same window.
class TForm1 : public toolkit::Form, public PlotWindowOwner {
  Q_OBJECT

 public:
  // The run fills `workspace`; the plot windows opened from here read it,
  // keep the last plot in `plotState` and put back `inputLayout`, which the
  // draw button records. The program owns all three, which outlive the window.
  TForm1(analysis::AnalysisWorkspace& workspace, plot::PlotState& plotState, SavedInputLayout& inputLayout,
         QWidget* parent = nullptr);
  ~TForm1() override;

  // Names given at program start: the first activation shows them in the edits
  // instead of asking with the open-file dialog.
  void UseStartFileNames(const QString& inputName, const QString& outputName);

  void FormActivate() override;
  void OKButtonClick();
  void ExitButtonClick();
  void PButtonClick();

  toolkit::Label* MsgLabel;
  toolkit::Label* Label2;
  toolkit::Label* Label3;
  QLineEdit* InFlNmEdit;
  QLineEdit* OutFlNmEdit;
  QPushButton* OKButton;
  QPushButton* ExitButton;
  QPushButton* PButton;
  toolkit::OpenDialog OpenDialog1;

  // For the plot windows.
  void ShowAgain() override {
    show();
    Update();
    ExitButton->setFocus();
    // Without a window manager nothing else would make it the active window.
    activateWindow();
  }
  bool IsShown() const override { return isVisible(); }
  QString ReportFileName() const override { return OutFlNmEdit->text(); }

 private:
  analysis::AnalysisWorkspace& workspace_;
  plot::PlotState& plotState_;
  SavedInputLayout& inputLayout_;
  // Set on the first activation, before the first dialog, so the activations
  // that follow the closing of each dialog do nothing. One window per process.
  bool Activated = false;
  std::optional<std::pair<QString, QString>> startNames_;
  // Every plot window opened from here, the last one shown, the others
  // hidden; they go with this window.
  std::vector<std::unique_ptr<TGraphF>> plotWindows_;
};

// The analysis window of this process, once the program has created it.
extern TForm1* Form1;

}  // namespace kit::orvik
