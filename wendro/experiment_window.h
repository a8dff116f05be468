#pragma once

#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "experiment/experiment_run.h"
#include "experiment/session.h"
#include "experiment/trial_layout.h"
#include "toolkit/qt/dialogs.h"
#include "toolkit/qt/form.h"

namespace kit::wendro {

// The window of the experiment program. It takes the experimenter through the
// start of a run (the response file, the subject's name) and the subject
// through the trials (28 for the eight fruits): the two names of a pair
// drawn large on white, or for a stimulus with a picture the picture with its
// name small beneath, one click for the preferred one, then Next. During the
// run the keyboard works too: the left and right arrows answer as the two
// buttons, space or Enter is Next; a key held down (its auto-repeat) or first
// pressed before the pair was on the screen answers nothing. It shows and
// forwards; the records, the name and the file belong to the ExperimentRun
// it is given.
//
//   Idle              GO and Exit
//   Trial shown (t)   Left and Right, the names of trial t on white
//   Waiting for Next  Next, white
//   Finished          nothing; the window closes once the results are written
//
// A session (UseSession) puts screens of its own around the trials, each
// white with large type: after the name prompt the instructions with 開始,
// the practice trials marked 練習 (answered and advanced as the trials, and
// given to nobody), "本番を始めます" with 開始, the trials with "3 / 28" at
// the top right, and after the last answer, once the response file is
// complete on the disk, the thanks with 終了 until the experimenter presses
// Esc or 終了. Space or Enter is 開始. Between Next and each pair the screen
// stays blank (or shows a "+") for the session's interval; keys pressed then
// answer nothing. Closing the window while the run goes on asks first.
class TForm1 : public toolkit::Form {
  Q_OBJECT

 public:
  using MaximiseFunction = std::function<void(QWidget&)>;

  // `maximise` turns the window into its trial size when the run starts: the
  // toolkit's Maximise, or in a test whatever gives the client size it needs.
  explicit TForm1(experiment::ExperimentRun& run, MaximiseFunction maximise = DefaultMaximise(),
                  QWidget* parent = nullptr);

  // Before the window shows: the run becomes a whole session with `practice`
  // as its practice pairs.
  void UseSession(const experiment::Session& session, std::vector<experiment::TTrial> practice);

  // The screen of a session; None without a session, before the run starts
  // and when a failure stopped it.
  enum class SessionScreen { None, Instructions, Practice, RealStart, Trials, End };
  SessionScreen Screen() const { return screen_; }
  // Whether the blank interval before a pair is running.
  bool InInterval() const { return interval_.isActive(); }

  void FormActivate() override;
  void FormClose() override;
  void GOButtonClick();
  void LeftButtonClick();
  void RightButtonClick();
  void NextButtonClick();
  void ExitButtonClick();
  void SessionButtonClick();

  // Where the picture of the left (side 0) or right (side 1) stimulus of the
  // trial on screen was drawn; empty when that stimulus is shown by name.
  QRect PictureRect(int side) const { return pictureRects_[side]; }

  // LeftX, RightX, CentreY and ButtonTop of the run; zero before it starts.
  const experiment::TrialLayout& Layout() const { return layout_; }

  QPushButton* GOButton;
  QPushButton* ExitButton;
  QPushButton* LeftButton;
  QPushButton* RightButton;
  QPushButton* NextButton;
  toolkit::OpenDialog OpenDialog1;
  // The text and the button of a session's screens: 開始 under the
  // instructions and under "本番を始めます", 終了 on the end screen.
  QLabel* SessionText;
  QPushButton* SessionButton;

 protected:
  // During a session's run, closing asks "実験を中止しますか?" first.
  void closeEvent(QCloseEvent* event) override;

 private:
  static MaximiseFunction DefaultMaximise();

  // The whole client area, as large as it is now, becomes white.
  void ClearCanvas();
  // The names of the current trial, in a cell height of a tenth of the client
  // height as it is now, centred on LeftX and RightX and on CentreY; then the
  // response buttons. Right after ClearCanvas, so the brush is solid white.
  void ShowPair();
  // Both response buttons are hidden before the response goes to the run, so a
  // trial takes one response and a failed results block leaves none showing.
  void EndTrial(bool rightChosen);
  // One stimulus of the pair centred on (centreX, CentreY) in a cell height
  // of h: its name, or its picture scaled to fit its third with the name
  // small beneath. Returns where a picture went.
  QRect DrawStimulus(int number, int centreX, int h);

  bool eventFilter(QObject* watched, QEvent* event) override;
  // A fresh press of a run key: the button it stands for, when that shows.
  void RunKeyPressed(int key);
  // A fresh press on a screen of text: 開始 for space or Enter, the end for
  // Esc on the end screen.
  void TextScreenKeyPressed(int key);

  // The session's steps after the name prompt, in their order.
  void AfterInstructions();
  void StartTrials();
  void ShowEnd();
  // `text` on white in type of `cellHeight` pixels, shrunk until it fits,
  // with SessionButton captioned `caption`.
  void ShowTextScreen(SessionScreen screen, const QString& text, int cellHeight, const QString& caption);
  void HideTextScreen();
  // The interval, then the pair; the pair at once without an interval.
  void PairAfterInterval();
  // Small, at the top right: 練習 or the progress.
  void DrawCornerText(const QString& text, int h);

  experiment::ExperimentRun& run_;
  MaximiseFunction maximise_;
  experiment::TrialLayout layout_;
  QRect pictureRects_[2];
  // Set on the first activation; the activations after each dialog change nothing.
  bool Activated = false;

  std::optional<experiment::Session> session_;
  std::vector<experiment::TTrial> practice_;
  std::size_t practiceDone_ = 0;
  SessionScreen screen_ = SessionScreen::None;
  QTimer interval_;
};

// Whether the picture at `path` (file-system bytes) can be shown: empty when
// Qt's image readers decode it whole, else their reason (a JPEG cut short,
// which libjpeg pads with grey, by the warning that says so). Standard error
// is held shut while the picture is decoded. Needs no display.
std::string PictureProblem(const std::string& path);

// The experiment window of this process, once the program has created it.
extern TForm1* Form1;

// The texts the run asks with.
extern const QString OutputFileTitle;
extern const QString NamePromptCaption;
extern const QString NamePromptLabel;
extern const QString NamePromptDefault;
// Asked when the chosen response file already holds something; %1 is its name.
extern const QString OverwriteQuestion;
// A session's texts.
extern const QString StopQuestion;
extern const QString StartCaption;
extern const QString EndCaption;
extern const QString PracticeMark;
extern const QString RealStartText;

}  // namespace kit::wendro
