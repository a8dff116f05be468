#include "wendro/experiment_window.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "experiment/stimulus_set.h"
#include "toolkit/qt/application.h"
#include "toolkit/qt/canvas.h"
#include "toolkit/qt/dialogs.h"
#include "toolkit/qt/fonts.h"
#include "toolkit/qt/maximise.h"
#include "toolkit/shift_jis.h"

namespace kit::wendro {

TForm1* Form1 = nullptr;

const QString OutputFileTitle = QStringLiteral("Output File");
const QString NamePromptCaption = QStringLiteral("あなたの名前を設定して下さい");
const QString NamePromptLabel = QStringLiteral("名前 =");
const QString NamePromptDefault = QStringLiteral("?");
const QString OverwriteQuestion = QStringLiteral("%1 は既に存在します.\n上書きしますか?");

namespace {

constexpr int FormFontHeight = 19;

// The designed outer size is 518 x 265 with a sizeable border; a 4-pixel frame
// and a 19-pixel caption leave this client area.
constexpr int DesignedClientWidth = 510;
constexpr int DesignedClientHeight = 238;

// The keys that answer or go on while trials run.
bool IsRunKey(int key) {
  return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Space || key == Qt::Key_Return ||
         key == Qt::Key_Enter;
}

// While it lives, standard error goes nowhere. libpng writes its errors
// there itself ("libpng error: Read Error"), besides the reason it gives Qt,
// which is what the user is told, with the file and the line.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && nowhere >= 0) dup2(nowhere, STDERR_FILENO);
    if (nowhere >= 0) close(nowhere);
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

// While a picture is decoded: the first decoder message that says its data
// ended early ("Premature end of JPEG file"), else empty.
std::string* decodeWarning = nullptr;

void NoteCutShort(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (decodeWarning == nullptr || !decodeWarning->empty()) return;
  if (message.contains(QStringLiteral("premature end"), Qt::CaseInsensitive)) *decodeWarning = message.toStdString();
}

}  // namespace

std::string PictureProblem(const std::string& path) {
  QImageReader reader(QFile::decodeName(QByteArray::fromStdString(path)));
  if (!reader.canRead()) return reader.errorString().toStdString();
  const QSize size = reader.size();
  if (size.isValid() && size.isEmpty()) return "the picture has no pixels";
  // The whole picture is decoded, not just its header: a file cut short or
  // damaged after a sound header is refused here rather than shown as the
  // label alone when its trial comes.
  // libjpeg pads a JPEG cut short with grey and says so only in a warning,
  // which Qt passes on as a message; that is taken as the reason too.
  bool decoded = false;
  std::string cutShort;
  {
    const QuietStandardError quiet;
    decodeWarning = &cutShort;
    const QtMessageHandler previous = qInstallMessageHandler(NoteCutShort);
    decoded = !reader.read().isNull();
    qInstallMessageHandler(previous);
    decodeWarning = nullptr;
  }
  if (!decoded) return reader.errorString().toStdString();
  return cutShort;
}

TForm1::MaximiseFunction TForm1::DefaultMaximise() { return [](QWidget& window) { toolkit::Maximise(window); }; }

TForm1::TForm1(experiment::ExperimentRun& run, MaximiseFunction maximise, QWidget* parent)
    : toolkit::Form(parent), run_(run), maximise_(std::move(maximise)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Form1"));
  SetBounds(192, 107, DesignedClientWidth, DesignedClientHeight);
  SetFormFont(toolkit::WindowFace, FormFontHeight);
  GetCanvas().SetFontColor(palette().color(QPalette::WindowText));

  GOButton = AddButton("GOButton", QStringLiteral("GO"), 112, 104, 81, 33);
  ExitButton = AddButton("ExitButton", QStringLiteral("Exit"), 304, 104, 89, 33);
  LeftButton = AddButton("LeftButton", QStringLiteral("左の方が好き"), 80, 192, 129, 33);
  RightButton = AddButton("RightButton", QStringLiteral("右の方が好き"), 296, 192, 129, 33);
  NextButton = AddButton("NextButton", QStringLiteral("Next"), 192, 152, 113, 33);
  SetTabOrder({GOButton, ExitButton, LeftButton, RightButton, NextButton});

  toolkit::OnClick(GOButton, [this] { GOButtonClick(); });
  toolkit::OnClick(ExitButton, [this] { ExitButtonClick(); });
  toolkit::OnClick(LeftButton, [this] { LeftButtonClick(); });
  toolkit::OnClick(RightButton, [this] { RightButtonClick(); });
  toolkit::OnClick(NextButton, [this] { NextButtonClick(); });

  installEventFilter(this);
  for (QPushButton* b : {GOButton, ExitButton, LeftButton, RightButton, NextButton}) b->installEventFilter(this);
}

// While trials run, the run keys go to the run wherever the focus is: a
// focused button must not take space as its own click. Auto-repeats are
// swallowed, so only a press made while its button shows answers.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
  if (!key || run_.Phase() != experiment::RunPhase::Trials) return toolkit::Form::eventFilter(watched, event);
  auto* keyEvent = static_cast<QKeyEvent*>(event);
  if (!IsRunKey(keyEvent->key())) return toolkit::Form::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress && !keyEvent->isAutoRepeat()) {
    const int pressed = keyEvent->key();
    toolkit::RunHandler([this, pressed] { RunKeyPressed(pressed); });
  }
  return true;
}

