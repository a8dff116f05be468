// The experiment window running a whole session: instructions, practice,
// "本番を始めます", trials with progress and an interval, the end screen, and
// the question before a session is closed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "experiment/session.h"
#include "testing/golden.h"
#include "testing/qt/scripted_dialogs.h"
#include "testing/qt/window_activation.h"
#include "testing/test_files.h"
#include "wendro/experiment_window.h"

namespace kit::wendro {

namespace {

using Screen = TForm1::SessionScreen;
using test_support::Read;

std::filesystem::path Golden(const std::string& name) {
  return test_support::SourceDir() / "experiment/tests/golden" / (name + ".response");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

const char* ScreenName(Screen screen) {
  switch (screen) {
    case Screen::None: return "none";
    case Screen::Instructions: return "instructions";
    case Screen::Practice: return "practice";
    case Screen::RealStart: return "real start";
    case Screen::Trials: return "trials";
    case Screen::End: return "end";
  }
  return "?";
}

// A key as the keyboard sends it to the widget with the focus.
void Key(QEvent::Type type, int key, bool repeat = false) {
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
  if (target == nullptr) return;
  QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
  QApplication::sendEvent(target, &event);
}

void Tap(int key) {
  Key(QEvent::KeyPress, key);
  Key(QEvent::KeyRelease, key);
}

bool IsWhite(QRgb pixel) { return qRed(pixel) == 255 && qGreen(pixel) == 255 && qBlue(pixel) == 255; }

// Whether anything but white is drawn in `area` of the window.
bool InkIn(const QImage& picture, QRect area) {
  area &= picture.rect();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (!IsWhite(picture.pixel(x, y))) return true;
  return false;
}

class SessionWindowTest : public ::testing::Test {
 protected:
  // A session of the eight fruits in a client area of 800 x 565.
  void Open(const experiment::Session& session) {
    run_.UseLog(dir_ / "rt.csv", std::nullopt);
    form_ = std::make_unique<TForm1>(run_, [](QWidget& window) {
      window.resize(800, 565);
      QApplication::processEvents();
    });
    form_->UseSession(session, experiment::PracticePairs(8, session.practice, std::nullopt));
    ASSERT_NO_FATAL_FAILURE(test_support::ShowActive(*form_));
    dialogs_.answers.push_back(QString::fromStdString(Path()));
    dialogs_.promptAnswers.push_back(QStringLiteral("?"));
    QTest::mouseClick(form_->GOButton, Qt::LeftButton);
  }

  std::string Path() const { return dir_ / "subject.txt"; }

  // Waits out the interval before a pair.
  void AwaitPair() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->InInterval(); }, 5000)) << "the interval does not end";
    ASSERT_TRUE(form_->LeftButton->isVisible()) << "no pair after the interval";
  }

  QImage Picture() const { return form_->grab().toImage(); }
  // The top right corner, where 練習 and the progress stand.
  bool CornerInk() const { return InkIn(Picture(), QRect(form_->width() * 3 / 4, 0, form_->width() / 4, 40)); }

  void ExpectScreen(Screen expected) const {
    EXPECT_EQ(ScreenName(form_->Screen()), std::string(ScreenName(expected)));
  }

  test_support::ScriptedDialogs dialogs_;
  test_support::TempDir dir_;
  experiment::ExperimentRun run_;
  std::unique_ptr<TForm1> form_;
};

