/*
 * Drives the analysis window TForm1 through Qt Test as a user would. Each case shows it active,
 * answers its two file dialogs through ScriptedDialogs and clicks compute, then reads back the
 * message caption, the button states, the error and warning boxes and the files left on disk. The
 * fixture builds one window over a workspace, plot state and saved input layout that it owns.
 * Cases that need a fresh window each time build a WindowWithItsStores or their own TForm1. Dialog
 * answers must be set before the window is first shown, because the first activation asks for both
 * names; UseStartFileNames must also come before showing, so that no dialog is asked.
 */
#include "orvik/analysis_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/report.h"
#include "orvik/plot_window.h"
#include "plot/plot_state.h"
#include "testing/qt/paint_spy.h"
#include "testing/qt/scripted_dialogs.h"
#include "testing/qt/window_activation.h"
#include "testing/test_files.h"
#include "toolkit/qt/application.h"
#include "toolkit/qt/dialogs.h"
#include "toolkit/qt/fonts.h"
#include "toolkit/shift_jis.h"

namespace kit::orvik {

namespace {

using namespace test_support;
using test_support::ActivateAnotherWindowThenBack;
using test_support::ScriptedDialogs;
using test_support::ShowActive;

// The captions MsgLabel takes: ready once the names are in, running while the click computes, then
// done or failed after it. Tests compare them exactly, so a change of wording must be made here
// too.
const QString ReadyText = QStringLiteral("ファイル名を確認して「計算」ボタンをクリックして下さい");
const QString RunningText = QStringLiteral("計算を始めます");
const QString DoneText = QStringLiteral("計算を終了しました");
const QString FailedText = QStringLiteral("計算に失敗しました");
// The error boxes bear the name of the program that runs, this test.
const QString ProgramTitle = QStringLiteral("analysis_window_tests");

// Turns a scripted answer into the form ScriptedDialogs takes. No value stays a cancel, and any
// string, an empty one included, becomes a chosen name.
std::optional<QString> Answer(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  return QString::fromStdString(*name);
}

// Member order matters: form_ is declared last, so it is built after the workspace, plot state and
// layout it is given, and destroyed before them. dialogs_ comes first, so it exists before the
// window can ask anything and outlives it.
class AnalysisWindowTest : public ::testing::Test {
 protected:
  // Shows the window and lets it be activated, with the dialogs answering
  // `inputAnswer` and `outputAnswer`.
  void Open(std::optional<QString> inputAnswer, std::optional<QString> outputAnswer) {
    // The first answer goes to the input dialog and the second to the output dialog, the order in
    // which the first activation asks them.
    dialogs_.answers = {std::move(inputAnswer), std::move(outputAnswer)};
    Show();
  }
  // ASSERT_NO_FATAL_FAILURE ends only this helper when showing or activating fails; the caller
  // goes on, and its later expectations report what state the window reached.
  void Show() { ASSERT_NO_FATAL_FAILURE(test_support::ShowActive(*form_)); }
  // A real click on OKButton. The whole run happens inside mouseClick, so checks made straight
  // after it see the finished run.
  void Compute() { QTest::mouseClick(form_->OKButton, Qt::LeftButton); }

  // Compute must be focused, not just enabled, so that Space or Enter starts the run; draw stays
  // disabled until a run completes.
  void ExpectReady() const {
    EXPECT_EQ(form_->MsgLabel->Caption(), ReadyText);
    EXPECT_TRUE(form_->OKButton->isEnabled());
    EXPECT_TRUE(form_->OKButton->hasFocus());
    EXPECT_FALSE(form_->PButton->isEnabled());
  }
  // A successful run disables compute, enables draw, and shows neither an error nor a warning box.
  void ExpectDone() const {
    EXPECT_EQ(form_->MsgLabel->Caption(), DoneText);
    EXPECT_FALSE(form_->OKButton->isEnabled());
    EXPECT_TRUE(form_->PButton->isEnabled());
    EXPECT_TRUE(dialogs_.errors.empty());
    EXPECT_TRUE(dialogs_.warnings.empty()) << "a warning box after a run without warnings";
  }

