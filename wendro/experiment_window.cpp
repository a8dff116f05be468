#include "wendro/experiment_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QKeyEvent>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>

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
const QString StopQuestion = QStringLiteral("実験を中止しますか?");
const QString StartCaption = QStringLiteral("開始");
const QString EndCaption = QStringLiteral("終了");
const QString PracticeMark = QStringLiteral("練習");
const QString RealStartText = QStringLiteral("本番を始めます");

namespace {

constexpr int FormFontHeight = 19;

// The window opens at an outer size of 518 x 265 with a sizeable border; a
// 4-pixel frame and a 19-pixel caption leave this client area. The places of
// the controls below are fixed for it.
constexpr int OpeningClientWidth = 510;
constexpr int OpeningClientHeight = 238;

// The smallest type a session's text is shrunk to.
constexpr int SmallestTextHeight = 12;
// The gap between the end screen's button and the corner of the screen.
constexpr int CornerGap = 16;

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
  SetBounds(192, 107, OpeningClientWidth, OpeningClientHeight);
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

  // A session's screens of text: made here, shown only by a session. The
  // button takes no focus, so space or Enter never presses 終了.
  SessionText = new QLabel(this);
  SessionText->setObjectName(QStringLiteral("SessionText"));
  SessionText->setWordWrap(true);
  SessionText->setAlignment(Qt::AlignCenter);
  SessionText->setTextFormat(Qt::PlainText);
  QPalette textPalette = SessionText->palette();
  textPalette.setColor(QPalette::WindowText, Qt::black);
  SessionText->setPalette(textPalette);
  SessionText->hide();
  SessionButton = AddButton("SessionButton", StartCaption, 0, 0, 129, 33);
  SessionButton->setFocusPolicy(Qt::NoFocus);
  SessionButton->hide();
  toolkit::OnClick(SessionButton, [this] { SessionButtonClick(); });

  interval_.setSingleShot(true);
  connect(&interval_, &QTimer::timeout, this, [this] {
    toolkit::RunHandler([this] {
      ClearCanvas();
      ShowPair();
    });
  });

  installEventFilter(this);
  for (QWidget* w : std::initializer_list<QWidget*>{GOButton, ExitButton, LeftButton, RightButton, NextButton,
                                                    SessionButton, SessionText})
    w->installEventFilter(this);
}

void TForm1::UseSession(const experiment::Session& session, std::vector<experiment::TTrial> practice) {
  session_ = session;
  practice_ = std::move(practice);
}

// While trials run, the run keys go to the run wherever the focus is: a
// focused button must not take space as its own click. Auto-repeats are
// swallowed, so only a press made while its button shows answers.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
  if (!key) return toolkit::Form::eventFilter(watched, event);
  auto* keyEvent = static_cast<QKeyEvent*>(event);
  // A screen of text takes every key.
  if (SessionText->isVisible()) {
    if (event->type() == QEvent::KeyPress && !keyEvent->isAutoRepeat()) {
      const int pressed = keyEvent->key();
      toolkit::RunHandler([this, pressed] { TextScreenKeyPressed(pressed); });
    }
    return true;
  }
  if (run_.Phase() != experiment::RunPhase::Trials) return toolkit::Form::eventFilter(watched, event);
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

void TForm1::TextScreenKeyPressed(int key) {
  if (screen_ == SessionScreen::End) {
    if (key == Qt::Key_Escape) close();
    return;
  }
  if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) SessionButtonClick();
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
  if (!session_) {
    ShowPair();
    return;
  }
  if (session_->instructions.empty()) {
    AfterInstructions();
    return;
  }
  ShowTextScreen(SessionScreen::Instructions, QString::fromStdString(session_->instructions),
                 experiment::NameFontHeight(height()) / 2, StartCaption);
}

void TForm1::AfterInstructions() {
  if (practice_.empty()) {
    StartTrials();
    return;
  }
  screen_ = SessionScreen::Practice;
  practiceDone_ = 0;
  PairAfterInterval();
}

void TForm1::StartTrials() {
  screen_ = SessionScreen::Trials;
  PairAfterInterval();
}

void TForm1::SessionButtonClick() {
  if (!SessionButton->isVisible()) return;
  switch (screen_) {
    case SessionScreen::Instructions:
      HideTextScreen();
      AfterInstructions();
      return;
    case SessionScreen::RealStart:
      HideTextScreen();
      StartTrials();
      return;
    case SessionScreen::End:
      close();
      return;
    default:
      return;
  }
}

