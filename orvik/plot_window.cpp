#include "orvik/plot_window.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "plot/draw_plot.h"
#include "plot/plot_geometry.h"
#include "plot/plot_state.h"
#include "plot/qt/canvas_plot_surface.h"
#include "plot/qt/print_plot.h"
#include "toolkit/integer_text.h"
#include "toolkit/qt/application.h"
#include "toolkit/qt/dialogs.h"
#include "toolkit/qt/fonts.h"
#include "toolkit/qt/maximise.h"

namespace kit::orvik {

TGraphF* GraphF = nullptr;

namespace {

constexpr int FormFontHeight = 12;
constexpr int ControlFontHeight = 16;
constexpr int WindowAxisPenWidth = 1;
const QString PrintingCaption = QStringLiteral("印刷中");

}  // namespace

TGraphF::TGraphF(const analysis::AnalysisWorkspace& workspace, plot::PlotState& plotState,
                 const SavedInputLayout& inputLayout, PlotWindowOwner& owner)
    : toolkit::Form(nullptr),
      workspace_(workspace),
      plotState_(plotState),
      inputLayout_(inputLayout),
      owner_(owner) {
  setObjectName(QStringLiteral("GraphF"));
  setWindowTitle(QStringLiteral("Pair Comparison"));
  SetBounds(260, 107, 409, 253);
  SetFormFont(toolkit::WindowFace, FormFontHeight);
  const QFont controlFont = toolkit::FontWithCellHeight(toolkit::WindowFace, ControlFontHeight);

  Label1 = AddLabel("Label1", QStringLiteral("第１軸の次元 ="), controlFont, 56, 48, 104, 16);
  Label2 = AddLabel("Label2", QStringLiteral("第２軸の次元 ="), controlFont, 56, 88, 104, 16);
  Axis1Edit = AddEdit("Axis1Edit", QString(), controlFont, 168, 48, 121, 24);
  Axis2Edit = AddEdit("Axis2Edit", QString(), controlFont, 168, 88, 121, 24);
  OKButton = AddButton("OKButton", QStringLiteral("OK"), 32, 152, 75, 25);
  NextButton = AddButton("NextButton", QStringLiteral("Next"), 160, 152, 75, 25);
  ExitButton = AddButton("ExitButton", QStringLiteral("Exit"), 280, 152, 75, 25);
  PrintButton = AddButton("PrintButton", QStringLiteral("Print"), 160, 192, 75, 25);

  SetTabOrder({Axis1Edit, Axis2Edit, OKButton, NextButton, ExitButton, PrintButton});

  toolkit::OnClick(OKButton, [this] { OKButtonClick(); });
  toolkit::OnClick(NextButton, [this] { NextButtonClick(); });
  toolkit::OnClick(ExitButton, [this] { ExitButtonClick(); });
  toolkit::OnClick(PrintButton, [this] { PrintButtonClick(); });

  // Closed by its frame, the window would leave the program with no window
  // shown; it returns to the analysis window as Exit does.
  connect(this, &toolkit::Form::Closed, this, [this] {
    if (!owner_.IsShown()) toolkit::RunHandler([this] { ShowAnalysisWindow(); });
  });
}

void TGraphF::CentreOnScreen() {
  QScreen* shownOn = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  QRect frame = frameGeometry();
  frame.moveCenter(shownOn->geometry().center());
  move(frame.topLeft());
}

void TGraphF::OKButtonClick() {
  toolkit::Maximise(*this);
  SetColor(Qt::white);
  Label1->hide();
  Axis1Edit->hide();
  Label2->hide();
  Axis2Edit->hide();
  OKButton->hide();
  ExitButton->move(0, 0);
  NextButton->move(ExitButton->width(), 0);
  PrintButton->move(NextButton->x() + NextButton->width(), 0);
  PrintButton->show();
  Update();

  // A text that is no integer, or a plot that cannot be drawn, leaves the
  // plot state as it was and the window back in the input layout with the
  // texts as typed, for the user to correct; the error box says why.
  plot::PlotState requested;
  try {
    const std::int32_t across = toolkit::StrToInt(Axis1Edit->text().toStdString());
    const std::int32_t upward = toolkit::StrToInt(Axis2Edit->text().toStdString());
    requested = plot::RequestedPlotState(workspace_, across, upward);
    plot::CheckPlotDrawable(requested, workspace_);
  } catch (const toolkit::KitError&) {
    NextButtonClick();
    throw;
  }
  plotState_ = requested;

  plot::CanvasPlotSurface surface(GetCanvas());
  const plot::PlotGeometry geometry = plot::MakePlotGeometry(surface, width(), height(), plot::RadiusBasis::HalfHeight);
  plot::DrawPlot(surface, geometry, plotState_, workspace_, WindowAxisPenWidth, [this] { Update(); });

  NextButton->setEnabled(true);
  NextButton->setFocus();
}

void TGraphF::NextButtonClick() {
  const SavedInputLayout& saved = inputLayout_;
  setWindowState(windowState() & ~Qt::WindowMaximized);
  resize(saved.Width, saved.Height);
  CentreOnScreen();
  SetColor(palette().color(QPalette::Button));
  auto restore = [](QWidget* control, const SavedInputLayout::Place& place) {
    control->move(place.Left, place.Top);
    control->show();
  };
  restore(Label1, saved.Label1);
  restore(Label2, saved.Label2);
  restore(Axis1Edit, saved.Axis1Edit);
  Axis1Edit->setFocus();
  restore(Axis2Edit, saved.Axis2Edit);
  restore(OKButton, saved.OKButton);
  NextButton->move(saved.NextButton.Left, saved.NextButton.Top);
  NextButton->setEnabled(false);
  ExitButton->move(saved.ExitButton.Left, saved.ExitButton.Top);
  PrintButton->setText(saved.PrintCaption);
  PrintButton->hide();
  PrintButton->setEnabled(true);
}

void TGraphF::ExitButtonClick() {
  ShowAnalysisWindow();
  close();
}

void TGraphF::ShowAnalysisWindow() { owner_.ShowAgain(); }

QString PrintFileBesideReport(const QString& reportName) {
  if (reportName.isEmpty() || reportName == QStringLiteral("-")) return {};
  const QFileInfo report(reportName);
  return report.absoluteDir().filePath(report.completeBaseName() + QStringLiteral(".pdf"));
}

void TGraphF::PrintButtonClick() {
  QPrinter& printer = toolkit::Printer();
  // A cancelled dialog prints nothing and leaves the window as it was.
  if (!toolkit::CurrentDialogs().Print(this, printer, PrintFileBesideReport(owner_.ReportFileName()))) return;
  // Disabled from here until the window is back in the input layout, so no
  // click, not even one queued while the printer worked, starts a second
  // print; after a failure it reads "印刷中" until Next.
  PrintButton->setText(PrintingCaption);
  PrintButton->setEnabled(false);
  Update();
  plot::PrintPlotPage(printer, plotState_, workspace_);
  NextButtonClick();
}

}  // namespace kit::orvik