  test_support::ScriptedDialogs dialogs_;
  test_support::TempDir dir_;
  std::unique_ptr<analysis::AnalysisWorkspace> workspace_ = std::make_unique<analysis::AnalysisWorkspace>();
  plot::PlotState plotState_;
  SavedInputLayout inputLayout_;
  std::unique_ptr<TForm1> form_ = std::make_unique<TForm1>(*workspace_, plotState_, inputLayout_);
};

TEST_F(AnalysisWindowTest, IsBuiltAsDesigned) {
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Form1"));
  EXPECT_EQ(form_->size(), QSize(476, 312));
  // cellHeight is the cell height passed to FontWithCellHeight for the face every control must
  // use.
  struct Control {
    QWidget* widget;
    QRect bounds;
    QString text;
    int cellHeight;
  };
  // For the two edits the expected text is their own object name, which they show until a dialog
  // or UseStartFileNames fills them.
  const Control controls[] = {
      {form_->Label2, {56, 56, 86, 16}, QStringLiteral("入力ファイル"), 16},
      {form_->Label3, {56, 120, 86, 16}, QStringLiteral("出力ファイル"), 16},
      {form_->InFlNmEdit, {56, 80, 337, 24}, QStringLiteral("InFlNmEdit"), 16},
      {form_->OutFlNmEdit, {56, 144, 337, 24}, QStringLiteral("OutFlNmEdit"), 16},
      {form_->OKButton, {72, 208, 75, 25}, QStringLiteral("計  算"), 12},
      {form_->ExitButton, {296, 208, 75, 25}, QStringLiteral("終  了"), 12},
      {form_->PButton, {184, 208, 75, 25}, QStringLiteral("描  画"), 12},
  };
  // SCOPED_TRACE makes every failure name the control by its expected text.
  for (const Control& c : controls) {
    SCOPED_TRACE(c.text.toStdString());
    // Labels take the width of their caption in the face in use.
    if (qobject_cast<toolkit::Label*>(c.widget) != nullptr) {
      EXPECT_EQ(c.widget->pos(), c.bounds.topLeft());
      EXPECT_EQ(c.widget->height(), c.bounds.height());
      // The width is only bounded below by the caption's advance, not compared with the designed
      // 86, because the advance depends on the face actually installed.
      EXPECT_GE(c.widget->width(), QFontMetrics(c.widget->font()).horizontalAdvance(c.text));
    } else {
      EXPECT_EQ(c.widget->geometry(), c.bounds);
    }
    // The text property serves labels, edits and buttons alike, so one check covers every control
    // kind in the table.
    EXPECT_EQ(c.widget->property("text").toString(), c.text);
    EXPECT_EQ(c.widget->font(), toolkit::FontWithCellHeight(QStringLiteral("ＭＳ Ｐゴシック"), c.cellHeight));
  }
  // MsgLabel is checked apart from the table: its caption through Caption(), and only its
  // position.
  EXPECT_EQ(form_->MsgLabel->Caption(), QStringLiteral("MsgLabel"));
  EXPECT_EQ(form_->MsgLabel->pos(), QPoint(72, 16));

  // Tab goes through the two edits, then compute, exit and draw, and round.
  Open(QString(), QString());
  // Draw starts disabled, and Tab skips a disabled widget, so it is enabled here to join the
  // chain.
  form_->PButton->setEnabled(true);
  form_->InFlNmEdit->setFocus();
  const QWidget* order[] = {form_->OutFlNmEdit, form_->OKButton, form_->ExitButton, form_->PButton,
                            form_->InFlNmEdit};
  for (const QWidget* expected : order) {
    // Each Tab goes to whatever has focus now, so the walk follows the window's real focus chain.
    // The last step checks that it wraps back to the input edit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
  }
}

TEST_F(AnalysisWindowTest, FirstActivationAsksForBothNamesAndIsReady) {
  Open(QStringLiteral("/data/study.txt"), QStringLiteral("/data/report.txt"));

  // ASSERT rather than EXPECT, so that the indexing into asked below stays in range.
  ASSERT_EQ(dialogs_.asked.size(), 2u);
  EXPECT_EQ(dialogs_.asked[0].title, QStringLiteral("入力データファイル"));
  EXPECT_EQ(dialogs_.asked[1].title, QStringLiteral("出力ファイル"));
  // The second dialog starts without the name chosen in the first.
  EXPECT_EQ(dialogs_.asked[0].startName, QString());
  EXPECT_EQ(dialogs_.asked[1].startName, QString());
  EXPECT_EQ(form_->InFlNmEdit->text(), QStringLiteral("/data/study.txt"));
  EXPECT_EQ(form_->OutFlNmEdit->text(), QStringLiteral("/data/report.txt"));
  ExpectReady();
}

TEST_F(AnalysisWindowTest, ACancelledDialogLeavesItsEditEmpty) {
  struct Case {
    const char* name;
    std::optional<QString> input;
    std::optional<QString> output;
  };
  const Case cases[] = {
      {"first cancelled", std::nullopt, QStringLiteral("r.txt")},
      {"second cancelled", QStringLiteral("d.txt"), std::nullopt},
      {"both cancelled", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own dialogs and window, because the fixture's window has only one first
    // activation to spend.
    test_support::ScriptedDialogs dialogs;
    dialogs.answers = {c.input, c.output};
    TForm1 form(*workspace_, plotState_, inputLayout_);
    ASSERT_NO_FATAL_FAILURE(test_support::ShowActive(form));
    // Both dialogs are still asked when the first is cancelled.
    EXPECT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(form.InFlNmEdit->text(), c.input.value_or(QString()));
    EXPECT_EQ(form.OutFlNmEdit->text(), c.output.value_or(QString()));
    // Even with one or both names empty, the window is ready; any failure only comes with the
    // click.
    EXPECT_EQ(form.MsgLabel->Caption(), ReadyText);
  }
}

TEST_F(AnalysisWindowTest, OnlyTheFirstActivationShowsDialogs) {
  // The window is activated again as each dialog closes, before the names are in.
  dialogs_.whileOpen = [this] { form_->FormActivate(); };
  Open(QStringLiteral("d.txt"), QStringLiteral("r.txt"));
  ASSERT_EQ(dialogs_.asked.size(), 2u);

  // A typed name must survive a later activation; the edit is not refilled from the earlier
  // answer.
  form_->InFlNmEdit->setText(QStringLiteral("typed.txt"));
  ASSERT_NO_FATAL_FAILURE(test_support::ActivateAnotherWindowThenBack(*form_));

  EXPECT_EQ(dialogs_.asked.size(), 2u);
  EXPECT_EQ(form_->InFlNmEdit->text(), QStringLiteral("typed.txt"));
  EXPECT_EQ(form_->OutFlNmEdit->text(), QStringLiteral("r.txt"));
}

TEST_F(AnalysisWindowTest, ACompletedRunIsDoneWithTheReportWritten) {
  // A name with a space and Japanese characters reaches the file system as typed.
  std::string data = dir_ / "果物 データ.txt";
  std::filesystem::copy_file(test_support::SourceDir() / "samples/fruits.txt", data);
  std::string report = dir_ / "報告.txt";
  Open(QString::fromStdString(data), QString::fromStdString(report));
  ExpectReady();

  Compute();

  ExpectDone();
  EXPECT_EQ(workspace_->StimulusCount, 8);
  EXPECT_EQ(workspace_->SubjectCount, 12);
  std::string written = Read(report);
  // rfind with position 0 only matches at the start, so this checks that the report opens with the
  // input line, in Shift JIS and ended by CRLF, and with the path exactly as chosen.
  EXPECT_EQ(written.rfind(toolkit::ToShiftJis("入力データファイル ==> " + data) + "\r\n", 0), 0u);
  // The size only shows that a body follows the first line; its content is checked by other cases.
  EXPECT_GT(written.size(), 1000u);
  EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
}

// A name ending in .csv is read in the long format, as --batch reads it: the
// same judgements as a data file give the data file's report but for its
// input line.
TEST_F(AnalysisWindowTest, ALongFormatCsvIsComputedAsTheBatchComputesIt) {
  const std::string data = dir_ / "study.txt";
  // A data file of 3 stimuli and 2 subjects, analysed directly by RunAnalysis below as the
  // reference for the window's CSV run.
  test_support::Write(data, "/\r\n3 2\r\nx\r\ny\r\nS1\r\n1 2 1\r\nS2\r\n2 2 1\r\nAA\r\nBB\r\nCC\r\n");
  auto direct = std::make_unique<analysis::AnalysisWorkspace>();
  analysis::RunAnalysis(*direct, toolkit::FileSpec::Named(data), toolkit::FileSpec::Named(dir_ / "data.report"),
                        analysis::UserReportStyle());
  // The upper-case extension still selects the long format, so the name's ending is matched
  // without regard to case.
  const std::string csv = dir_ / "Study.CSV";
  test_support::Write(csv,
                      "subject,trial,left_label,right_label,choice\r\nS1,1,AA,BB,left\r\nS2,1,BB,AA,left\r\n"
                      "S1,2,CC,AA,left\r\nS2,2,AA,CC,right\r\nS2,3,CC,BB,right\r\nS1,3,BB,CC,left\r\n");
  const std::string report = dir_ / "long.report";
  Open(QString::fromStdString(csv), QString::fromStdString(report));

  Compute();

  ExpectDone();
  EXPECT_EQ(workspace_->SubjectCount, 2);
  // Drops the first line, which names the input file and so differs between the two reports.
  const auto body = [](const std::string& text) { return text.substr(text.find("\r\n")); };
  EXPECT_EQ(body(Read(report)), body(Read(dir_ / "data.report")));
}

// A completed run with warnings says so in one box, one warning a line, over
// the window that already shows the run done; stderr still gets them too.
TEST_F(AnalysisWindowTest, ACompletedRunWithWarningsShowsThemInOneBox) {
  const std::string data = dir_ / "left.txt";
  // Subject 1's line holds four responses where 3 stimuli make three pairs, and a fourth label DD
  // follows the three stimuli. Both are warnings, so the run still completes. Subject 2's three
  // responses run over two lines, 8 and 9, without any warning.
  test_support::Write(data, "/\r\n3 2\r\nx\r\ny\r\nS1\r\n1 2 1 2\r\nS2\r\n2 2\r\n1\r\nAA\r\nBB\r\nCC\r\nDD\r\n");
  Open(QString::fromStdString(data), QString::fromStdString(dir_ / "r.txt"));

  // Stderr is captured only around the click, so the warnings printed there can be matched as well
  // as those in the box.
  testing::internal::CaptureStderr();
  Compute();
  const std::string printed = testing::internal::GetCapturedStderr();

  EXPECT_EQ(form_->MsgLabel->Caption(), DoneText);
  EXPECT_TRUE(form_->PButton->isEnabled());
  EXPECT_TRUE(dialogs_.errors.empty());
  ASSERT_EQ(dialogs_.warnings.size(), 1u);
  EXPECT_EQ(dialogs_.warnings[0].title, ProgramTitle);
  EXPECT_EQ(dialogs_.warnings[0].text,
            QStringLiteral("計算は終了しましたが、データファイルの読み込みで 2 件の警告がありました"));
  // The detail joins the warnings with newlines, one per line of the data file, each led by its
  // line number, in file order.
  EXPECT_EQ(dialogs_.warnings[0].detail,
            QStringLiteral("line 6: responses left over after the 3 responses of subject 1: \"2\" (3 stimuli make 3 "
                           "pairs)\nline 13: text after the last stimulus label: \"DD\" (the count line says 3 "
                           "stimuli and 2 subjects)"));
  EXPECT_NE(printed.find("orvik: warning: data file \"" + data + "\", line 13: text after"), std::string::npos)
      << printed;
}

TEST_F(AnalysisWindowTest, TheStartingTextIsPaintedBeforeTheRunBegins) {
  std::string report = dir_ / "r.txt";
  Open(QString::fromStdString((test_support::DataDir() / "example_3x2.txt").string()), QString::fromStdString(report));

  // What MsgLabel showed each time it was painted while the click ran.
  struct Painted {
    QString caption;
    bool okEnabled;
  };
  std::vector<Painted> painted;
  // The spy runs at each paint of MsgLabel and records the caption and whether compute is enabled
  // at that moment.
  test_support::PaintSpy spy([&] { painted.push_back({form_->MsgLabel->Caption(), form_->OKButton->isEnabled()}); });
  form_->MsgLabel->installEventFilter(&spy);

  // The whole run happens inside the click, so the running caption is only seen if the label is
  // painted before the work starts. The first recorded paint must show it, with compute already
  // disabled.
  Compute();
  // Removed before the spy leaves scope, so later paints cannot reach a destroyed filter.
  form_->MsgLabel->removeEventFilter(&spy);

  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted.front().caption, RunningText);
  EXPECT_FALSE(painted.front().okEnabled);
  ExpectDone();
}

// An analysis window over stores of its own, as the window program gives
// it; the workspace off the stack.
struct WindowWithItsStores {
  std::unique_ptr<analysis::AnalysisWorkspace> workspace = std::make_unique<analysis::AnalysisWorkspace>();
  plot::PlotState plotState;
  SavedInputLayout inputLayout;
  // Declared last, so the window is built after the three stores it is given and destroyed before
  // them.
  TForm1 form{*workspace, plotState, inputLayout};
};

// The box shows the fixed message with the file and the place beneath it; an
// earlier report of the same name is left byte for byte, and nothing is left
// beside it. The window says the run failed and offers compute again, but not
// draw.
TEST_F(AnalysisWindowTest, AFailedRunShowsTheErrorAndLeavesTheOldReport) {
  struct Case {
    const char* name;
    std::string data;                   // content of the data file "d.txt" in the folder
    std::optional<std::string> input;   // dialog answers relative to the folder; nothing
    std::optional<std::string> output;  // is a cancel, "" an empty name
    const char* text;
    const char* detail;  // {dir} stands for the folder
  };
  const std::string example = Read(test_support::DataDir() / "example_3x2.txt");
  // With both dialogs cancelled the report error is given, not the data error, so an empty report
  // name is found before an empty data name. The trailing space is kept, so that name does not
  // exist. The one-stimulus case has an empty detail.
  const Case cases[] = {
      {"missing input", example, "missing.txt", "r.txt", "ファイルが見つかりません.",
       "data file \"{dir}/missing.txt\": it does not exist"},
      {"name with a trailing space", example, "d.txt ", "r.txt", "ファイルが見つかりません.",
       "data file \"{dir}/d.txt \": it does not exist"},
      {"output in a missing folder", example, "d.txt", "no/such/r.txt", "不正なファイル名です.",
       "report file \"{dir}/no/such/r.txt\": its folder does not exist"},
      {"same file twice", example, "d.txt", "d.txt", "I/O エラー (32)",
       "report file \"{dir}/d.txt\": it is the data file"},
      {"empty input name", example, "", "r.txt", "I/O エラー (6)", "data file: no file name was given"},
      {"empty output name", example, "d.txt", "", "I/O エラー (105)", "report file: no file name was given"},
      {"both dialogs cancelled", example, std::nullopt, std::nullopt, "I/O エラー (105)",
       "report file: no file name was given"},
      {"letter in the data", "/\r\n3 2\r\nx\r\ny\r\ns\r\n1 2 x\r\n", "d.txt", "r.txt", "入力値が数値ではありません.",
       "data file \"{dir}/d.txt\", line 6, token \"x\": expected response 3 of subject 1, whose label \"s\" is "
       "on line 5"},
      {"one stimulus", "/\r\n1 1\r\nx\r\ny\r\ns\r\n\r\nA\r\n", "d.txt", "r.txt", "不正な浮動小数点数演算命令.", ""},
      {"a response file of the experiment",
       Read(test_support::SourceDir() / "experiment/tests/golden/japanese_name.response"), "d.txt", "r.txt",
       "見出しの終わりを示す \"/\" で始まる行がありません.",
       "data file \"{dir}/d.txt\": no line starts with \"/\" to end the head lines; it is a response file of the "
       "experiment: join the subjects' response files into a data file with orvik --merge, then analyse that"},
  };
  const std::string oldReport = "the report of an earlier run\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder each case, so the directory listing below sees only that case's files.
    test_support::TempDir dir;
    Write(dir.path() / "d.txt", c.data);
    Write(dir.path() / "r.txt", oldReport);
    // Cancels and empty names pass through unchanged; any other name is joined to the case's
    // folder, so "no/such/r.txt" names a missing subfolder.
    auto inFolder = [&](const std::optional<std::string>& name) -> std::optional<std::string> {
      if (!name || name->empty()) return name;
      return dir / *name;
    };
    test_support::ScriptedDialogs dialogs;
    dialogs.answers = {Answer(inFolder(c.input)), Answer(inFolder(c.output))};
    // A window of its own per case; the fixture's window could take only one first activation.
    WindowWithItsStores window;
    TForm1& form = window.form;
    ASSERT_NO_FATAL_FAILURE(test_support::ShowActive(form));
    ASSERT_EQ(form.MsgLabel->Caption(), ReadyText);

    QTest::mouseClick(form.OKButton, Qt::LeftButton);

    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0].title, ProgramTitle);
    EXPECT_EQ(dialogs.errors[0].text, QString::fromUtf8(c.text));
    // The {dir} marker in the expected detail is replaced by this case's folder path before the
    // comparison.
    EXPECT_EQ(dialogs.errors[0].detail, QString::fromUtf8(c.detail).replace(QStringLiteral("{dir}"),
                                                                             QString::fromStdString(dir.path())));
    EXPECT_EQ(form.MsgLabel->Caption(), FailedText);
    EXPECT_TRUE(form.OKButton->isEnabled());
    EXPECT_FALSE(form.PButton->isEnabled());
    // Neither the data file nor the earlier report may be touched by the failed run.
    EXPECT_EQ(Read(dir.path() / "d.txt"), c.data);
    EXPECT_EQ(Read(dir.path() / "r.txt"), oldReport);
    std::vector<std::string> files;
    // The listing must hold exactly the two files written above, so no partial or temporary report
    // is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"d.txt", "r.txt"}));
  }
}

