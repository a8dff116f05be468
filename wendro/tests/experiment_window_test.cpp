#include "wendro/experiment_window.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/balanced_schedule.h"
#include "experiment/response_file_reader.h"
#include "testing/golden.h"
#include "testing/named_cases.h"
#include "testing/qt/qt_print.h"
#include "testing/qt/scripted_dialogs.h"
#include "testing/qt/window_activation.h"
#include "testing/test_files.h"
#include "toolkit/qt/fonts.h"
#include "toolkit/shift_jis.h"

namespace kit::wendro {

namespace {

using namespace test_support;
using test_support::ActivateAnotherWindowThenBack;
using test_support::ScriptedDialogs;
using test_support::ShowActive;

// The error boxes bear the name of the program that runs, this test.
const QString ProgramTitle = QStringLiteral("experiment_window_tests");

std::filesystem::path Golden(const std::string& name) {
  return test_support::SourceDir() / "experiment/tests/golden" / (name + ".response");
}

// The first `count` lines (with their CR LF) of a text.
std::string FirstLines(const std::string& text, int count) {
  std::size_t end = 0;
  for (int n = 0; n < count; ++n) end = text.find("\r\n", end) + 2;
  return text.substr(0, end);
}

// Gives the window a client area of `size` where the run maximises it.
TForm1::MaximiseFunction ClientSizeOf(QSize size) {
  return [size](QWidget& window) {
    window.resize(size);
    QApplication::processEvents();
  };
}

bool IsWhite(QRgb pixel) { return qRed(pixel) == 255 && qGreen(pixel) == 255 && qBlue(pixel) == 255; }

// The smallest rectangle holding every pixel of `area` that is not white,
// leaving out the places of `skipped`; empty when everything there is white.
QRect InkBox(const QImage& image, QRect area, const std::vector<QRect>& skipped = {}) {
  QRect box;
  area &= image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      if (IsWhite(image.pixel(x, y))) continue;
      bool inSkipped = false;
      for (const QRect& r : skipped) inSkipped = inSkipped || r.contains(x, y);
      if (!inSkipped) box |= QRect(x, y, 1, 1);
    }
  return box;
}

std::string Describe(const QRect& r) {
  return r.isEmpty() ? "nothing"
                     : "(" + std::to_string(r.left()) + ", " + std::to_string(r.top()) + ") to (" +
                           std::to_string(r.right()) + ", " + std::to_string(r.bottom()) + ")";
}

class ExperimentWindowTest : public ::testing::Test {
 protected:
  void Make(TForm1::MaximiseFunction maximise) { form_ = std::make_unique<TForm1>(run_, std::move(maximise)); }

  void Show() {
    if (!form_) form_ = std::make_unique<TForm1>(run_);
    ASSERT_NO_FATAL_FAILURE(test_support::ShowActive(*form_));
  }

  // GO, with the file dialog answering `file` and the name prompt `name`
  // (nothing stands for a cancel).
  void Go(std::optional<QString> file, std::optional<QString> name = QStringLiteral("?")) {
    dialogs_.answers.push_back(std::move(file));
    dialogs_.promptAnswers.push_back(std::move(name));
    Click(form_->GOButton);
  }

