/*
 * Exercises the Qt toolkit layer inside a running application: program naming, font sizing by cell
 * height, error reporting through RunHandler, the message loop, the Qt dialogs, drawing on a
 * form's canvas, maximising and label sizing. Error tests create a RecordingDialogs before the
 * calls and then read back the title, text and detail of each error it lists. Dialog tests let the
 * real QtDialogs open a modal and answer it through AnswerNextModal, which must be called before
 * the call that opens the dialog. Tests that set the process-wide program name clear it again with
 * SetProgramName({}), so later tests see the default.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/qt/scripted_dialogs.h"
#include "testing/qt/window_activation.h"
#include "toolkit/errors.h"
#include "toolkit/qt/application.h"
#include "toolkit/qt/dialogs.h"
#include "toolkit/qt/fonts.h"
#include "toolkit/qt/form.h"
#include "toolkit/qt/maximise.h"

namespace kit::toolkit {

namespace {

using toolkit::Canvas;

using RecordingDialogs = test_support::ScriptedDialogs;

// Runs `answer` on the modal dialog that the next call opens.
void AnswerNextModal(std::function<void(QWidget*)> answer) {
  // A zero-delay timer queues the lambda, so it runs only once control reaches an event loop, here
  // the modal dialog's own loop started by the following call. The answer is moved into the lambda
  // because the timer fires after this function has returned.
  QTimer::singleShot(0, [answer = std::move(answer)] {
    QWidget* modal = QApplication::activeModalWidget();
    // ASSERT_NE leaves only this lambda, so with no modal open the answer is skipped and the
    // failure is recorded.
    ASSERT_NE(modal, nullptr) << "no modal dialog is open";
    answer(modal);
  });
}

TEST(ProgramNameTest, IsTheFileNameUpToItsFirstDot) {
  struct Case {
    const char* path;
    const char* name;
  };
  // Only the last path component is cut, at its first dot: "wendro.tar.gz" gives "wendro", while
  // the dot in "kit-1.0" lies in a folder and leaves "orvik" whole.
  const Case cases[] = {
      {"orvik", "orvik"},
      {"/usr/local/bin/orvik", "orvik"},
      {"./orvik.exe", "orvik"},
      {"/opt/kit-1.0/orvik", "orvik"},  // a dot in a folder does not count
      {"wendro.tar.gz", "wendro"},
      {"/srv/分析.bin", "分析"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(toolkit::ProgramNameFromPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.name))
        << c.path;
}

// The default comes from the started program. An empty name drops the override instead of making
// the title empty.
TEST(ProgramNameTest, DefaultsToTheStartedProgramAndCanBeSet) {
  EXPECT_EQ(toolkit::ProgramName(), QStringLiteral("toolkit_qt_tests"));
  toolkit::SetProgramName(QStringLiteral("orvik"));
  EXPECT_EQ(toolkit::ProgramName(), QStringLiteral("orvik"));
  // Clearing the name here also leaves no override behind for later tests.
  toolkit::SetProgramName({});
  EXPECT_EQ(toolkit::ProgramName(), QStringLiteral("toolkit_qt_tests"));
}

// QFontInfo reports the face actually matched, so these checks pass only where the font
// configuration maps the designed names onto the two IPA families.
TEST(FontTest, DesignedNamesResolveToTheIpaFaces) {
  EXPECT_EQ(QFontInfo(QFont(QStringLiteral("ＭＳ Ｐゴシック"))).family(), QStringLiteral("IPAPGothic"));
  EXPECT_EQ(QFontInfo(QFont(QStringLiteral("ＭＳ ゴシック"))).family(), QStringLiteral("IPAGothic"));
}

// A fitting line height proves the size is not too large, and an overflow at one more pixel proves
// it is the largest that fits. For cell 1 only the fit is checked.
TEST(FontTest, CellHeightIsTheLargestThatDoesNotExceedTheRequest) {
  for (const QString& name : {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("ＭＳ ゴシック")}) {
    for (int cell : {1, 2, 12, 16, 19, 28, 56, 130, 192, 259, 384, 1000}) {
      QFont font = toolkit::FontWithCellHeight(name, cell);
      EXPECT_LE(QFontMetrics(font).height(), cell) << name.toStdString() << " " << cell;
      if (cell > 1) {
        QFont larger = font;
        larger.setPixelSize(font.pixelSize() + 1);
        EXPECT_GT(QFontMetrics(larger).height(), cell) << name.toStdString() << " " << cell;
      }
    }
  }
  // The IPA faces reach these cells exactly; the windows are laid out for them.
  for (int cell : {12, 16, 28, 56}) {
    // The exact heights are checked for the proportional face only.
    EXPECT_EQ(QFontMetrics(toolkit::FontWithCellHeight(QStringLiteral("ＭＳ Ｐゴシック"), cell)).height(),
              cell);
  }
}

TEST(ErrorReportTest, ShowsTheErrorTextTitledWithTheProgramName) {
  struct Case {
    const char* name;
    std::function<void()> handler;
    const char* text;
  };
  // Each handler throws a different kind of error. Toolkit errors show their own message, and an
  // I/O code with no message of its own is shown by number, as with 32. Any other std::exception
  // shows its what() text.
  const Case cases[] = {
      {"file not found", [] { throw InOutError(io_code::FileNotFound); }, "ファイルが見つかりません."},
      {"generic code", [] { throw InOutError(32); }, "I/O エラー (32)"},
      {"arithmetic", [] { throw ArithmeticError(); }, "不正な浮動小数点数演算命令."},
      {"conversion", [] { throw ConversionError("7a"); }, "'7a' は整数ではありません."},
      {"other exception", [] { throw std::runtime_error("out of order"); }, "out of order"},
  };
  for (const Case& c : cases) {
    // A fresh RecordingDialogs for each case keeps the cases' errors apart, so exactly one entry
    // is expected each time.
    RecordingDialogs dialogs;
    toolkit::RunHandler(c.handler);
    ASSERT_EQ(dialogs.errors.size(), 1u) << c.name;
    // With no name set, the title is the default program name.
    EXPECT_EQ(dialogs.errors[0].title, QStringLiteral("toolkit_qt_tests")) << c.name;
    EXPECT_EQ(dialogs.errors[0].text, QString::fromUtf8(c.text)) << c.name;
  }
}

TEST(ErrorReportTest, TheDetailOfAnErrorGoesBeneathItsText) {
  RecordingDialogs dialogs;
  toolkit::RunHandler([] {
    // InputPlace gives the line, the token read and what was expected, and NameFile adds the file.
    // Together they form the detail line checked below, while the text stays the message for the
    // code.
    InOutError error(io_code::InvalidNumber, InputPlace{6, "x", "response 3 of subject 1"});
    error.NameFile("data file \"d.txt\"");
    throw error;
  });
  toolkit::RunHandler([] { throw std::runtime_error("out of order"); });
  ASSERT_EQ(dialogs.errors.size(), 2u);
  EXPECT_EQ(dialogs.errors[0].text, QStringLiteral("入力値が数値ではありません."));
  EXPECT_EQ(dialogs.errors[0].detail,
            QStringLiteral("data file \"d.txt\", line 6, token \"x\": expected response 3 of subject 1"));
  // An error that carries no place, such as a plain runtime_error, gives an empty detail.
  EXPECT_EQ(dialogs.errors[1].detail, QString());
}

TEST(ErrorReportTest, AHandlerThatReturnsShowsNothing) {
  RecordingDialogs dialogs;
  bool ran = false;
  // RunHandler runs the handler and reports only when it throws.
  toolkit::RunHandler([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(dialogs.errors.empty());
}

// Errors thrown from FormActivate and from a click handler are both caught by the toolkit, so the
// window keeps taking clicks. One activation and two clicks give three errors, in that order.
TEST(ErrorReportTest, ClicksAndActivationsReachTheErrorBoxAndTheWindowGoesOn) {
  RecordingDialogs dialogs;
  // This name titles every box below. It is cleared straight after the clicks, before any ASSERT
  // can end the test early.
  toolkit::SetProgramName(QStringLiteral("orvik"));

  class FailingForm : public toolkit::Form {
   public:
    void FormActivate() override { throw InOutError(io_code::AccessDenied); }
  } form;
  int clicks = 0;
  // The button has form as its parent, so Qt deletes it together with the form.
  auto* button = new QPushButton(QStringLiteral("計  算"), &form);
  button->setGeometry(10, 10, 75, 25);
  toolkit::OnClick(button, [&] {
    ++clicks;
    throw InOutError(io_code::DiskFull);
  });
  form.SetBounds(100, 100, 200, 100);
  // ShowActive brings the form up active, which fires FormActivate and records the first error
  // before any click.
  ASSERT_NO_FATAL_FAILURE(test_support::ShowActive(form));

  QTest::mouseClick(button, Qt::LeftButton);
  QTest::mouseClick(button, Qt::LeftButton);
  toolkit::SetProgramName({});

  EXPECT_EQ(clicks, 2);
  ASSERT_EQ(dialogs.errors.size(), 3u);
  EXPECT_EQ(dialogs.errors[0].text, QStringLiteral("ファイルへのアクセスが拒否されました."));
  EXPECT_EQ(dialogs.errors[1].text, QStringLiteral("ディスクがいっぱいです."));
  EXPECT_EQ(dialogs.errors[2].text, QStringLiteral("ディスクがいっぱいです."));
  for (const RecordingDialogs::ShownError& error : dialogs.errors) EXPECT_EQ(error.title, QStringLiteral("orvik"));
}

// A close whose handler fails is shown and called off; the window stays.
TEST(ErrorReportTest, AFailedFormCloseKeepsTheWindowOpenUntilACloseSucceeds) {
  RecordingDialogs dialogs;
  class ClosingForm : public toolkit::Form {
   public:
    void FormClose() override {
      // Only the first close throws. The second returns normally, which lets the window close.
      if (++closes == 1) throw InOutError(io_code::DiskFull);
    }
    int closes = 0;
  } form;
  int closedSignals = 0;
  QObject::connect(&form, &toolkit::Form::Closed, [&] { ++closedSignals; });
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  // A refused close returns false: the error is shown, the window stays visible and Closed is not
  // emitted.
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(closedSignals, 0);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].text, QStringLiteral("ディスクがいっぱいです."));

  // The second attempt succeeds, Closed fires once, and FormClose ran once for each attempt.
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(closedSignals, 1);
  EXPECT_EQ(form.closes, 2);
}

TEST(MessageLoopTest, EndsWhenTheMainWindowClosesAndOnlyThen) {
  toolkit::Form mainForm;
  QWidget other;
  bool ranAfterOtherClosed = false;
  // The main window hidden and another one closed, as when a second window is
  // shown in its place, must not end the loop.
  QTimer::singleShot(0, [&] {
    mainForm.hide();
    other.show();
    other.close();
    // The 20 ms delay lets the events from the other window's close be processed first. If
    // ranAfterOtherClosed is true afterwards, the loop survived that close.
    QTimer::singleShot(20, [&] {
      ranAfterOtherClosed = true;
      mainForm.show();
      // Closing the main window is what must end RunMessageLoop, with exit code 0.
      mainForm.close();
    });
  });
  // If the loop never ends, the failsafe stops it after 5 seconds with code 1, so the test fails
  // instead of hanging.
  QTimer failsafe;
  failsafe.setSingleShot(true);
  QObject::connect(&failsafe, &QTimer::timeout, [] {
    ADD_FAILURE() << "the loop did not end when the main window closed";
    QCoreApplication::exit(1);
  });
  failsafe.start(5000);

  EXPECT_EQ(toolkit::RunMessageLoop(mainForm), 0);
  EXPECT_TRUE(ranAfterOtherClosed);
}

// A title and text alone give a critical box with a single OK button. Clicking OK ends the box's
// modal loop, so ErrorBox returns and seen can be checked.
TEST(QtDialogsTest, ErrorBoxHasTheErrorIconTheTitleTheTextAndOk) {
  toolkit::QtDialogs dialogs;
  bool seen = false;
  AnswerNextModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("orvik"));
    EXPECT_EQ(box->text(), QStringLiteral("I/O エラー (6)"));
    EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    seen = true;
    box->button(QMessageBox::Ok)->click();
  });
  dialogs.ErrorBox(nullptr, QStringLiteral("orvik"), QStringLiteral("I/O エラー (6)"));
  EXPECT_TRUE(seen);
}

TEST(QtDialogsTest, ErrorBoxShowsTheDetailBeneathTheTextAsWritten) {
  toolkit::QtDialogs dialogs;
  // A file name may hold what would read as markup.
  const QString detail = QStringLiteral("data file \"<b>a&b</b>.txt\", line 6: expected response 3 of subject 1");
  bool seen = false;
  AnswerNextModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("入力値が数値ではありません."));
    QTextDocument shown;
    // Parsing informativeText as HTML and reading it back as plain text equals the raw detail only
    // if its markup-like characters reached the box escaped.
    shown.setHtml(box->informativeText());
    EXPECT_EQ(shown.toPlainText(), detail);
    EXPECT_TRUE(box->detailedText().isEmpty()) << "the detail is shown at once, not behind a button";
    seen = true;
    box->button(QMessageBox::Ok)->click();
  });
  dialogs.ErrorBox(nullptr, QStringLiteral("orvik"), QStringLiteral("入力値が数値ではありません."), detail);
  EXPECT_TRUE(seen);
}

// Only clicking the yes button gives true. Return presses the default button and Escape dismisses
// the box, and both must give false, so no is the default.
TEST(QtDialogsTest, ConfirmIsTrueOnlyForYesAndNoIsTheDefault) {
  struct Case {
    const char* name;
    std::function<void(QMessageBox*)> act;
    bool expected;
  };
  // Buttons are found by their caption, mnemonic marker included. A missing caption gives null,
  // which the ASSERTs below catch before any click.
  auto buttonNamed = [](QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons())
      if (button->text() == text) return button;
    return static_cast<QAbstractButton*>(nullptr);
  };
  const Case cases[] = {
      {"はい clicked", [&](QMessageBox* box) { buttonNamed(box, QStringLiteral("はい(&Y)"))->click(); }, true},
      {"いいえ clicked", [&](QMessageBox* box) { buttonNamed(box, QStringLiteral("いいえ(&N)"))->click(); }, false},
      {"Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, false},
      {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toolkit::QtDialogs dialogs;
    bool seen = false;
    AnswerNextModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->icon(), QMessageBox::Warning);
      EXPECT_EQ(box->windowTitle(), QStringLiteral("wendro"));
      EXPECT_EQ(box->text(), QStringLiteral("s1.txt は既に存在します."));
      ASSERT_EQ(box->buttons().size(), 2);
      ASSERT_NE(buttonNamed(box, QStringLiteral("はい(&Y)")), nullptr);
      ASSERT_NE(buttonNamed(box, QStringLiteral("いいえ(&N)")), nullptr);
      seen = true;
      c.act(box);
    });
    // Confirm blocks until the queued answer has acted on the box, and then returns the result of
    // that case.
    EXPECT_EQ(dialogs.Confirm(nullptr, QStringLiteral("wendro"), QStringLiteral("s1.txt は既に存在します.")),
              c.expected);
    EXPECT_TRUE(seen);
  }
}

// The file dialog must accept a path that is not yet on disk. AnyFile mode allows this, and the
// non-native dialog is one the test can drive.
TEST(QtDialogsTest, OpenFileTakesANameThatDoesNotExistYet) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QString newName = folder.filePath(QStringLiteral("報告.txt"));
  AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("出力ファイル"));
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog)) << "a platform chooser may refuse new names";
    // Any other mode answers the new name with a warning box of its own.
    if (dialog->fileMode() != QFileDialog::AnyFile) {
      ADD_FAILURE() << "the dialog would not take a new name";
      dialog->reject();
      return;
    }
    dialog->selectFile(newName);
    static_cast<QDialog*>(dialog)->accept();  // checks the name the way the Open button does
  });
  std::optional<QString> chosen =
      toolkit::QtDialogs().OpenFile(nullptr, QStringLiteral("出力ファイル"), QString());
  ASSERT_TRUE(chosen.has_value());
  // The full path selected in the dialog must come back unchanged.
  EXPECT_EQ(*chosen, newName);
}

// Execute returns false on a cancel and leaves FileName as it was, so a caller keeps its earlier
// choice.
TEST(QtDialogsTest, OpenDialogKeepsItsNameAfterACancel) {
  toolkit::OpenDialog dialog;
  dialog.Title = QStringLiteral("入力データファイル");
  dialog.FileName = QStringLiteral("/tmp/earlier.txt");
  // The active modal is the file dialog, a QDialog, so rejecting it cancels the Execute call.
  AnswerNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  EXPECT_FALSE(dialog.Execute(nullptr));
  EXPECT_EQ(dialog.FileName, QStringLiteral("/tmp/earlier.txt"));
}

// InputBox returns the edited text on OK, and the default on cancel, even when the field was
// edited before cancelling.
TEST(QtDialogsTest, InputBoxReturnsTheEditedTextOrTheDefault) {
  toolkit::QtDialogs dialogs;
  const QString caption = QStringLiteral("あなたの名前を設定して下さい");
  AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QInputDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), caption);
    EXPECT_EQ(dialog->labelText(), QStringLiteral("名前 ="));
    EXPECT_EQ(dialog->okButtonText(), QStringLiteral("OK"));
    EXPECT_EQ(dialog->cancelButtonText(), QStringLiteral("キャンセル"));
    auto* edit = dialog->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("?"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("?")) << "typing must replace the default";
    EXPECT_EQ(dialog->focusWidget(), edit);
    EXPECT_EQ(edit->maxLength(), 255);
    edit->setText(QStringLiteral("山田"));
    dialog->accept();
  });
  EXPECT_EQ(dialogs.InputBox(nullptr, caption, QStringLiteral("名前 ="), QStringLiteral("?")),
            QStringLiteral("山田"));

  // The text is changed before rejecting, to show that a cancel discards the edit.
  AnswerNextModal([](QWidget* modal) {
    modal->findChild<QLineEdit*>()->setText(QStringLiteral("typed, then cancelled"));
    static_cast<QDialog*>(modal)->reject();
  });
  EXPECT_EQ(dialogs.InputBox(nullptr, caption, QStringLiteral("名前 ="), QStringLiteral("?")),
            QStringLiteral("?"));
}

// A shown window whose canvas a test draws on.
class CanvasTest : public ::testing::Test {
 protected:
  // SetUp shows the 200 x 120 form and waits until it is exposed, so canvas drawing and grabs have
  // a real client area. A failing ASSERT here keeps the test body from running.
  void SetUp() override {
    form.SetBounds(50, 50, 200, 120);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }

  // What the window shows now, painted afresh.
  QImage Shown() { return form.grab().toImage(); }

  toolkit::Form form;
};

// Drawing done in a click handler must last. After hide, show and a forced repaint the rectangle
// is still there, and growing the window keeps it and fills the new area with the form colour.
TEST_F(CanvasTest, DrawingFromAClickStaysAcrossRepaintsAndGrowth) {
  auto* button = new QPushButton(QStringLiteral("描  画"), &form);
  button->setGeometry(0, 0, 40, 20);
  toolkit::OnClick(button, [this] {
    Canvas& canvas = form.GetCanvas();
    canvas.SetPenColor(Qt::blue);
    canvas.SetBrushColor(Qt::red);
    canvas.Rectangle(100, 50, 140, 90);
  });
  button->show();
  QTest::mouseClick(button, Qt::LeftButton);

  // (120, 70) lies inside the rectangle from (100, 50) to (140, 90), so it shows the red brush.
  // (100, 50) is its top-left corner, drawn by the blue pen.
  EXPECT_EQ(Shown().pixelColor(120, 70), QColor(Qt::red));
  form.hide();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.repaint();
  EXPECT_EQ(Shown().pixelColor(120, 70), QColor(Qt::red));
  EXPECT_EQ(Shown().pixelColor(100, 50), QColor(Qt::blue));

  form.resize(400, 300);
  QImage grown = Shown();
  EXPECT_EQ(grown.pixelColor(120, 70), QColor(Qt::red));
  // (350, 250) lies outside the old 200 x 120 area, so it must show the background colour.
  EXPECT_EQ(grown.pixelColor(350, 250), form.Color());
}

TEST_F(CanvasTest, ShapesCoverTheirBoxUpToButNotIncludingTheSecondCorner) {
  Canvas& canvas = form.GetCanvas();
  canvas.SetPenColor(Qt::black);
  canvas.SetBrushStyle(Canvas::BrushStyle::Solid);
  canvas.SetBrushColor(Qt::white);
  // With corners (10, 10) and (20, 30), the outline spans columns 10 to 19 and rows 10 to 29. So
  // (19, 29) is the black pen, (15, 20) is the white fill, and x = 20 or y = 30 falls outside and
  // shows the form colour.
  canvas.Rectangle(10, 10, 20, 30);
  EXPECT_EQ(canvas.Pixel(10, 10), QColor(Qt::black));
  EXPECT_EQ(canvas.Pixel(19, 29), QColor(Qt::black));
  EXPECT_EQ(canvas.Pixel(15, 20), QColor(Qt::white));
  EXPECT_EQ(canvas.Pixel(20, 30), form.Color());
  EXPECT_EQ(canvas.Pixel(20, 15), form.Color());

  // A clear brush leaves the inside unfilled, so (45, 15) keeps the background.
  canvas.SetBrushStyle(Canvas::BrushStyle::Clear);
  canvas.Rectangle(40, 10, 50, 20);
  EXPECT_EQ(canvas.Pixel(45, 15), form.Color());
}

// With a 28-pixel cell placed at (20, 30), every inked pixel must lie in columns 20 up to the text
// width and in rows 30 to 57. The ink must reach both above and below row 44, which shows that the
// point sets the top of the cell and not the baseline.
TEST_F(CanvasTest, TextOutPutsTheCellTopLeftAtThePoint) {
  form.SetColor(Qt::white);
  Canvas& canvas = form.GetCanvas();
  canvas.SetFontName(QStringLiteral("ＭＳ ゴシック"));
  canvas.SetFontHeight(28);
  canvas.SetFontColor(Qt::black);
  canvas.SetBrushStyle(Canvas::BrushStyle::Clear);
  const QString text = QStringLiteral("第 2 次元");
  canvas.TextOut(20, 30, text);
  // A TextHeight of exactly 28 confirms the cell the bounds below rely on.
  ASSERT_EQ(canvas.TextHeight(text), 28);

  // Every inked pixel lies within the cell, and the glyphs reach into its
  // upper and lower halves.
  QImage shown = Shown();
  // top starts past the last row and bottom before the first, so the first inked pixel replaces
  // both.
  int top = shown.height();
  int bottom = -1;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixelColor(x, y) != QColor(Qt::white)) {
        EXPECT_GE(x, 20);
        EXPECT_LT(x, 20 + canvas.TextWidth(text));
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_GE(top, 30);
  EXPECT_LT(top, 30 + 14);
  EXPECT_GE(bottom, 30 + 14);
  EXPECT_LT(bottom, 30 + 28);

  // A solid brush fills the text's box behind it.
  canvas.SetBrushStyle(Canvas::BrushStyle::Solid);
  canvas.SetBrushColor(Qt::yellow);
  canvas.TextOut(20, 70, QStringLiteral("X"));
  EXPECT_EQ(canvas.Pixel(20, 70), QColor(Qt::yellow));
  // The bottom-right pixel of the box sits at the text width minus 1 and at 70 + 27, the last row
  // of the 28-pixel cell. If it is yellow, the fill covers the whole cell.
  EXPECT_EQ(canvas.Pixel(20 + canvas.TextWidth(QStringLiteral("X")) - 1, 70 + 27), QColor(Qt::yellow));
}

// SetColor must repaint everything, what was drawn included: the inside of the rectangle at (30,
// 30) and the far corner (199, 119) both turn white.
TEST_F(CanvasTest, SetColorRepaintsTheWholeClientArea) {
  form.GetCanvas().Rectangle(10, 10, 50, 50);
  form.SetColor(Qt::white);
  QImage shown = Shown();
  EXPECT_EQ(shown.pixelColor(30, 30), QColor(Qt::white));
  EXPECT_EQ(shown.pixelColor(199, 119), QColor(Qt::white));
}

// Formats a rectangle as "width x height at (x, y)", so failure messages give its geometry in
// readable form.
std::string Describe(const QRect& r) {
  return std::to_string(r.width()) + " x " + std::to_string(r.height()) + " at (" + std::to_string(r.x()) + ", " +
         std::to_string(r.y()) + ")";
}

// The client area lies on the available area and the frame covers it. A
// window manager may put its borders off the screen (openbox does), and
// without one there is no frame: both are then equal.
void ExpectCoversTheAvailableArea(const QWidget& window) {
  // availableGeometry leaves out the space taken by panels, unlike geometry, which the full-screen
  // case would use.
  const QRect available = window.screen()->availableGeometry();
  const QRect client(window.mapToGlobal(QPoint(0, 0)), window.size());
  EXPECT_TRUE(window.frameGeometry().contains(available))
      << "frame " << Describe(window.frameGeometry()) << ", available " << Describe(available);
  EXPECT_TRUE(available.contains(client)) << "client " << Describe(client) << ", available " << Describe(available);
}

// Whatever the window system (offscreen, X with or without a window manager),
// the call returns with the final maximised size.
TEST(MaximiseTest, ReturnsWithTheWindowCoveringTheAvailableArea) {
  toolkit::Form form;
  form.SetBounds(40, 30, 300, 200);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  // Maximise must return only once the window has its maximised size, so the size read straight
  // after it is final.
  toolkit::Maximise(form);
  const QSize maximised = form.size();
  EXPECT_TRUE(form.isMaximized());
  ExpectCoversTheAvailableArea(form);
  // The canvas covers the new client area at once.
  EXPECT_EQ(form.GetCanvas().Pixel(maximised.width() - 1, maximised.height() - 1), form.Color());

  // No answer is still on its way: nothing changes afterwards.
  QTest::qWait(toolkit::MaximiseAnswerWait);
  EXPECT_EQ(form.size(), maximised);
  // A window already maximised is left as it is.
  toolkit::Maximise(form);
  EXPECT_EQ(form.size(), maximised);
}

// Maximise on a window that was never shown also shows it, already maximised.
TEST(MaximiseTest, ShowsAHiddenWindowMaximised) {
  toolkit::Form form;
  form.SetBounds(40, 30, 300, 200);
  toolkit::Maximise(form);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.isMaximized());
  ExpectCoversTheAvailableArea(form);
}

TEST(LabelTest, ACaptionLongerThanTheDesignedWidthIsShownWhole) {
  QWidget parent;
  toolkit::Label label(QStringLiteral("MsgLabel"), &parent);
  label.setFont(toolkit::FontWithCellHeight(QStringLiteral("ＭＳ Ｐゴシック"), 16));
  // The width of 62 is narrower than the caption needs, yet the label ends up at least as wide as
  // the caption's advance.
  label.SetBounds(72, 16, 62, 16);
  EXPECT_GE(label.width(), QFontMetrics(label.font()).horizontalAdvance(QStringLiteral("MsgLabel")));
  toolkit::Label narrow(QStringLiteral("入力ファイル"), &parent);
  narrow.setFont(label.font());
  narrow.SetBounds(56, 56, 40, 16);
  // A Japanese caption in a 40-pixel width widens the label in the same way.
  EXPECT_GE(narrow.width(), QFontMetrics(narrow.font()).horizontalAdvance(narrow.Caption()));

  const QString longCaption = QStringLiteral("ファイル名を確認して「計算」ボタンをクリックして下さい");
  // SetCaption widens the label to fit the new caption. Its position and its height of 16 stay as
  // they were set.
  label.SetCaption(longCaption);
  EXPECT_EQ(label.pos(), QPoint(72, 16));
  EXPECT_EQ(label.height(), 16);
  EXPECT_GE(label.width(), QFontMetrics(label.font()).horizontalAdvance(longCaption));
}

}  // namespace

}  // namespace kit::toolkit
