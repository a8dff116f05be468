/*
 * Tests of application.h: the program name read from a path or set, the error box that RunHandler
 * shows for each kind of failed handler, clicks, activations and closes that fail, Qt's Japanese
 * catalogue, and the end of the message loop. Each error test makes a RecordingDialogs and reads
 * back what the error box was given: its title, text and detail.
 */
#include "toolkit/qt/application.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "testing/qt/scripted_dialogs.h"
#include "testing/qt/window_activation.h"
#include "toolkit/errors.h"
#include "toolkit/qt/form.h"

namespace kit::toolkit {

namespace {

using RecordingDialogs = test_support::ScriptedDialogs;

TEST(ProgramNameTest, IsTheFileNameUpToItsFirstDot) {
  struct Case {
    const char* path;
    const char* name;
  };
  // The name ends at the first dot of the file name: "wendro.tar.gz" gives "wendro", while the dot
  // in "kit-1.0" belongs to a folder and is passed over.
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

TEST(ProgramNameTest, DefaultsToTheStartedProgramAndCanBeSet) {
  // Before any SetProgramName the name comes from the test binary; an empty name brings that
  // default back.
  EXPECT_EQ(toolkit::ProgramName(), QStringLiteral("toolkit_qt_tests"));
  toolkit::SetProgramName(QStringLiteral("orvik"));
  EXPECT_EQ(toolkit::ProgramName(), QStringLiteral("orvik"));
  toolkit::SetProgramName({});
  EXPECT_EQ(toolkit::ProgramName(), QStringLiteral("toolkit_qt_tests"));
}

TEST(ErrorReportTest, ShowsTheErrorTextTitledWithTheProgramName) {
  struct Case {
    const char* name;
    std::function<void()> handler;
    const char* text;
  };
  // Each failure kind has its own text; a std::runtime_error shows its message as it stands.
  const Case cases[] = {
      {"file not found", [] { throw InOutError(io_code::FileNotFound); }, "ファイルが見つかりません."},
      {"generic code", [] { throw InOutError(32); }, "I/O エラー (32)"},
      {"arithmetic", [] { throw ArithmeticError(); }, "不正な浮動小数点数演算命令."},
      {"conversion", [] { throw ConversionError("7a"); }, "'7a' は整数ではありません."},
      {"other exception", [] { throw std::runtime_error("out of order"); }, "out of order"},
  };
  for (const Case& c : cases) {
    RecordingDialogs dialogs;
    // RunHandler catches each throw, so exactly one error is recorded per case.
    toolkit::RunHandler(c.handler);
    ASSERT_EQ(dialogs.errors.size(), 1u) << c.name;
    EXPECT_EQ(dialogs.errors[0].title, QStringLiteral("toolkit_qt_tests")) << c.name;
    EXPECT_EQ(dialogs.errors[0].text, QString::fromUtf8(c.text)) << c.name;
  }
}

TEST(ErrorReportTest, TheDetailOfAnErrorGoesBeneathItsText) {
  RecordingDialogs dialogs;
  toolkit::RunHandler([] {
    // InputPlace gives the line, the token and what was expected; NameFile adds the file, which
    // leads the detail.
    InOutError error(io_code::InvalidNumber, InputPlace{6, "x", "response 3 of subject 1"});
    error.NameFile("data file \"d.txt\"");
    throw error;
  });
  // A plain std::runtime_error carries no place or file, so its detail stays empty.
  toolkit::RunHandler([] { throw std::runtime_error("out of order"); });
  ASSERT_EQ(dialogs.errors.size(), 2u);
  EXPECT_EQ(dialogs.errors[0].text, QStringLiteral("入力値が数値ではありません."));
  EXPECT_EQ(dialogs.errors[0].detail,
            QStringLiteral("data file \"d.txt\", line 6, token \"x\": expected response 3 of subject 1"));
  EXPECT_EQ(dialogs.errors[1].detail, QString());
}

TEST(ErrorReportTest, AHandlerThatReturnsShowsNothing) {
  RecordingDialogs dialogs;
  bool ran = false;
  toolkit::RunHandler([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST(ErrorReportTest, ClicksAndActivationsReachTheErrorBoxAndTheWindowGoesOn) {
  RecordingDialogs dialogs;
  // Set so the titles read orvik; reset after the clicks so later tests see the binary's name
  // again.
  toolkit::SetProgramName(QStringLiteral("orvik"));

  class FailingForm : public toolkit::Form {
   public:
    void FormActivate() override { throw InOutError(io_code::AccessDenied); }
  } form;
  int clicks = 0;
  auto* button = new QPushButton(QStringLiteral("計  算"), &form);
  button->setGeometry(10, 10, 75, 25);
  toolkit::OnClick(button, [&] {
    ++clicks;
    throw InOutError(io_code::DiskFull);
  });
  form.SetBounds(100, 100, 200, 100);
  // Showing the window active runs FormActivate, whose AccessDenied is the first of the three
  // errors.
  ASSERT_NO_FATAL_FAILURE(test_support::ShowActive(form));

  QTest::mouseClick(button, Qt::LeftButton);
  QTest::mouseClick(button, Qt::LeftButton);
  toolkit::SetProgramName({});

  // The button still answers after its handler failed, so two clicks give two more errors.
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
      if (++closes == 1) throw InOutError(io_code::DiskFull);
    }
    int closes = 0;
  } form;
  int closedSignals = 0;
  QObject::connect(&form, &toolkit::Form::Closed, [&] { ++closedSignals; });
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  // closeEvent ignored the event, so close() reports false and Closed is not sent.
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(closedSignals, 0);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].text, QStringLiteral("ディスクがいっぱいです."));

  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(closedSignals, 1);
  EXPECT_EQ(form.closes, 2);
}

TEST(QtTranslationsTest, AMissingCatalogueIsOneWarningAndNoError) {
  // The handler is a captureless lambda, so the warnings go to a static list, cleared in case the
  // test runs again.
  static QStringList warnings;
  warnings.clear();
  QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg) warnings << text;
  });
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  const bool loaded = toolkit::LoadQtTranslations(empty.path());
  // Put back before the assertions, which can return early and would otherwise leave the handler
  // installed.
  qInstallMessageHandler(previous);

  // An empty folder has no qtbase_ja.qm: the result is false, with one warning naming that folder.
  EXPECT_FALSE(loaded);
  ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
  EXPECT_EQ(warnings[0], QStringLiteral("toolkit_qt_tests: Qt's Japanese translations (qtbase_ja.qm) are not in ") +
                             empty.path() + QStringLiteral("; Qt's dialogs stay in English"));
}

