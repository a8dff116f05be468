#include "orvik/analysis_window.h"

#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/long_format.h"
#include "analysis/report.h"
#include "orvik/command_line.h"
#include "orvik/jobs.h"
#include "orvik/plot_window.h"
#include "study/merge.h"
#include "toolkit/qt/application.h"
#include "toolkit/qt/fonts.h"
#include "toolkit/text_file.h"

namespace kit::orvik {

TForm1* Form1 = nullptr;

namespace {

constexpr int FormFontHeight = 12;
constexpr int ControlFontHeight = 16;

// What the window says once it has both names.
QString ReadyCaption() { return QStringLiteral("ファイル名を確認して「計算」ボタンをクリックして下さい"); }
// What it says while the error box of a failed run shows, and after it.
QString FailedCaption() { return QStringLiteral("計算に失敗しました"); }

toolkit::FileSpec NamedInEdit(const QLineEdit* edit) { return toolkit::FileSpec::Named(edit->text().toStdString()); }

// The warnings of a completed run, in one box over the window, one a line.
void ShowWarnings(QWidget* window, const std::vector<std::string>& warnings) {
  QString detail;
  for (const std::string& warning : warnings)
    detail += (detail.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromStdString(warning);
  toolkit::CurrentDialogs().WarningBox(
      window, toolkit::ProgramName(),
      QStringLiteral("計算は終了しましたが、データファイルの読み込みで %1 件の警告がありました").arg(warnings.size()),
      detail);
}

}  // namespace

TForm1::TForm1(analysis::AnalysisWorkspace& workspace, plot::PlotState& plotState, SavedInputLayout& inputLayout,
               QWidget* parent)
    : toolkit::Form(parent), workspace_(workspace), plotState_(plotState), inputLayout_(inputLayout) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Form1"));
  SetBounds(200, 107, 476, 312);
  SetFormFont(toolkit::WindowFace, FormFontHeight);
  const QFont controlFont = toolkit::FontWithCellHeight(toolkit::WindowFace, ControlFontHeight);


  MsgLabel = AddLabel("MsgLabel", QStringLiteral("MsgLabel"), controlFont, 72, 16, 62, 16);
  Label2 = AddLabel("Label2", QStringLiteral("入力ファイル"), controlFont, 56, 56, 86, 16);
  Label3 = AddLabel("Label3", QStringLiteral("出力ファイル"), controlFont, 56, 120, 86, 16);
  InFlNmEdit = AddEdit("InFlNmEdit", QStringLiteral("InFlNmEdit"), controlFont, 56, 80, 337, 24);
  OutFlNmEdit = AddEdit("OutFlNmEdit", QStringLiteral("OutFlNmEdit"), controlFont, 56, 144, 337, 24);
  OKButton = AddButton("OKButton", QStringLiteral("計  算"), 72, 208, 75, 25);
  ExitButton = AddButton("ExitButton", QStringLiteral("終  了"), 296, 208, 75, 25);
  PButton = AddButton("PButton", QStringLiteral("描  画"), 184, 208, 75, 25);

  SetTabOrder({InFlNmEdit, OutFlNmEdit, OKButton, ExitButton, PButton});