  void Click(QPushButton* button) {
    ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString() << " is hidden";
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Names of the buttons that show, in tab order.
  std::vector<std::string> Shown() const {
    std::vector<std::string> names;
    for (QPushButton* b :
         {form_->GOButton, form_->ExitButton, form_->LeftButton, form_->RightButton, form_->NextButton})
      if (b->isVisible()) names.push_back(b->objectName().toStdString());
    return names;
  }

  // The window as it shows now, painted afresh.
  QImage Picture() const { return form_->grab().toImage(); }

  // The two names of the trial on screen: drawn above the buttons, each within
  // its cell (top CentreY - h div 2, h pixels high) and centred on its third.
  void ExpectNamesOnTheirThirds(int trial) const {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const experiment::TrialLayout& layout = form_->Layout();
    const int h = experiment::NameFontHeight(form_->height());
    const int cellTop = layout.CentreY - h / 2;
    const QImage picture = Picture();
    const int half = form_->width() / 2;
    const QRect halves[] = {QRect(0, 0, half, layout.ButtonTop), QRect(half, 0, form_->width() - half, layout.ButtonTop)};
    const int centres[] = {layout.LeftX, layout.RightX};
    for (int side = 0; side < 2; ++side) {
      QRect ink = InkBox(picture, halves[side]);
      ASSERT_FALSE(ink.isEmpty()) << (side == 0 ? "left" : "right") << " name missing";
      EXPECT_GE(ink.top(), cellTop) << Describe(ink);
      EXPECT_LT(ink.bottom(), cellTop + h) << Describe(ink);
      // Large: the glyphs fill most of their cell.
      EXPECT_GT(ink.height(), h / 2) << Describe(ink);
      EXPECT_NEAR((ink.left() + ink.right()) / 2.0, centres[side], 4.0) << Describe(ink);
    }
  }

  // Nothing drawn but white; the buttons that show are left out.
  void ExpectBlank() const {
    std::vector<QRect> buttons;
    for (QPushButton* b : {form_->LeftButton, form_->RightButton, form_->NextButton})
      if (b->isVisible()) buttons.push_back(b->geometry());
    QRect ink = InkBox(Picture(), form_->rect(), buttons);
    EXPECT_TRUE(ink.isEmpty()) << "drawn at " << Describe(ink);
  }

  void ExpectIdle() const {
    EXPECT_EQ(Shown(), (std::vector<std::string>{"GOButton", "ExitButton"}));
    EXPECT_TRUE(form_->isVisible());
    EXPECT_EQ(run_.Phase(), experiment::RunPhase::Idle);
  }

  std::string Path() const { return dir_ / "subject.txt"; }
  QString PathText() const { return QString::fromStdString(Path()); }

  test_support::ScriptedDialogs dialogs_;
  test_support::TempDir dir_;
  experiment::ExperimentRun run_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(ExperimentWindowTest, OpensAtItsFixedSizeWithItsControlsInPlace) {
  form_ = std::make_unique<TForm1>(run_);
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Form1"));
  EXPECT_EQ(form_->size(), QSize(510, 238));
  const QFont formFont = toolkit::FontWithCellHeight(QStringLiteral("ＭＳ Ｐゴシック"), 19);
  struct Control {
    QPushButton* button;
    QRect bounds;
    QString caption;
  };
  const Control controls[] = {
      {form_->GOButton, {112, 104, 81, 33}, QStringLiteral("GO")},
      {form_->ExitButton, {304, 104, 89, 33}, QStringLiteral("Exit")},
      {form_->LeftButton, {80, 192, 129, 33}, QStringLiteral("左の方が好き")},
      {form_->RightButton, {296, 192, 129, 33}, QStringLiteral("右の方が好き")},
      {form_->NextButton, {192, 152, 113, 33}, QStringLiteral("Next")},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.caption.toStdString());
    EXPECT_EQ(c.button->geometry(), c.bounds);
    EXPECT_EQ(c.button->text(), c.caption);
    EXPECT_EQ(c.button->font(), formFont);
  }

  Show();
  form_->GOButton->setFocus();
  for (QPushButton* expected : {form_->ExitButton, form_->GOButton}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
  }
}

TEST_F(ExperimentWindowTest, StartsWithGoAndExitAndLaterActivationsChangeNothing) {
  Make(ClientSizeOf({800, 565}));
  Show();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"GOButton", "ExitButton"}));

  Go(PathText());
  ASSERT_EQ(Shown(), (std::vector<std::string>{"LeftButton", "RightButton"}));
  // Another window takes the focus, then this one again.
  ASSERT_NO_FATAL_FAILURE(test_support::ActivateAnotherWindowThenBack(*form_));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"LeftButton", "RightButton"}));
  EXPECT_TRUE(dialogs_.errors.empty());
}

struct WholeRun {
  const char* name;
  std::optional<QString> typedName;  // nothing: the prompt is cancelled
  bool allRight;
  const char* golden;
};

class WholeRunTest : public ExperimentWindowTest,
                     public ::testing::WithParamInterface<test_support::NamedCase<WholeRun>> {};

// The real window, maximised the real way, through all 28 trials with clicks
// as a subject gives them; the response file must be the committed one.
TEST_P(WholeRunTest, WritesTheExpectedResponseFileAndCloses) {
  const WholeRun& c = GetParam();
  Show();
  const QSize before = form_->size();
  Go(PathText(), c.typedName);

  ASSERT_EQ(dialogs_.asked.size(), 1u);
  EXPECT_EQ(dialogs_.asked[0].title, QStringLiteral("Output File"));
  ASSERT_EQ(dialogs_.prompted.size(), 1u);
  EXPECT_EQ(dialogs_.prompted[0].caption, QStringLiteral("あなたの名前を設定して下さい"));
  EXPECT_EQ(dialogs_.prompted[0].prompt, QStringLiteral("名前 ="));
  EXPECT_EQ(dialogs_.prompted[0].defaultText, QStringLiteral("?"));
  // The empty file existed while the prompt was open; now the head is on disk.
  EXPECT_EQ(Read(Path()), FirstLines(Read(Golden(c.golden)), 29));

  // Maximised, and laid out by the client size it really has.
  EXPECT_TRUE(form_->isMaximized());
  EXPECT_NE(form_->size(), before);
  EXPECT_EQ(form_->Layout().LeftX, form_->width() / 3);
  EXPECT_EQ(form_->Layout().CentreY, form_->height() / 2);

  QPushButton* answer = c.allRight ? form_->RightButton : form_->LeftButton;
  for (int t = 1; t <= experiment::TrialCount; ++t) {
    ASSERT_EQ(Shown(), (std::vector<std::string>{"LeftButton", "RightButton"})) << "trial " << t;
    ASSERT_EQ(run_.CurrentTrial(), t);
    ExpectNamesOnTheirThirds(t);
    Click(answer);
    if (t == experiment::TrialCount) break;
    ASSERT_EQ(Shown(), (std::vector<std::string>{"NextButton"})) << "after trial " << t;
    ExpectBlank();
    Click(form_->NextButton);
  }

  EXPECT_FALSE(form_->isVisible()) << "the window stays open after the last trial";
  EXPECT_EQ(run_.FileState(), experiment::ResponseFileState::NoFile);
  EXPECT_TRUE(dialogs_.errors.empty());
  EXPECT_TRUE(test_support::MatchesGolden(Read(Path()), Golden(c.golden)));
}