void TForm1::RunKeyPressed(int key) {
  if (key == Qt::Key_Left && LeftButton->isVisible()) LeftButtonClick();
  else if (key == Qt::Key_Right && RightButton->isVisible()) RightButtonClick();
  else if (key != Qt::Key_Left && key != Qt::Key_Right && NextButton->isVisible()) NextButtonClick();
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
  const std::string path = QFile::encodeName(OpenDialog1.FileName).toStdString();
  // A subject's responses cannot be taken again: a file that holds something
  // is replaced only when the experimenter says so. A file of the study is
  // refused before that question is asked (the run refuses it again on create).
  run_.RefuseKeptFile(path);
  const QFileInfo chosen(OpenDialog1.FileName);
  if (chosen.isFile() && chosen.size() > 0 &&
      !toolkit::CurrentDialogs().Confirm(this, toolkit::ProgramName(), OverwriteQuestion.arg(OpenDialog1.FileName)))
    return;
  run_.CreateResponseFile(path);
  const QString name = toolkit::CurrentDialogs().InputBox(this, NamePromptCaption, NamePromptLabel, NamePromptDefault);
  run_.Start(name.toStdString());

  maximise_(*this);
  Update();
  GOButton->hide();
  ExitButton->hide();
  NextButton->move((width() - NextButton->width()) / 2, height() / 2);
  layout_ = experiment::ComputeTrialLayout(width(), height());
  LeftButton->move(experiment::CentredLeft(layout_.LeftX, LeftButton->width()), layout_.ButtonTop);
  RightButton->move(experiment::CentredLeft(layout_.RightX, RightButton->width()), layout_.ButtonTop);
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
  const int h = experiment::NameFontHeight(height());
  const experiment::TTrial& pair = run_.CurrentPair();
  pictureRects_[0] = DrawStimulus(pair.First, layout_.LeftX, h);
  pictureRects_[1] = DrawStimulus(pair.Second, layout_.RightX, h);
  LeftButton->show();
  RightButton->show();
  // The response time runs from the moment the pair is on the screen.
  Update();
  run_.PairShown();
}

QRect TForm1::DrawStimulus(int number, int centreX, int h) {
  toolkit::Canvas& canvas = GetCanvas();
  const QString name = QString::fromStdString(toolkit::FromShiftJis(run_.Stimuli().Names(number)));
  const std::string& image = run_.Stimuli().Images(number);
  if (image.empty()) {
    canvas.SetFontHeight(h);
    canvas.TextOut(experiment::CentredLeft(centreX, canvas.TextWidth(name)), layout_.CentreY - h / 2, name);
    return {};
  }

  // The picture fits a box of a third of the width, less a margin each side,
  // centred on CentreY and clear of the label above the buttons.
  const int labelHeight = std::max(h / 3, 12);
  const int margin = std::max(h / 4, 4);
  const int boxWidth = std::max(width() / 3 - 2 * margin, 1);
  const int halfHeight = std::min(layout_.CentreY - margin, layout_.ButtonTop - margin - labelHeight - margin - layout_.CentreY);
  const QSize box(boxWidth, std::max(2 * halfHeight, 1));
  QImageReader reader(QFile::decodeName(QByteArray::fromStdString(image)));
  QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) size = box;
  size.scale(box, Qt::KeepAspectRatio);
  if (reader.supportsOption(QImageIOHandler::ScaledSize)) reader.setScaledSize(size);
  const QImage picture = reader.read();
  const QRect place(centreX - size.width() / 2, layout_.CentreY - size.height() / 2, size.width(), size.height());
  if (!picture.isNull()) canvas.StretchDraw(place.x(), place.y(), place.width(), place.height(), picture);

  canvas.SetFontHeight(labelHeight);
  canvas.TextOut(experiment::CentredLeft(centreX, canvas.TextWidth(name)), place.bottom() + 1 + margin, name);
  canvas.SetFontHeight(h);
  return place;
}

void TForm1::LeftButtonClick() { EndTrial(false); }

void TForm1::RightButtonClick() { EndTrial(true); }

void TForm1::EndTrial(bool rightChosen) {
  LeftButton->hide();
  RightButton->hide();
  experiment::AfterResponse after;
  try {
    after = run_.Respond(rightChosen);
  } catch (...) {
    // The response is recorded; only its log row failed. The run goes on.
    if (run_.Phase() == experiment::RunPhase::Trials) {
      NextButton->show();
      ClearCanvas();
    }
    throw;
  }
  if (after == experiment::AfterResponse::NextTrial) {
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

}  // namespace kit::wendro