// The whole session from the keyboard, as a subject and an experimenter
// give it: instructions, two practice trials, the real start, 28 trials with
// progress and an interval, the end screen, Esc. The response file is that of
// a run without a session, byte for byte, and the log holds the 28 real
// trials only.
TEST_F(SessionWindowTest, AWholeSessionByKeysGivesThePlainRunsResponseFileAndLogsOnlyTheRealTrials) {
  experiment::Session session;
  session.instructions = "左右の果物のうち、好きな方を選んでください。";
  session.practice = 2;
  session.progress = true;
  session.intervalMs = 30;
  session.fixation = true;
  ASSERT_NO_FATAL_FAILURE(Open(session));

  // The instructions, in large type, with 開始; the response file has its head.
  ExpectScreen(Screen::Instructions);
  EXPECT_TRUE(form_->SessionText->isVisible());
  EXPECT_EQ(form_->SessionText->text().toStdString(), session.instructions);
  EXPECT_EQ(form_->SessionButton->text(), QStringLiteral("開始"));
  EXPECT_FALSE(form_->LeftButton->isVisible());
  EXPECT_EQ(Lines(Read(Path())).size(), 29u);
  Tap(Qt::Key_Left);  // answers nothing here
  ExpectScreen(Screen::Instructions);
  Tap(Qt::Key_Space);

  // Practice: the interval shows the fixation cross and takes no answer.
  for (int p = 1; p <= 2; ++p) {
    SCOPED_TRACE("practice " + std::to_string(p));
    ExpectScreen(Screen::Practice);
    ASSERT_TRUE(form_->InInterval());
    EXPECT_TRUE(InkIn(Picture(), QRect(form_->width() / 2 - 40, form_->Layout().CentreY - 40, 80, 80)))
        << "no fixation cross";
    Tap(Qt::Key_Left);
    ASSERT_NO_FATAL_FAILURE(AwaitPair());
    EXPECT_TRUE(CornerInk()) << "practice is not marked";
    Tap(Qt::Key_Right);
    if (p == 1) {
      ASSERT_TRUE(form_->NextButton->isVisible());
      Tap(Qt::Key_Return);
    }
  }

  ExpectScreen(Screen::RealStart);
  EXPECT_EQ(form_->SessionText->text(), QStringLiteral("本番を始めます"));
  EXPECT_EQ(Lines(Read(dir_ / "rt.csv")).size(), 1u) << "a practice trial was logged";
  Tap(Qt::Key_Enter);

  for (int t = 1; t <= experiment::TrialCount; ++t) {
    SCOPED_TRACE("trial " + std::to_string(t));
    ExpectScreen(Screen::Trials);
    ASSERT_TRUE(form_->InInterval());
    Tap(Qt::Key_Right);  // during the interval: nothing
    ASSERT_NO_FATAL_FAILURE(AwaitPair());
    ASSERT_EQ(run_.CurrentTrial(), t);
    EXPECT_TRUE(CornerInk()) << "no progress";
    Tap(Qt::Key_Left);
    if (t < experiment::TrialCount) Tap(Qt::Key_Space);
  }

  // The file is complete and closed before the thanks show.
  ExpectScreen(Screen::End);
  EXPECT_EQ(run_.FileState(), experiment::ResponseFileState::NoFile);
  EXPECT_TRUE(test_support::MatchesGolden(Read(Path()), Golden("all_left_question_mark")));
  EXPECT_EQ(form_->SessionText->text(), QStringLiteral("ありがとうございました"));
  EXPECT_EQ(form_->SessionButton->text(), QStringLiteral("終了"));
  const std::vector<std::string> log = Lines(Read(dir_ / "rt.csv"));
  ASSERT_EQ(log.size(), 29u);
  EXPECT_EQ(log[0], "subject,trial,left,right,left_label,right_label,choice,rt_ms,seed");
  for (int t = 1; t <= 28; ++t)
    EXPECT_TRUE(log[static_cast<std::size_t>(t)].starts_with("?," + std::to_string(t) + ","))
        << log[static_cast<std::size_t>(t)];

  // The subject's keys do not end it; the experimenter's Esc does.
  for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Left}) Tap(key);
  EXPECT_TRUE(form_->isVisible());
  Tap(Qt::Key_Escape);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_TRUE(dialogs_.questions.empty());
  EXPECT_TRUE(dialogs_.errors.empty());
}

// Without instructions and practice the trials come at once, with no interval
// and no progress; 終了 ends the session as Esc does.
TEST_F(SessionWindowTest, ASessionWithoutInstructionsOrPracticeStartsWithTheTrials) {
  experiment::Session session;
  session.thanks = "おつかれさまでした";
  ASSERT_NO_FATAL_FAILURE(Open(session));
  ExpectScreen(Screen::Trials);
  EXPECT_FALSE(form_->InInterval());
  EXPECT_TRUE(form_->LeftButton->isVisible());
  EXPECT_FALSE(CornerInk());
  for (int t = 1; t <= experiment::TrialCount; ++t) {
    QTest::mouseClick(form_->RightButton, Qt::LeftButton);
    if (t < experiment::TrialCount) QTest::mouseClick(form_->NextButton, Qt::LeftButton);
  }
  ExpectScreen(Screen::End);
  EXPECT_EQ(form_->SessionText->text(), QStringLiteral("おつかれさまでした"));
  EXPECT_TRUE(test_support::MatchesGolden(Read(Path()), Golden("all_right_question_mark")));
  QTest::mouseClick(form_->SessionButton, Qt::LeftButton);
  EXPECT_FALSE(form_->isVisible());
}

struct CloseCase {
  const char* name;
  // How far the session has gone when the window is asked to close.
  enum class At { Instructions, PracticePair, Interval, TrialPair, WaitingForNext } at;
};