INSTANTIATE_TEST_SUITE_P(
    Subjects, WholeRunTest,
    test_support::NamedCases({
        WholeRun{"CancelledPromptGivesTheQuestionMark", std::nullopt, false, "all_left_question_mark"},
        WholeRun{"AllRight", QStringLiteral("?"), true, "all_right_question_mark"},
        WholeRun{"EmptyName", QString(), false, "empty_name"},
        WholeRun{"JapaneseName", QStringLiteral("山田 花子"), false, "japanese_name"},
        WholeRun{"NameOutsideShiftJis", QStringLiteral("Café 🍎"), false, "name_outside_shift_jis"}}),
    test_support::CaseName);

TEST_F(ExperimentWindowTest, An800By565ClientAreaGivesTheTrialLayoutsPlaces) {
  Make(ClientSizeOf({800, 565}));
  Show();
  Go(PathText());
  ASSERT_EQ(form_->size(), QSize(800, 565));
  const experiment::TrialLayout& layout = form_->Layout();
  EXPECT_EQ(layout.LeftX, 266);
  EXPECT_EQ(layout.RightX, 532);
  EXPECT_EQ(layout.CentreY, 282);
  EXPECT_EQ(layout.ButtonTop, 452);
  EXPECT_EQ(form_->LeftButton->pos(), QPoint(202, 452));
  EXPECT_EQ(form_->RightButton->pos(), QPoint(468, 452));
  EXPECT_EQ(form_->NextButton->pos(), QPoint(343, 282));
  EXPECT_EQ(form_->GetCanvas().FontHeight(), 56);
  ExpectNamesOnTheirThirds(1);  // their cells' top at 282 - 28 = 254
}

// The positions stay those of the start; the font and the white area follow
// the client size each time a pair is shown.
TEST_F(ExperimentWindowTest, AResizedWindowKeepsThePlacesButNotTheFontHeight) {
  Make(ClientSizeOf({800, 565}));
  Show();
  Go(PathText());
  Click(form_->LeftButton);
  form_->resize(900, 615);
  QApplication::processEvents();
  Click(form_->NextButton);

  EXPECT_EQ(form_->GetCanvas().FontHeight(), 62);  // 61.5 goes to the even neighbour
  EXPECT_EQ(form_->Layout().LeftX, 266);
  EXPECT_EQ(form_->LeftButton->pos(), QPoint(202, 452));
  const QImage picture = Picture();
  EXPECT_TRUE(IsWhite(picture.pixel(899, 614)));
  EXPECT_TRUE(IsWhite(picture.pixel(850, 600)));
  const int cellTop = 282 - 31;
  QRect ink = InkBox(picture, QRect(0, 0, 400, 452));
  EXPECT_GE(ink.top(), cellTop) << Describe(ink);
  EXPECT_LT(ink.bottom(), cellTop + 62) << Describe(ink);
}

TEST_F(ExperimentWindowTest, ClosingInTheMiddleLeavesExactlyTheTwentyNineHeadLines) {
  Make(ClientSizeOf({800, 565}));
  Show();
  Go(PathText());
  for (int t = 1; t <= 10; ++t) {
    Click(form_->LeftButton);
    Click(form_->NextButton);
  }
  EXPECT_TRUE(form_->close());
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(run_.FileState(), experiment::ResponseFileState::NoFile);
  EXPECT_EQ(Read(Path()), FirstLines(Read(Golden("all_left_question_mark")), 29));
  EXPECT_TRUE(dialogs_.errors.empty());
}

