#include "experiment_window.h"

#include <QFile>

#include "qt/application.h"
#include "qt/canvas.h"
#include "qt/maximise.h"
#include "shift_jis.h"
#include "stimulus_set.h"

TForm1* Form1 = nullptr;

const QString OutputFileTitle = QStringLiteral("Output File");
const QString NamePromptCaption = QStringLiteral("あなたの名前を設定して下さい");
const QString NamePromptLabel = QStringLiteral("名前 =");
const QString NamePromptDefault = QStringLiteral("?");

namespace {

const QString DesignedFace = QStringLiteral("ＭＳ Ｐゴシック");
constexpr int FormFontHeight = 19;

// The designed outer size is 518 x 265 with a sizeable border; a 4-pixel frame
// and a 19-pixel caption leave this client area.
constexpr int DesignedClientWidth = 510;
constexpr int DesignedClientHeight = 238;

QString NameOfStimulus(int number) { return QString::fromStdString(FromShiftJis(StimulusNames(number))); }

}  // namespace

TForm1::MaximiseFunction TForm1::DefaultMaximise() { return [](QWidget& window) { toolkit::Maximise(window); }; }

TForm1::TForm1(ExperimentRun& run, MaximiseFunction maximise, QWidget* parent)
    : toolkit::Form(parent), run_(run), maximise_(std::move(maximise)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Form1"));
  SetBounds(192, 107, DesignedClientWidth, DesignedClientHeight);
  SetFormFont(DesignedFace, FormFontHeight);
  GetCanvas().SetFontColor(palette().color(QPalette::WindowText));

  auto button = [&](const char* name, const QString& caption, int left, int top, int width, int height) {
    auto* control = new QPushButton(caption, this);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(left, top, width, height);
    return control;
  };
  GOButton = button("GOButton", QStringLiteral("GO"), 112, 104, 81, 33);
  ExitButton = button("ExitButton", QStringLiteral("Exit"), 304, 104, 89, 33);
  LeftButton = button("LeftButton", QStringLiteral("左の方が好き"), 80, 192, 129, 33);
  RightButton = button("RightButton", QStringLiteral("右の方が好き"), 296, 192, 129, 33);
  NextButton = button("NextButton", QStringLiteral("Next"), 192, 152, 113, 33);
  setTabOrder(GOButton, ExitButton);
  setTabOrder(ExitButton, LeftButton);
  setTabOrder(LeftButton, RightButton);
  setTabOrder(RightButton, NextButton);

  toolkit::OnClick(GOButton, [this] { GOButtonClick(); });
  toolkit::OnClick(ExitButton, [this] { ExitButtonClick(); });
  toolkit::OnClick(LeftButton, [this] { LeftButtonClick(); });
  toolkit::OnClick(RightButton, [this] { RightButtonClick(); });
  toolkit::OnClick(NextButton, [this] { NextButtonClick(); });
}

void TForm1::FormActivate() {
  if (Activated) return;
  Activated = true;
  NextButton->hide();
  LeftButton->hide();
  RightButton->hide();
}

void TForm1::GOButtonClick() {
  OpenDialog1.Title = OutputFileTitle;
  if (!OpenDialog1.Execute(this)) return;
  run_.CreateResponseFile(QFile::encodeName(OpenDialog1.FileName).toStdString());
  const QString name = toolkit::CurrentDialogs().InputBox(this, NamePromptCaption, NamePromptLabel, NamePromptDefault);
  run_.Start(name.toStdString());

  maximise_(*this);
  Update();
  GOButton->hide();
  ExitButton->hide();
  NextButton->move((width() - NextButton->width()) / 2, height() / 2);
  layout_ = ComputeTrialLayout(width(), height());
  LeftButton->move(CentredLeft(layout_.LeftX, LeftButton->width()), layout_.ButtonTop);
  RightButton->move(CentredLeft(layout_.RightX, RightButton->width()), layout_.ButtonTop);
  Update();
  ClearCanvas();
  ShowPair();
}

void TForm1::ClearCanvas() {
  toolkit::Canvas& canvas = GetCanvas();
  canvas.SetPenColor(Qt::white);
  canvas.SetBrushStyle(toolkit::Canvas::BrushStyle::Solid);
  canvas.SetBrushColor(Qt::white);
  canvas.Rectangle(0, 0, width(), height());
}

void TForm1::ShowPair() {
  toolkit::Canvas& canvas = GetCanvas();
  const int h = NameFontHeight(height());
  canvas.SetFontHeight(h);
  const TTrial& pair = run_.CurrentPair();
  const QString left = NameOfStimulus(pair.First);
  canvas.TextOut(CentredLeft(layout_.LeftX, canvas.TextWidth(left)), layout_.CentreY - h / 2, left);
  const QString right = NameOfStimulus(pair.Second);
  canvas.TextOut(CentredLeft(layout_.RightX, canvas.TextWidth(right)), layout_.CentreY - h / 2, right);
  LeftButton->show();
  RightButton->show();
}

void TForm1::LeftButtonClick() { EndTrial(false); }

void TForm1::RightButtonClick() { EndTrial(true); }

void TForm1::EndTrial(bool rightChosen) {
  LeftButton->hide();
  RightButton->hide();
  if (run_.Respond(rightChosen) == AfterResponse::NextTrial) {
    NextButton->show();
    ClearCanvas();
    return;
  }
  close();
}

void TForm1::NextButtonClick() {
  NextButton->hide();
  ClearCanvas();
  ShowPair();
}

void TForm1::ExitButtonClick() { close(); }

void TForm1::FormClose() { run_.CloseResponseFile(); }