// After a failed run the user puts the cause right (the file, its content, or
// the name in the edit) and computes again in the same window: the second run
// completes, draw is offered, and its report is byte for byte that of a window
// that never failed.
TEST_F(AnalysisWindowTest, AFailedRunCanBeComputedAgainOnceTheCauseIsPutRight) {
  struct Case {
    const char* name;
    const char* firstData;  // content of "d.txt" at the first click; nullptr: no such file
    const char* output;     // report name relative to the folder
    // putRight is handed the window too, so that a case can retype a name in an edit before
    // computing again.
    std::function<void(TForm1&, const test_support::TempDir&)> putRight;
    const char* text;  // the first run's error
  };
  const std::string example = Read(test_support::DataDir() / "example_3x2.txt");
  const Case cases[] = {
      {"missing data file, then written", nullptr, "r.txt",
       [&](TForm1&, const test_support::TempDir& dir) { Write(dir.path() / "d.txt", example); },
       "ファイルが見つかりません."},
      {"letter in the data, then corrected", "/\r\n3 2\r\nx\r\ny\r\ns\r\n1 2 x\r\n", "r.txt",
       [&](TForm1&, const test_support::TempDir& dir) { Write(dir.path() / "d.txt", example); },
       "入力値が数値ではありません."},
      {"one stimulus, then a whole study", "/\r\n1 1\r\nx\r\ny\r\ns\r\n\r\nA\r\n", "r.txt",
       [&](TForm1&, const test_support::TempDir& dir) { Write(dir.path() / "d.txt", example); },
       "不正な浮動小数点数演算命令."},
      {"report folder missing, then another name typed", "", "no/such/r.txt",
       [&](TForm1& form, const test_support::TempDir& dir) {
         Write(dir.path() / "d.txt", example);
         form.OutFlNmEdit->setText(QString::fromStdString(dir / "r.txt"));
       },
       "不正なファイル名です."},
  };
  // The report of the same study from a window that never failed.
  test_support::TempDir cleanDir;
  Write(cleanDir.path() / "d.txt", example);
  std::string cleanReport;
  {
    WindowWithItsStores window;
    // UseStartFileNames before the first show fills the edits and skips both dialogs.
    window.form.UseStartFileNames(QString::fromStdString(cleanDir / "d.txt"), QString::fromStdString(cleanDir / "r.txt"));
    ASSERT_NO_FATAL_FAILURE(test_support::ShowActive(window.form));
    QTest::mouseClick(window.form.OKButton, Qt::LeftButton);
    ASSERT_TRUE(window.form.PButton->isEnabled());
    cleanReport = Read(cleanDir.path() / "r.txt");
  }
  // Drops the first line, which names the data file and so differs by folder.
  const auto withoutFirstLine = [](const std::string& report) { return report.substr(report.find("\r\n")); };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    // A null firstData writes no d.txt at all, for the missing-file case.
    if (c.firstData != nullptr) Write(dir.path() / "d.txt", c.firstData);
    // No answers are scripted: with names given at start no dialog is asked, and dialogs still
    // records the error box.
    test_support::ScriptedDialogs dialogs;
    WindowWithItsStores window;
    TForm1& form = window.form;
    // In the folder case d.txt is empty, yet the error names the missing folder. The report name
    // is therefore checked before the data are read.
    form.UseStartFileNames(QString::fromStdString(dir / "d.txt"), QString::fromStdString(dir / c.output));
    ASSERT_NO_FATAL_FAILURE(test_support::ShowActive(form));

    QTest::mouseClick(form.OKButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(form.MsgLabel->Caption(), FailedText);
    ASSERT_TRUE(form.OKButton->isEnabled());
    // After a failure compute must hold focus again, so the retry can be made from the keyboard.
    EXPECT_TRUE(form.OKButton->hasFocus()) << "Space or Enter would press another button than 計算";
    EXPECT_FALSE(form.PButton->isEnabled());

    c.putRight(form, dir);
    QTest::mouseClick(form.OKButton, Qt::LeftButton);

    // The message includes the second error's detail, when there is one, so a failing retry shows
    // its cause.
    EXPECT_EQ(dialogs.errors.size(), 1u) << "the second run failed too: "
                                         << (dialogs.errors.size() > 1 ? dialogs.errors[1].detail.toStdString() : "");
    EXPECT_EQ(form.MsgLabel->Caption(), DoneText);
    EXPECT_FALSE(form.OKButton->isEnabled());
    EXPECT_TRUE(form.PButton->isEnabled());
    // The example file holds 3 stimuli, so this shows the second run read the corrected data.
    EXPECT_EQ(window.workspace->StimulusCount, 3);
    // The first line names the data file, which lies in another folder.
    EXPECT_EQ(withoutFirstLine(Read(dir.path() / "r.txt")), withoutFirstLine(cleanReport));
  }
}