TEST_F(ExperimentWindowTest, ACancelledFileDialogChangesNothingAndGoWorksAgain) {
  Show();
  const QSize before = form_->size();
  dialogs_.answers.push_back(std::nullopt);
  Click(form_->GOButton);
  ExpectIdle();
  EXPECT_EQ(form_->size(), before);
  EXPECT_TRUE(dialogs_.prompted.empty());
  EXPECT_TRUE(dialogs_.errors.empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));

  // The dialog starts at no name; then a run starts.
  Go(PathText());
  EXPECT_EQ(dialogs_.asked.at(1).startName, QString());
  EXPECT_EQ(run_.Phase(), experiment::RunPhase::Trials);
}

// A subject's responses cannot be taken again: a chosen file that holds
// something is replaced only after "はい"; "いいえ" leaves it and the window
// as they were. An empty file, or a new one, is taken without a question.
constexpr std::string_view EarlierResponses = "an earlier subject's responses\r\n";

struct ChosenResponseFile {
  const char* name;
  std::optional<std::string> content;  // nothing: the file does not exist
  std::optional<bool> answer;          // nothing: no question is asked
};

class ResponseFileReplacement : public ExperimentWindowTest,
                                public ::testing::WithParamInterface<test_support::NamedCase<ChosenResponseFile>> {};

TEST_P(ResponseFileReplacement, OnlyWhenTheExperimenterSaysSo) {
  const ChosenResponseFile& c = GetParam();
  test_support::ScriptedDialogs dialogs;
  experiment::ExperimentRun run;
  TForm1 form(run);
  ASSERT_NO_FATAL_FAILURE(test_support::ShowActive(form));
  if (c.content) Write(Path(), *c.content);
  dialogs.answers.push_back(PathText());
  dialogs.promptAnswers.push_back(QStringLiteral("?"));
  if (c.answer) dialogs.confirmAnswers.push_back(*c.answer);

  QTest::mouseClick(form.GOButton, Qt::LeftButton);

  if (c.answer) {
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].title, ProgramTitle);
    EXPECT_EQ(dialogs.questions[0].text, PathText() + QStringLiteral(" は既に存在します.\n上書きしますか?"));
  } else {
    EXPECT_TRUE(dialogs.questions.empty());
  }
  EXPECT_TRUE(dialogs.errors.empty());
  const bool started = c.answer.value_or(true);
  EXPECT_EQ(run.Phase(), started ? experiment::RunPhase::Trials : experiment::RunPhase::Idle);
  EXPECT_EQ(dialogs.prompted.size(), started ? 1u : 0u);
  EXPECT_EQ(form.GOButton->isVisible(), !started);
  if (started) {
    EXPECT_EQ(Read(Path()).find("earlier"), std::string::npos) << "the old content stayed";
  } else {
    EXPECT_EQ(Read(Path()), EarlierResponses);
  }
  run.CloseResponseFile();
}

INSTANTIATE_TEST_SUITE_P(Files, ResponseFileReplacement,
                         test_support::NamedCases<ChosenResponseFile>({
                             {"AFileWithContentAnsweredNo", std::string(EarlierResponses), false},
                             {"AFileWithContentAnsweredYes", std::string(EarlierResponses), true},
                             {"AnEmptyFile", std::string(), std::nullopt},
                             {"ANewFile", std::nullopt, std::nullopt},
                         }),
                         test_support::CaseName);

// The files of the study are never taken as the response file: the stimulus
// file and the response-time log, by any spelling, are refused with the
// sharing error before any question, and stay as they were.
TEST_F(ExperimentWindowTest, TheStimulusFileAndTheLogAreRefusedAsTheResponseFile) {
  const std::string stimuli = dir_ / "stimuli.txt";
  const std::string stimulusText = "りんご\nみかん\nぶどう\n";
  Write(stimuli, stimulusText);
  run_.KeepIntact(stimuli, "stimulus file");
  run_.UseLog(dir_ / "rt.csv", 77);
  const std::string logText = Read(dir_ / "rt.csv");
  struct Case {
    std::string chosen;
    const char* note;
  };
  const Case cases[] = {
      {stimuli, "it is the stimulus file"},
      {dir_ / "sub/../stimuli.txt", "it is the stimulus file"},
      {dir_ / "rt.csv", "it is the response-time log"},
  };
  std::filesystem::create_directory(dir_ / "sub");
  Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    dialogs_.errors.clear();
    dialogs_.answers.push_back(QString::fromStdString(c.chosen));
    Click(form_->GOButton);
    ASSERT_EQ(dialogs_.errors.size(), 1u);
    EXPECT_EQ(dialogs_.errors[0].text, QStringLiteral("I/O エラー (32)"));
    EXPECT_EQ(dialogs_.errors[0].detail,
              QString::fromStdString("response file \"" + c.chosen + "\": " + c.note));
    EXPECT_TRUE(dialogs_.questions.empty());
    ExpectIdle();
  }
  EXPECT_EQ(Read(stimuli), stimulusText);
  EXPECT_EQ(Read(dir_ / "rt.csv"), logText);
}