class SessionCloseTest : public SessionWindowTest, public ::testing::WithParamInterface<CloseCase> {
 protected:
  void GoTo(CloseCase::At at) {
    experiment::Session session;
    session.instructions = "説明";
    session.practice = 1;
    session.intervalMs = 30;
    ASSERT_NO_FATAL_FAILURE(Open(session));
    if (at == CloseCase::At::Instructions) return;
    Tap(Qt::Key_Space);
    ASSERT_NO_FATAL_FAILURE(AwaitPair());
    if (at == CloseCase::At::PracticePair) return;
    Tap(Qt::Key_Left);
    Tap(Qt::Key_Space);  // 本番を始めます
    ASSERT_NO_FATAL_FAILURE(AwaitPair());
    Tap(Qt::Key_Left);
    ASSERT_EQ(run_.CurrentTrial(), 2);
    if (at == CloseCase::At::WaitingForNext) return;
    Tap(Qt::Key_Space);
    if (at == CloseCase::At::Interval) return;
    ASSERT_NO_FATAL_FAILURE(AwaitPair());
  }
};

// いいえ goes on where the session was, and the rest of it gives the file of a
// run without a session; はい ends it as a closed window ends a run: the head stays.
TEST_P(SessionCloseTest, AsksAndGoesOnAfterNoOrEndsWithTheHeadAfterYes) {
  ASSERT_NO_FATAL_FAILURE(GoTo(GetParam().at));
  const Screen screen = form_->Screen();
  const bool interval = form_->InInterval();
  const bool pair = form_->LeftButton->isVisible();

  dialogs_.confirmAnswers.push_back(false);
  EXPECT_FALSE(form_->close());
  ASSERT_EQ(dialogs_.questions.size(), 1u);
  EXPECT_EQ(dialogs_.questions[0].text, QStringLiteral("実験を中止しますか?"));
  EXPECT_EQ(dialogs_.questions[0].title, QStringLiteral("experiment_window_tests"));
  EXPECT_TRUE(form_->isVisible());
  ExpectScreen(screen);
  EXPECT_EQ(form_->InInterval(), interval);
  EXPECT_EQ(form_->LeftButton->isVisible(), pair);
  const int trial = run_.CurrentTrial();

  dialogs_.confirmAnswers.push_back(true);
  EXPECT_TRUE(form_->close());
  EXPECT_EQ(dialogs_.questions.size(), 2u);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(run_.FileState(), experiment::ResponseFileState::NoFile);
  EXPECT_EQ(Lines(Read(Path())).size(), 29u);
  EXPECT_EQ(run_.CurrentTrial(), trial);
  EXPECT_TRUE(dialogs_.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Places, SessionCloseTest,
                         ::testing::Values(CloseCase{"Instructions", CloseCase::At::Instructions},
                                           CloseCase{"PracticePair", CloseCase::At::PracticePair},
                                           CloseCase{"Interval", CloseCase::At::Interval},
                                           CloseCase{"TrialPair", CloseCase::At::TrialPair},
                                           CloseCase{"WaitingForNext", CloseCase::At::WaitingForNext}),
                         [](const auto& info) { return std::string(info.param.name); });

// After いいえ in the middle of a trial, the session goes on to the end and
// its file is that of a run without a session.
TEST_F(SessionWindowTest, AfterNoTheSessionGoesOnToThePlainRunsFile) {
  experiment::Session session;
  session.intervalMs = 20;
  ASSERT_NO_FATAL_FAILURE(Open(session));
  for (int t = 1; t <= experiment::TrialCount; ++t) {
    ASSERT_NO_FATAL_FAILURE(AwaitPair());
    if (t == 5 || t == 6) {
      dialogs_.confirmAnswers.push_back(false);
      ASSERT_FALSE(form_->close());
    }
    Tap(Qt::Key_Left);
    if (t == 9) {
      dialogs_.confirmAnswers.push_back(false);
      ASSERT_FALSE(form_->close());
    }
    if (t < experiment::TrialCount) Tap(Qt::Key_Space);
  }
  ExpectScreen(Screen::End);
  EXPECT_EQ(dialogs_.questions.size(), 3u);
  EXPECT_TRUE(test_support::MatchesGolden(Read(Path()), Golden("all_left_question_mark")));
  EXPECT_EQ(Lines(Read(dir_ / "rt.csv")).size(), 29u);
  // On the end screen the responses are safe: closing asks nothing.
  EXPECT_TRUE(form_->close());
  EXPECT_EQ(dialogs_.questions.size(), 3u);
}

}  // namespace

}  // namespace kit::wendro