void TForm1::ShowTextScreen(SessionScreen screen, const QString& text, int cellHeight, const QString& caption) {
  screen_ = screen;
  ClearCanvas();
  const int w = width(), h = height();
  const QRect place(w / 10, h / 10, w - 2 * (w / 10), std::max(layout_.ButtonTop - h / 10 - h / 20, 1));
  int cell = std::max(cellHeight, SmallestTextHeight);
  QFont font = toolkit::FontWithCellHeight(toolkit::WindowFace, cell);
  while (cell > SmallestTextHeight &&
         QFontMetrics(font).boundingRect(QRect(0, 0, place.width(), 1 << 20), Qt::AlignCenter | Qt::TextWordWrap, text)
                 .height() > place.height()) {
    cell = std::max(SmallestTextHeight, cell * 9 / 10);
    font = toolkit::FontWithCellHeight(toolkit::WindowFace, cell);
  }
  SessionText->setFont(font);
  SessionText->setText(text);
  SessionText->setGeometry(place);
  SessionText->show();
  SessionButton->setText(caption);
  if (screen == SessionScreen::End)
    SessionButton->move(w - SessionButton->width() - CornerGap, h - SessionButton->height() - CornerGap);
  else
    SessionButton->move(experiment::CentredLeft(w / 2, SessionButton->width()), layout_.ButtonTop);
  SessionButton->show();
  Update();
}

void TForm1::HideTextScreen() {
  SessionText->hide();
  SessionButton->hide();
  ClearCanvas();
}

void TForm1::PairAfterInterval() {
  ClearCanvas();
  const int milliseconds = session_ ? session_->intervalMs : 0;
  if (milliseconds == 0) {
    ShowPair();
    return;
  }
  if (session_->fixation) {
    toolkit::Canvas& canvas = GetCanvas();
    const int h = experiment::NameFontHeight(height());
    const QString cross = QStringLiteral("+");
    canvas.SetFontHeight(h);
    canvas.TextOut(experiment::CentredLeft(width() / 2, canvas.TextWidth(cross)), layout_.CentreY - h / 2, cross);
  }
  Update();
  interval_.start(milliseconds);
}

void TForm1::DrawCornerText(const QString& text, int h) {
  toolkit::Canvas& canvas = GetCanvas();
  const int small = std::max(h / 3, SmallestTextHeight);
  const int margin = std::max(h / 4, 4);
  canvas.SetFontHeight(small);
  canvas.TextOut(width() - margin - canvas.TextWidth(text), margin, text);
  canvas.SetFontHeight(h);
}

void TForm1::ShowEnd() {
  ShowTextScreen(SessionScreen::End, QString::fromStdString(session_->thanks), experiment::NameFontHeight(height()),
                 EndCaption);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (session_ && run_.Phase() == experiment::RunPhase::Trials) {
    const bool waiting = interval_.isActive();
    interval_.stop();
    if (!toolkit::CurrentDialogs().Confirm(this, toolkit::ProgramName(), StopQuestion)) {
      event->ignore();
      // The run goes on where it was: the interval starts again, and a pair
      // on the screen takes its response time from now, not counting the
      // question.
      if (waiting) interval_.start();
      else if (screen_ == SessionScreen::Trials && LeftButton->isVisible()) run_.PairShown();
      return;
    }
    interval_.stop();
  }
  toolkit::Form::closeEvent(event);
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
  const bool practice = screen_ == SessionScreen::Practice;
  const experiment::TTrial& pair = practice ? practice_[practiceDone_] : run_.CurrentPair();
  pictureRects_[0] = DrawStimulus(pair.First, layout_.LeftX, h);
  pictureRects_[1] = DrawStimulus(pair.Second, layout_.RightX, h);
  if (practice)
    DrawCornerText(PracticeMark, h);
  else if (session_ && session_->progress)
    DrawCornerText(QString::fromStdString(experiment::ProgressText(run_.CurrentTrial(), run_.TrialTotal())), h);
  LeftButton->show();
  RightButton->show();
  // The response time runs from the moment the pair is on the screen.
  Update();
  if (!practice) run_.PairShown();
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
  if (screen_ == SessionScreen::Practice) {
    // A practice answer goes nowhere.
    ++practiceDone_;
    ClearCanvas();
    if (practiceDone_ < practice_.size())
      NextButton->show();
    else
      ShowTextScreen(SessionScreen::RealStart, RealStartText, experiment::NameFontHeight(height()), StartCaption);
    return;
  }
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
  if (!session_) {
    close();
    return;
  }
  // The responses are complete on the disk before the subject is thanked.
  ClearCanvas();
  run_.CloseResponseFile();
  ShowEnd();
}

void TForm1::NextButtonClick() {
  NextButton->hide();
  PairAfterInterval();
}

void TForm1::ExitButtonClick() { close(); }

void TForm1::FormClose() { run_.CloseResponseFile(); }

}  // namespace kit::wendro