TEST_F(ExperimentWindowTest, ExitBeforeAnyRunEndsWithoutAMessageOrAFile) {
  Show();
  dialogs_.answers.push_back(std::nullopt);
  Click(form_->GOButton);
  Click(form_->ExitButton);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_TRUE(dialogs_.errors.empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

struct CreateFailure {
  const char* name;
  std::string (*path)(const test_support::TempDir&);
  const char* message;
};

class CreateFailureTest : public ExperimentWindowTest,
                          public ::testing::WithParamInterface<test_support::NamedCase<CreateFailure>> {};

TEST_P(CreateFailureTest, ShowsItsMessageAndLeavesTheWindowIdle) {
  // Another run of the program holds subject.txt.
  experiment::ExperimentRun other;
  other.CreateResponseFile(Path());
  Show();
  const QSize before = form_->size();
  dialogs_.answers.push_back(QString::fromStdString(GetParam().path(dir_)));
  Click(form_->GOButton);

  ASSERT_EQ(dialogs_.errors.size(), 1u);
  EXPECT_EQ(dialogs_.errors[0].title, ProgramTitle);
  EXPECT_EQ(dialogs_.errors[0].text.toStdString(), GetParam().message);
  EXPECT_TRUE(dialogs_.prompted.empty());
  ExpectIdle();
  EXPECT_EQ(form_->size(), before);
  EXPECT_EQ(run_.FileState(), experiment::ResponseFileState::NoFile);

  Go(QString::fromStdString(dir_ / "another.txt"));
  EXPECT_EQ(run_.Phase(), experiment::RunPhase::Trials);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CreateFailureTest,
    test_support::NamedCases({
        CreateFailure{"FolderThatDoesNotExist",
                      [](const test_support::TempDir& d) { return d / "none/subject.txt"; },
                      "不正なファイル名です."},
        CreateFailure{"AFolderItself", [](const test_support::TempDir& d) { return d.path().string(); },
                      "ファイルへのアクセスが拒否されました."},
        CreateFailure{"AFileAnotherRunWrites",
                      [](const test_support::TempDir& d) { return d / "subject.txt"; },
                      "I/O エラー (32)"}}),
    test_support::CaseName);

// The head cannot reach the disk: the run does not start and the file stays
// open. Closing retries the rest, fails and keeps the window; the next close
// lets the file go.
TEST_F(ExperimentWindowTest, AFailedHeadShowsDiskFullAndTheWindowStaysIdle) {
  Show();
  const QSize before = form_->size();
  Go(QStringLiteral("/dev/full"));
  ASSERT_EQ(dialogs_.errors.size(), 1u);
  EXPECT_EQ(dialogs_.errors[0].title, ProgramTitle);
  EXPECT_EQ(dialogs_.errors[0].text, QStringLiteral("ディスクがいっぱいです."));
  ExpectIdle();
  EXPECT_EQ(form_->size(), before);
  EXPECT_EQ(run_.FileState(), experiment::ResponseFileState::Open);

  Click(form_->ExitButton);
  ASSERT_EQ(dialogs_.errors.size(), 2u);
  EXPECT_EQ(dialogs_.errors[1].text, QStringLiteral("ディスクがいっぱいです."));
  EXPECT_TRUE(form_->isVisible());
  Click(form_->ExitButton);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(dialogs_.errors.size(), 2u);
  EXPECT_EQ(run_.FileState(), experiment::ResponseFileState::NoFile);
}

// The results cannot be written: the window stays, finished, without buttons;
// closing it closes the file, which then takes the rest.
TEST_F(ExperimentWindowTest, AFailedResultsBlockLeavesTheFinishedWindowOpenWithoutButtons) {
  Make(ClientSizeOf({800, 565}));
  Show();
  Go(PathText());
  const std::string golden = Read(Golden("all_left_question_mark"));
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit limit = previous;
  limit.rlim_cur = FirstLines(golden, 29).size();
  auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  for (int t = 1; t < experiment::TrialCount; ++t) {
    Click(form_->LeftButton);
    Click(form_->NextButton);
  }
  Click(form_->LeftButton);
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, previousHandler);

  ASSERT_EQ(dialogs_.errors.size(), 1u);
  EXPECT_EQ(dialogs_.errors[0].text, QStringLiteral("I/O エラー (27)"));  // EFBIG has no message of its own
  EXPECT_TRUE(form_->isVisible());
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(run_.Phase(), experiment::RunPhase::Finished);
  EXPECT_EQ(Read(Path()), FirstLines(golden, 29));

  EXPECT_TRUE(form_->close());
  EXPECT_EQ(run_.FileState(), experiment::ResponseFileState::NoFile);
  EXPECT_EQ(Read(Path()), golden);
}

// A key as the keyboard sends it to the widget with the focus; `repeat` marks
// the presses a key held down sends.
void Key(QEvent::Type type, int key, bool repeat = false) {
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
  if (target == nullptr) return;  // the window closed with the press
  QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
  QApplication::sendEvent(target, &event);
}

void Tap(int key) {
  Key(QEvent::KeyPress, key);
  Key(QEvent::KeyRelease, key);
}

struct KeyedRun {
  const char* name;
  int answer;
  int next;
  const char* golden;
};

class KeyedRunTest : public ExperimentWindowTest,
                     public ::testing::WithParamInterface<test_support::NamedCase<KeyedRun>> {};

// The whole run of the eight fruits from the keyboard gives the file the buttons give;
// on the way, keys that must not answer are tried at every trial.
TEST_P(KeyedRunTest, GivesTheFileOfTheSameClicks) {
  const KeyedRun& c = GetParam();
  Make(ClientSizeOf({800, 565}));
  Show();
  Go(PathText());
  const int other = c.answer == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left;
  for (int t = 1; t <= experiment::TrialCount; ++t) {
    SCOPED_TRACE("trial " + std::to_string(t));
    ASSERT_EQ(Shown(), (std::vector<std::string>{"LeftButton", "RightButton"}));
    // A focused response button does not take space as a click, nor does
    // space or Enter answer; a held key's repeats answer nothing.
    form_->LeftButton->setFocus();
    Tap(Qt::Key_Space);
    Tap(Qt::Key_Return);
    Key(QEvent::KeyPress, other, true);
    Key(QEvent::KeyRelease, other, true);
    ASSERT_EQ(run_.CurrentTrial(), t);
    ASSERT_EQ(Shown(), (std::vector<std::string>{"LeftButton", "RightButton"}));
    Tap(c.answer);
    if (t == experiment::TrialCount) break;
    ASSERT_EQ(Shown(), (std::vector<std::string>{"NextButton"}));
    // Arrows do nothing while Next waits; one pressed now and held through
    // Next answers nothing with its repeats once the pair shows.
    Key(QEvent::KeyPress, c.answer);
    ASSERT_EQ(Shown(), (std::vector<std::string>{"NextButton"}));
    Tap(c.next);
    ASSERT_EQ(Shown(), (std::vector<std::string>{"LeftButton", "RightButton"}));
    Key(QEvent::KeyPress, c.answer, true);
    Key(QEvent::KeyRelease, c.answer);
    ASSERT_EQ(run_.CurrentTrial(), t + 1);
    ASSERT_EQ(Shown(), (std::vector<std::string>{"LeftButton", "RightButton"}));
  }
  EXPECT_FALSE(form_->isVisible());
  EXPECT_TRUE(dialogs_.errors.empty());
  EXPECT_TRUE(test_support::MatchesGolden(Read(Path()), Golden(c.golden)));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyedRunTest,
    test_support::NamedCases({
        KeyedRun{"LeftArrowAndSpace", Qt::Key_Left, Qt::Key_Space, "all_left_question_mark"},
        KeyedRun{"RightArrowAndEnter", Qt::Key_Right, Qt::Key_Return, "all_right_question_mark"},
        KeyedRun{"LeftArrowAndKeypadEnter", Qt::Key_Left, Qt::Key_Enter, "all_left_question_mark"}}),
    test_support::CaseName);

// A study of its own answered from the keyboard with a log: each row of the
// log is the trial the response file's head shows, with the answer the file
// holds for that pair, and a time that is not negative.
TEST_F(ExperimentWindowTest, TheLogOfAKeyedStudyAgreesWithItsResponseFile) {
  experiment::StimulusSet stimuli;
  stimuli.Count = 5;
  const char* names[] = {"赤", "青", "緑", "黄", "白"};
  for (int s = 1; s <= 5; ++s) stimuli.Names(s) = toolkit::ToShiftJis(names[s - 1]);
  run_.UseStudy(stimuli, experiment::BalancedSchedule(5, 77));
  run_.UseLog(dir_ / "rt.csv", 77);
  Make(ClientSizeOf({800, 565}));
  Show();
  Go(PathText(), QStringLiteral("山田, 花子"));
  for (int t = 1; t <= 10; ++t) {
    Tap(t % 2 == 0 ? Qt::Key_Right : Qt::Key_Left);
    if (t < 10) Tap(Qt::Key_Space);
  }
  ASSERT_FALSE(form_->isVisible());

  const experiment::SubjectResponses file = experiment::ReadStudyResponseFile(Read(Path()));
  const std::string log = Read(dir_ / "rt.csv");
  std::vector<std::string> rows;
  for (std::size_t start = 0, end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2)
    rows.push_back(log.substr(start, end - start));
  ASSERT_EQ(rows.size(), 11u) << log;
  EXPECT_EQ(rows[0], "subject,trial,left,right,left_label,right_label,choice,rt_ms,seed");
  for (int t = 1; t <= 10; ++t) {
    const auto [left, right] = file.Order.Entries(t);
    const bool rightChosen = t % 2 == 0;
    const int i = std::min(left, right), j = std::max(left, right);
    EXPECT_EQ(file.Responses(experiment::CanonicalPairPosition(i, j, 5)), ((rightChosen ? right : left) == i) ? 1 : 2);
    // The name typed, quoted for its comma.
    const std::string start = "\"山田, 花子\"," + std::to_string(t) + "," + std::to_string(left) + "," + std::to_string(right) + "," +
                              names[left - 1] + "," + names[right - 1] + "," + (rightChosen ? "right" : "left") + ",";
    EXPECT_TRUE(rows[static_cast<std::size_t>(t)].starts_with(start)) << rows[static_cast<std::size_t>(t)] << "\nexpected to start with " << start;
    EXPECT_TRUE(rows[static_cast<std::size_t>(t)].ends_with(",77")) << rows[static_cast<std::size_t>(t)];
  }
}

// Before the run the keys are the window's own: space clicks the focused GO.
TEST_F(ExperimentWindowTest, BeforeTheRunSpaceClicksTheFocusedButtonAsUsual) {
  Show();
  form_->GOButton->setFocus();
  dialogs_.answers.push_back(std::nullopt);
  Tap(Qt::Key_Space);
  EXPECT_EQ(dialogs_.asked.size(), 1u);
  ExpectIdle();
}

// What the stimulus file's check is told about a picture: whole pictures of
// each kind pass; bytes that are no picture, and a picture whose header is
// sound but whose body is cut short or damaged, are refused with a reason.
// The picture is decoded whole, so the last two are found when the stimulus
// file is read, not when the trial comes.
struct PictureCase {
  const char* name;
  const char* file;
  // The file's bytes, from those of whole pictures.
  std::function<std::string(const std::map<std::string, std::string>& whole)> bytes;
  bool accepted;
};

class PictureProblemOf : public test_support::NamedCaseTest<PictureCase> {};

TEST_P(PictureProblemOf, ThePictureDecodedWhole) {
  const PictureCase& c = GetParam();
  test_support::TempDir dir;
  // Noise, so that the compressed pixel data runs over many bytes.
  QImage image(64, 48, QImage::Format_RGB32);
  std::uint32_t state = 12345;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      state = state * 1103515245u + 12345u;
      image.setPixel(x, y, state >> 8);
    }
  std::map<std::string, std::string> whole;
  for (const char* kind : {"png", "jpg"}) {
    const std::string path = dir / (std::string("whole.") + kind);
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    whole[kind] = Read(path);
  }
  whole["svg"] =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"20\"><rect width=\"10\" height=\"20\" "
      "fill=\"blue\"/></svg>";
  const std::string path = dir / c.file;
  Write(path, c.bytes(whole));

  const std::string problem = PictureProblem(path);
  if (c.accepted)
    EXPECT_EQ(problem, "");
  else
    EXPECT_NE(problem, "") << "accepted";
}