// The data file was there when the dialog chose it and has been changed by
// `change` when compute is clicked: the run shows `text` and writes no report.
void ExpectAChangedDataFileRefused(const std::function<void(const std::string&)>& change, const char* text) {
  test_support::TempDir dir;
  const std::string data = dir / "d.txt";
  const std::string report = dir / "r.txt";
  std::filesystem::copy_file(test_support::DataDir() / "example_3x2.txt", data);
  test_support::ScriptedDialogs dialogs;
  dialogs.answers = {QString::fromStdString(data), QString::fromStdString(report)};
  WindowWithItsStores window;
  TForm1& form = window.form;
  ASSERT_NO_FATAL_FAILURE(test_support::ShowActive(form));
  ASSERT_EQ(form.MsgLabel->Caption(), ReadyText);

  // The change comes after the dialog chose the name and before the click, so it is the run that
  // finds the file altered.
  change(data);
  QTest::mouseClick(form.OKButton, Qt::LeftButton);

  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].text, QString::fromUtf8(text));
  EXPECT_FALSE(form.PButton->isEnabled());
  // No report file may be created when the data file cannot be read.
  EXPECT_FALSE(std::filesystem::exists(report));
}

TEST_F(AnalysisWindowTest, ADataFileRemovedOrReplacedByAFolderAfterTheDialogGivesItsMessage) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
    const char* text;
  };
  const Case cases[] = {
      {"removed", [](const std::string& path) { std::filesystem::remove(path); }, "ファイルが見つかりません."},
      {"replaced by a folder",
       [](const std::string& path) {
         std::filesystem::remove(path);
         // A folder now stands under the data file's name; it gets the access-denied message, not
         // the not-found one.
         std::filesystem::create_directory(path);
       },
       "ファイルへのアクセスが拒否されました."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectAChangedDataFileRefused(c.change, c.text);
  }
}