TEST(QtTranslationsTest, TheCatalogueFromQtsFolderTranslatesQtsOwnTexts) {
  if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ja.qm")))
    GTEST_SKIP() << "Qt's Japanese translations are not installed (qt6-translations-l10n; scripts/setup.sh)";
  EXPECT_TRUE(toolkit::LoadQtTranslations());
  const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
  EXPECT_NE(lookIn, QStringLiteral("Look in:"));
  // Code points from U+3000 up include CJK punctuation, kana and kanji, so one such character
  // shows a Japanese translation.
  EXPECT_TRUE(std::any_of(lookIn.begin(), lookIn.end(), [](QChar c) { return c.unicode() >= 0x3000; }))
      << lookIn.toStdString();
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
    // With mainForm hidden, other is the only visible window, so this close is the case Qt's
    // quit-on-last-window-closed rule reacts to.
    other.close();
    QTimer::singleShot(20, [&] {
      // Reached only if the loop outlived the other window's close.
      ranAfterOtherClosed = true;
      mainForm.show();
      mainForm.close();
    });
  });
  QTimer failsafe;
  failsafe.setSingleShot(true);
  // Ends a loop that has not stopped after five seconds, so the test fails instead of hanging.
  QObject::connect(&failsafe, &QTimer::timeout, [] {
    ADD_FAILURE() << "the loop did not end when the main window closed";
    QCoreApplication::exit(1);
  });
  failsafe.start(5000);

  EXPECT_EQ(toolkit::RunMessageLoop(mainForm), 0);
  EXPECT_TRUE(ranAfterOtherClosed);
}

}  // namespace

}  // namespace kit::toolkit