// `bytes` with those from `at` (from the end when negative) on left out.
std::string CutAt(const std::string& bytes, std::ptrdiff_t at) {
  return bytes.substr(0, static_cast<std::size_t>(at < 0 ? static_cast<std::ptrdiff_t>(bytes.size()) + at : at));
}

using Whole = std::map<std::string, std::string>;

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureProblemOf,
    test_support::NamedCases({
        PictureCase{"WholePng", "a.png", [](const Whole& w) { return w.at("png"); }, true},
        PictureCase{"WholeJpeg", "a.jpg", [](const Whole& w) { return w.at("jpg"); }, true},
        PictureCase{"WholeSvg", "a.svg", [](const Whole& w) { return w.at("svg"); }, true},
        PictureCase{"TextNamedPng", "text.png", [](const Whole&) { return std::string("not a picture"); }, false},
        PictureCase{"PngCutInItsPixelData", "cut.png",
                    [](const Whole& w) { return CutAt(w.at("png"), static_cast<std::ptrdiff_t>(w.at("png").size() / 2)); },
                    false},
        PictureCase{"PngWithoutItsEndChunk", "end.png", [](const Whole& w) { return CutAt(w.at("png"), -12); }, false},
        PictureCase{"PngWithADamagedPixelByte", "damaged.png",
                    [](const Whole& w) {
                      std::string bytes = w.at("png");
                      bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x55);
                      return bytes;
                    },
                    false},
        PictureCase{"JpegCutInItsScanData", "cut.jpg",
                    [](const Whole& w) { return CutAt(w.at("jpg"), static_cast<std::ptrdiff_t>(w.at("jpg").size() / 2)); },
                    false},
        PictureCase{"SvgCutShort", "cut.svg", [](const Whole& w) { return CutAt(w.at("svg"), 60); }, false},
    }),
    test_support::CaseName);