TEST_F(AnalysisWindowTest, ADataFileMadeUnreadableAfterTheDialogGivesItsMessage) {
  // Root can read a file with no permissions, so the case would not fail its run; it is skipped.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ExpectAChangedDataFileRefused(
      [](const std::string& path) { std::filesystem::permissions(path, std::filesystem::perms::none); },
      "ファイルへのアクセスが拒否されました.");
}

TEST_F(AnalysisWindowTest, NamesGivenAtStartAreShownWithoutDialogs) {
  std::string data = (test_support::DataDir() / "example_3x2.txt").string();
  std::string report = dir_ / "r.txt";
  form_->UseStartFileNames(QString::fromStdString(data), QString::fromStdString(report));
  Show();

  // Names given at start mean no dialog at all, even on the first activation.
  EXPECT_TRUE(dialogs_.asked.empty());
  EXPECT_EQ(form_->InFlNmEdit->text(), QString::fromStdString(data));
  EXPECT_EQ(form_->OutFlNmEdit->text(), QString::fromStdString(report));
  ExpectReady();
  Compute();
  ExpectDone();
  EXPECT_TRUE(std::filesystem::exists(report));
}

// Keeps a window's activations from reaching it while installed.
class ActivationHold : public QObject {
 public:
  // Returns true, swallowing the event, only for WindowActivate; every other event, paints
  // included, passes through.
  bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::WindowActivate; }
};