  toolkit::OnClick(OKButton, [this] { OKButtonClick(); });
  toolkit::OnClick(ExitButton, [this] { ExitButtonClick(); });
  toolkit::OnClick(PButton, [this] { PButtonClick(); });
}

TForm1::~TForm1() {
  for (const auto& window : plotWindows_)
    if (GraphF == window.get()) GraphF = nullptr;
}

void TForm1::UseStartFileNames(const QString& inputName, const QString& outputName) {
  startNames_.emplace(inputName, outputName);
  // The first activation puts in these same texts and state; putting them in
  // now as well, before the window is shown, makes its first frame the final
  // one instead of one with the placeholders.
  InFlNmEdit->setText(inputName);
  OutFlNmEdit->setText(outputName);
  MsgLabel->SetCaption(ReadyCaption());
  PButton->setEnabled(false);
}

void TForm1::FormActivate() {
  if (Activated) return;
  Activated = true;

  if (startNames_) {
    InFlNmEdit->setText(startNames_->first);
    OutFlNmEdit->setText(startNames_->second);
  } else {
    OpenDialog1.Title = QStringLiteral("入力データファイル");
    OpenDialog1.Execute(this);
    InFlNmEdit->setText(OpenDialog1.FileName);
    OpenDialog1.FileName.clear();
    OpenDialog1.Title = QStringLiteral("出力ファイル");
    OpenDialog1.Execute(this);
    OutFlNmEdit->setText(OpenDialog1.FileName);
  }

  MsgLabel->SetCaption(ReadyCaption());
  OKButton->setFocus();
  PButton->setEnabled(false);
}

void TForm1::OKButtonClick() {
  MsgLabel->SetCaption(QStringLiteral("計算を始めます"));
  OKButton->setEnabled(false);
  // The run holds the event loop until it ends; the status must show before.
  Update();
  // The file is read as the command line reads it: a name ending in .csv in
  // the long format, any other as a data file.
  const bool longFormat = ReadsLongFormat(NamedInEdit(InFlNmEdit).name);
  analysis::DataFileReading reading;
  analysis::LongFormatReading longReading;
  std::vector<std::string> warnings;
  try {
    if (longFormat) {
      analysis::RunAnalysis(workspace_, NamedInEdit(InFlNmEdit), NamedInEdit(OutFlNmEdit),
                            analysis::UserReportStyle(),
                            [&](toolkit::TextInput& data, analysis::AnalysisWorkspace& w) {
                              analysis::ReadLongFormat(data, w, analysis::IncompleteSubjects::Refused, &longReading);
                            });
      warnings = longReading.warnings;
    } else {
      analysis::RunAnalysis(workspace_, NamedInEdit(InFlNmEdit), NamedInEdit(OutFlNmEdit),
                            analysis::UserReportStyle(), &reading);
      PrintWarnings(reading);
      for (const analysis::DataFileWarning& warning : reading.warnings)
        warnings.push_back(analysis::DescribeWarning(warning));
    }
  } catch (toolkit::KitError& error) {
    if (!longFormat) {
      study::NoteAResponseFileGivenAsData(error, NamedInEdit(InFlNmEdit).name);
      PrintWarnings(reading);
    }
    // A corrected file, or another name, can be computed without a restart;
    // drawing waits for a run that completes.
    MsgLabel->SetCaption(FailedCaption());
    OKButton->setEnabled(true);
    // Disabled for the run, it lost the focus to 終了: Space or Enter now
    // computes again, as at the start, and never quits.
    OKButton->setFocus();
    throw;
  }
  MsgLabel->SetCaption(QStringLiteral("計算を終了しました"));
  PButton->setEnabled(true);
  if (!warnings.empty()) ShowWarnings(this, warnings);
}

void TForm1::ExitButtonClick() { close(); }

void TForm1::PButtonClick() {
  hide();
  plotWindows_.push_back(std::make_unique<TGraphF>(workspace_, plotState_, inputLayout_, *this));
  GraphF = plotWindows_.back().get();
  GraphF->show();
  GraphF->CentreOnScreen();
  GraphF->Axis1Edit->setText(QStringLiteral("1"));
  GraphF->Axis2Edit->setText(QStringLiteral("2"));
  SavedInputLayout& saved = inputLayout_;
  saved.Height = GraphF->height();
  saved.Width = GraphF->width();
  GraphF->NextButton->setEnabled(false);
  GraphF->Update();
  auto place = [](const QWidget* control) { return SavedInputLayout::Place{control->y(), control->x()}; };
  saved.Label1 = place(GraphF->Label1);
  saved.Label2 = place(GraphF->Label2);
  saved.Axis1Edit = place(GraphF->Axis1Edit);
  saved.Axis2Edit = place(GraphF->Axis2Edit);
  saved.OKButton = place(GraphF->OKButton);
  saved.NextButton = place(GraphF->NextButton);
  saved.ExitButton = place(GraphF->ExitButton);
  saved.PrintCaption = GraphF->PrintButton->text();
  GraphF->PrintButton->hide();
  // Without a window manager nothing else would make it the active window.
  GraphF->activateWindow();
}

}  // namespace kit::orvik