QColor PictureColour(int stimulus) {
  static const QColor colours[] = {Qt::red, Qt::blue, Qt::darkGreen};
  return colours[stimulus - 1];
}

// Three stimuli: two pictures of different shapes and one name; a seeded order.
class PictureRunTest : public ExperimentWindowTest {
 protected:
  void SetUp() override {
    QImage wide(60, 20, QImage::Format_RGB32);
    wide.fill(PictureColour(1));
    ASSERT_TRUE(wide.save(QString::fromStdString(dir_ / "wide.png")));
    QImage tall(20, 80, QImage::Format_RGB32);
    tall.fill(PictureColour(2));
    ASSERT_TRUE(tall.save(QString::fromStdString(dir_ / "tall.png")));
    stimuli_.Count = 3;
    const char* names[] = {"赤い箱", "青い柱", "みどり"};
    for (int s = 1; s <= 3; ++s) stimuli_.Names(s) = toolkit::ToShiftJis(names[s - 1]);
    stimuli_.Images(1) = dir_ / "wide.png";
    stimuli_.Images(2) = dir_ / "tall.png";
    run_.UseStudy(stimuli_, experiment::BalancedSchedule(3, 5));
  }
  experiment::StimulusSet stimuli_;
};

TEST_F(PictureRunTest, ShowsEachPictureFittedToItsThirdWithItsLabelBeneath) {
  Make(ClientSizeOf({900, 600}));
  Show();
  Go(PathText());
  const experiment::TrialLayout& layout = form_->Layout();
  for (int t = 1; t <= 3; ++t) {
    SCOPED_TRACE("trial " + std::to_string(t));
    const experiment::TTrial pair = run_.CurrentPair();
    const QImage picture = Picture();
    const int numbers[] = {pair.First, pair.Second};
    const int centres[] = {layout.LeftX, layout.RightX};
    for (int side = 0; side < 2; ++side) {
      const QRect rect = form_->PictureRect(side);
      const int number = numbers[side];
      if (number == 3) {
        EXPECT_TRUE(rect.isEmpty()) << "a name has no picture";
        continue;
      }
      ASSERT_FALSE(rect.isEmpty()) << "stimulus " << number;
      // Scaled up to fit: as wide as the third allows (wide picture) or as
      // high as the room above the buttons allows (tall one), shape kept.
      EXPECT_NEAR(rect.center().x(), centres[side], 1) << Describe(rect);
      EXPECT_NEAR(rect.center().y(), layout.CentreY, 1) << Describe(rect);
      EXPECT_LE(rect.width(), form_->width() / 3) << Describe(rect);
      EXPECT_GT(std::max(rect.width(), rect.height()), 200) << Describe(rect);
      EXPECT_NEAR(static_cast<double>(rect.width()) / rect.height(), number == 1 ? 3.0 : 0.25, 0.05) << Describe(rect);
      EXPECT_EQ(QColor(picture.pixel(rect.center())), PictureColour(number)) << Describe(rect);
      EXPECT_TRUE(IsWhite(picture.pixel(rect.left() - 2, rect.center().y()))) << Describe(rect);
      // The label: ink below the picture, above the buttons, small.
      const QRect label = InkBox(picture, QRect(rect.left() - 100, rect.bottom() + 1, rect.width() + 200,
                                                layout.ButtonTop - rect.bottom() - 1));
      ASSERT_FALSE(label.isEmpty()) << "no label under " << Describe(rect);
      EXPECT_LT(label.height(), experiment::NameFontHeight(form_->height()) / 2) << Describe(label);
      EXPECT_NEAR(label.center().x(), centres[side], 3) << Describe(label);
    }
    Click(form_->LeftButton);
    if (t < 3) Click(form_->NextButton);
  }
  EXPECT_FALSE(form_->isVisible());
  const experiment::SubjectResponses read = experiment::ReadStudyResponseFile(Read(Path()));
  EXPECT_TRUE(experiment::SameStimuli(read.Stimuli, stimuli_));
  EXPECT_TRUE(experiment::SameOrder(read.Order, experiment::BalancedSchedule(3, 5)));
}

}  // namespace

}  // namespace kit::wendro