TEST_F(AnalysisWindowTest, NamesGivenAtStartAreInTheFirstPaintedFrame) {
  struct Case {
    const char* name;
    QString input;
    QString output;
  };
  const Case cases[] = {
      {"both names", QStringLiteral("/data/study.txt"), QStringLiteral("/data/report.txt")},
      {"input name only", QStringLiteral("/data/study.txt"), QString()},
      {"Japanese names with spaces", QStringLiteral("/データ/果物 データ.txt"), QStringLiteral("/データ/報告 1.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ScriptedDialogs dialogs;
    WindowWithItsStores window;
    TForm1& form = window.form;
    // Set before show, so the names must already be there at the first paint.
    form.UseStartFileNames(c.input, c.output);
    // What each control showed the first time it was painted.
    std::optional<QString> firstMsg, firstIn, firstOut;
    std::optional<bool> firstDrawEnabled;
    test_support::PaintSpy msgSpy([&] {
      if (!firstMsg) firstMsg = form.MsgLabel->Caption();
    });
    test_support::PaintSpy inSpy([&] {
      if (!firstIn) firstIn = form.InFlNmEdit->text();
    });
    test_support::PaintSpy outSpy([&] {
      if (!firstOut) firstOut = form.OutFlNmEdit->text();
    });
    test_support::PaintSpy drawSpy([&] {
      if (!firstDrawEnabled) firstDrawEnabled = form.PButton->isEnabled();
    });
    form.MsgLabel->installEventFilter(&msgSpy);
    form.InFlNmEdit->installEventFilter(&inSpy);
    form.OutFlNmEdit->installEventFilter(&outSpy);
    form.PButton->installEventFilter(&drawSpy);

    // A window is painted as it is mapped, a little before the window manager
    // activates it. Here its activation is held back until it has been painted.
    ActivationHold hold;
    form.installEventFilter(&hold);
    form.show();
    // Waiting for exposure and then 10 ms gives the controls time to be painted while activation
    // is still held.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(10);
    ASSERT_TRUE(firstMsg.has_value());
    // Removing the hold and activating the window lets the activation handler run only now, after
    // the first frame.
    form.removeEventFilter(&hold);
    ASSERT_NO_FATAL_FAILURE(test_support::ActivateAnotherWindowThenBack(form));
    form.MsgLabel->removeEventFilter(&msgSpy);
    form.InFlNmEdit->removeEventFilter(&inSpy);
    form.OutFlNmEdit->removeEventFilter(&outSpy);
    form.PButton->removeEventFilter(&drawSpy);

    EXPECT_TRUE(dialogs.asked.empty());
    const QString notPainted = QStringLiteral("(not painted)");
    // Compared as std::string so that a failure prints the Japanese text readably.
    EXPECT_EQ(firstMsg.value_or(notPainted).toStdString(), ReadyText.toStdString());
    EXPECT_EQ(firstIn.value_or(notPainted).toStdString(), c.input.toStdString());
    EXPECT_EQ(firstOut.value_or(notPainted).toStdString(), c.output.toStdString());
    ASSERT_TRUE(firstDrawEnabled.has_value());
    // Draw must already be disabled in the very first frame, not only after activation.
    EXPECT_FALSE(*firstDrawEnabled);
    // And the window settles as it always has.
    EXPECT_EQ(form.InFlNmEdit->text(), c.input);
    EXPECT_EQ(form.OutFlNmEdit->text(), c.output);
    EXPECT_EQ(form.MsgLabel->Caption(), ReadyText);
    EXPECT_TRUE(form.OKButton->hasFocus());
    EXPECT_FALSE(form.PButton->isEnabled());
  }
}

TEST_F(AnalysisWindowTest, ExitClosesTheWindow) {
  Open(QString(), QString());
  // Exit only hides the window; the check is that it is no longer visible and that no error box
  // came with it.
  QTest::mouseClick(form_->ExitButton, Qt::LeftButton);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_TRUE(dialogs_.errors.empty());
}

}  // namespace

}  // namespace kit::orvik
