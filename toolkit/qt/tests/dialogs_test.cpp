/*
 * Tests QtDialogs against Qt's real dialogs. Each test first queues an answer with
 * AnswerNextModal, then calls the dialog method; the method blocks in the dialog's modal loop,
 * where the queued timer fires, inspects the dialog and closes it with a click, a key, accept or
 * reject. A seen flag set by the answer shows that the inspection really ran. The last fixture
 * checks that, with Qt's Japanese catalogue loaded, Qt's own texts are translated while the kit's
 * own texts stay.
 */
#include "toolkit/qt/dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "testing/named_cases.h"

namespace kit::toolkit {

namespace {

// Runs `answer` on the modal dialog that the next call opens.
void AnswerNextModal(std::function<void(QWidget*)> answer) {
  // A zero-delay timer fires only once an event loop runs, which is the modal loop of the call
  // that follows, so activeModalWidget is that dialog.
  QTimer::singleShot(0, [answer = std::move(answer)] {
    QWidget* modal = QApplication::activeModalWidget();
    // An ASSERT here returns only from the lambda, not from the test.
    ASSERT_NE(modal, nullptr) << "no modal dialog is open";
    answer(modal);
  });
}

// The error box without a detail: Critical icon, the given title and text, and OK as its only
// standard button.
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
    // Clicking OK ends the dialog, so ErrorBox returns.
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
    shown.setHtml(box->informativeText());
    // Read back as HTML, the informative text must give the detail unchanged, so its <, > and &
    // must have been escaped rather than taken as markup.
    EXPECT_EQ(shown.toPlainText(), detail);
    EXPECT_TRUE(box->detailedText().isEmpty()) << "the detail is shown at once, not behind a button";
    seen = true;
    box->button(QMessageBox::Ok)->click();
  });
  dialogs.ErrorBox(nullptr, QStringLiteral("orvik"), QStringLiteral("入力値が数値ではありません."), detail);
  EXPECT_TRUE(seen);
}

TEST(QtDialogsTest, WarningBoxHasTheWarningIconAndShowsEachLineOfTheDetail) {
  toolkit::QtDialogs dialogs;
  const QString detail = QStringLiteral("line 6: responses left over: \"<2>\"\nline 13: text after the last label");
  bool seen = false;
  AnswerNextModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("orvik"));
    EXPECT_EQ(box->text(), QStringLiteral("2 件の警告"));
    EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    QTextDocument shown;
    shown.setHtml(box->informativeText());
    // Line breaks come back from the HTML as QChar::LineSeparator, so they are turned into
    // newlines before comparing with the two-line detail.
    EXPECT_EQ(shown.toPlainText().replace(QChar::LineSeparator, u'\n'), detail);
    seen = true;
    box->button(QMessageBox::Ok)->click();
  });
  dialogs.WarningBox(nullptr, QStringLiteral("orvik"), QStringLiteral("2 件の警告"), detail);
  EXPECT_TRUE(seen);
}

// Matches the full text, mnemonic marker included, as in "はい(&Y)"; null when no button has it.
QAbstractButton* ButtonNamed(QMessageBox* box, const QString& text) {
  for (QAbstractButton* button : box->buttons())
    if (button->text() == text) return button;
  return nullptr;
}

// One way of answering the box and the result Confirm must give for it.
struct ConfirmAnswer {
  const char* name;
  std::function<void(QMessageBox*)> act;
  bool expected;
};

class QtDialogsConfirm : public test_support::NamedCaseTest<ConfirmAnswer> {};

TEST_P(QtDialogsConfirm, IsTrueOnlyForYesAndNoIsTheDefault) {
  toolkit::QtDialogs dialogs;
  bool seen = false;
  AnswerNextModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("wendro"));
    EXPECT_EQ(box->text(), QStringLiteral("s1.txt は既に存在します."));
    // Exactly two buttons: yes and no, nothing else.
    ASSERT_EQ(box->buttons().size(), 2);
    ASSERT_NE(ButtonNamed(box, QStringLiteral("はい(&Y)")), nullptr);
    ASSERT_NE(ButtonNamed(box, QStringLiteral("いいえ(&N)")), nullptr);
    seen = true;
    GetParam().act(box);
  });
  EXPECT_EQ(dialogs.Confirm(nullptr, QStringLiteral("wendro"), QStringLiteral("s1.txt は既に存在します.")),
            GetParam().expected);
  EXPECT_TRUE(seen);
}

// Enter presses the default button and Escape the escape button; both give false, which shows that
// "いいえ" is both.
INSTANTIATE_TEST_SUITE_P(
    Answers, QtDialogsConfirm,
    test_support::NamedCases<ConfirmAnswer>({
        {"YesClicked", [](QMessageBox* box) { ButtonNamed(box, QStringLiteral("はい(&Y)"))->click(); }, true},
        {"NoClicked", [](QMessageBox* box) { ButtonNamed(box, QStringLiteral("いいえ(&N)"))->click(); }, false},
        {"Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, false},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
    }),
    test_support::CaseName);

TEST(QtDialogsTest, OpenFileTakesANameThatDoesNotExistYet) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // A name in a fresh temporary folder, so no such file exists yet.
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
  // The new name comes back exactly as selected, though no file has it.
  EXPECT_EQ(*chosen, newName);
}

TEST(QtDialogsTest, OpenDialogKeepsItsNameAfterACancel) {
  toolkit::OpenDialog dialog;
  dialog.Title = QStringLiteral("入力データファイル");
  dialog.FileName = QStringLiteral("/tmp/earlier.txt");
  AnswerNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  // The reject stands for Cancel: Execute gives false and FileName keeps its earlier value.
  EXPECT_FALSE(dialog.Execute(nullptr));
  EXPECT_EQ(dialog.FileName, QStringLiteral("/tmp/earlier.txt"));
}

TEST(QtDialogsTest, InputBoxReturnsTheEditedTextOrTheDefault) {
  toolkit::QtDialogs dialogs;
  const QString caption = QStringLiteral("あなたの名前を設定して下さい");
  AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QInputDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), caption);
    // The prompt is the label beside the edit; the caption is the window title.
    EXPECT_EQ(dialog->labelText(), QStringLiteral("名前 ="));
    EXPECT_EQ(dialog->okButtonText(), QStringLiteral("OK"));
    EXPECT_EQ(dialog->cancelButtonText(), QStringLiteral("キャンセル"));
    auto* edit = dialog->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // The default is shown selected and the edit has focus, so typing replaces it; maxLength holds
    // the 255-character limit.
    EXPECT_EQ(edit->text(), QStringLiteral("?"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("?")) << "typing must replace the default";
    EXPECT_EQ(dialog->focusWidget(), edit);
    EXPECT_EQ(edit->maxLength(), 255);
    edit->setText(QStringLiteral("山田"));
    dialog->accept();
  });
  EXPECT_EQ(dialogs.InputBox(nullptr, caption, QStringLiteral("名前 ="), QStringLiteral("?")),
            QStringLiteral("山田"));

  AnswerNextModal([](QWidget* modal) {
    // Text typed before a cancel is dropped: the default comes back.
    modal->findChild<QLineEdit*>()->setText(QStringLiteral("typed, then cancelled"));
    static_cast<QDialog*>(modal)->reject();
  });
  EXPECT_EQ(dialogs.InputBox(nullptr, caption, QStringLiteral("名前 ="), QStringLiteral("?")),
            QStringLiteral("?"));
}

// What the print dialog's file name field shows, the dialog then cancelled.
QString OfferedPrintFile(QPrinter& printer, const QString& defaultFileName) {
  // Stays as set when the answer never ran, and the field's text replaces it only when the dialog
  // has a field named "filename"; the placeholders make a failure show which part was missing.
  QString offered = QStringLiteral("(no print dialog)");
  AnswerNextModal([&](QWidget* modal) {
    ASSERT_NE(qobject_cast<QPrintDialog*>(modal), nullptr);
    auto* field = modal->findChild<QLineEdit*>(QStringLiteral("filename"));
    offered = field != nullptr ? field->text() : QStringLiteral("(no file name field)");
    static_cast<QDialog*>(modal)->reject();
  });
  // Cancelled, so Print must give false.
  EXPECT_FALSE(toolkit::QtDialogs().Print(nullptr, printer, defaultFileName));
  return offered;
}

TEST(QtDialogsTest, PrintOffersTheDefaultFileUntilThePrinterHasOneOfItsOwn) {
  const QString beside = QStringLiteral("/srv/study/report.pdf");
  QPrinter printer;
  // PDF where the machine has no printers, the print service otherwise.
  const QPrinter::OutputFormat format = printer.outputFormat();
  EXPECT_EQ(OfferedPrintFile(printer, beside), beside);
  // Only offered: the printer is untouched, so a cancel leaves it printing
  // where it did, and no file is chosen for it.
  EXPECT_EQ(printer.outputFileName(), QString());
  EXPECT_EQ(printer.outputFormat(), format);

  // A file chosen in an earlier dialog is offered again instead.
  printer.setOutputFileName(QStringLiteral("/srv/chosen/plot.pdf"));
  EXPECT_EQ(OfferedPrintFile(printer, beside), QStringLiteral("/srv/chosen/plot.pdf"));
}

TEST(QtDialogsTest, PrintWithoutADefaultLeavesQtsOwnOffer) {
  QPrinter printer;
  // With an empty default the test checks only that the dialog and its field were found, not what
  // Qt put there.
  const QString offered = OfferedPrintFile(printer, QString());
  EXPECT_NE(offered, QStringLiteral("(no print dialog)"));
  EXPECT_NE(offered, QStringLiteral("(no file name field)"));
}

// With Qt's Japanese catalogue loaded, as the programs and these tests load
// it, the parts Qt draws itself speak Japanese; what the kit names stays.
class QtDialogsInJapaneseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipped, not failed, on machines without Qt's Japanese catalogue.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ja.qm")))
      GTEST_SKIP() << "Qt's Japanese translations are not installed (qt6-translations-l10n; scripts/setup.sh)";
  }
  // True when any character is at or above U+3000, where CJK punctuation, kana and kanji begin;
  // ASCII-only text gives false.
  static bool IsJapanese(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3000; });
  }
  template <typename Widget>
  static QString TextOf(QWidget* dialog, const char* objectName) {
    // A missing widget gives a "(no …)" text, which is not Japanese, so the check fails with the
    // widget's name in its message instead of crashing.
    auto* widget = dialog->findChild<Widget*>(QString::fromLatin1(objectName));
    return widget != nullptr ? widget->text() : QStringLiteral("(no %1)").arg(QString::fromLatin1(objectName));
  }
};

TEST_F(QtDialogsInJapaneseTest, TheFileDialogsLabelsAreJapaneseAndItsTitleStays) {
  AnswerNextModal([](QWidget* modal) {
    // The title the kit passes stays as given; only Qt's labels are translated.
    EXPECT_EQ(modal->windowTitle(), QStringLiteral("入力データファイル"));
    for (const char* label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
      EXPECT_TRUE(IsJapanese(TextOf<QLabel>(modal, label))) << label << ": " << TextOf<QLabel>(modal, label).toStdString();
    static_cast<QDialog*>(modal)->reject();
  });
  // A rejected file dialog gives an empty optional, which converts to false.
  EXPECT_FALSE(toolkit::QtDialogs().OpenFile(nullptr, QStringLiteral("入力データファイル"), QString()));
}

TEST_F(QtDialogsInJapaneseTest, ThePrintDialogIsJapanese) {
  QPrinter printer;
  AnswerNextModal([](QWidget* modal) {
    EXPECT_TRUE(IsJapanese(modal->windowTitle())) << modal->windowTitle().toStdString();
    auto* printers = modal->findChild<QComboBox*>(QStringLiteral("printers"));
    ASSERT_NE(printers, nullptr);
    // The last entry of the printers list must be translated too.
    const QString toFile = printers->itemText(printers->count() - 1);
    EXPECT_TRUE(IsJapanese(toFile)) << toFile.toStdString();
    EXPECT_TRUE(IsJapanese(TextOf<QAbstractButton>(modal, "properties")));
    static_cast<QDialog*>(modal)->reject();
  });
  // The dialog is rejected, so Print returns false whatever default is passed.
  EXPECT_FALSE(toolkit::QtDialogs().Print(nullptr, printer, QStringLiteral("/srv/study/report.pdf")));
}

TEST_F(QtDialogsInJapaneseTest, TheButtonsTheKitNamesKeepTheirTexts) {
  AnswerNextModal([](QWidget* modal) {
    auto* dialog = qobject_cast<QInputDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    QStringList buttons;
    // Every button of the dialog counts, so an extra button Qt added would show in the list.
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) buttons << button->text();
    // Sorted by code unit, so the order of the buttons does not matter: ASCII "OK" comes before
    // "キャンセル", and "いいえ" before "はい".
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({QStringLiteral("OK"), QStringLiteral("キャンセル")}));
    dialog->reject();
  });
  toolkit::QtDialogs().InputBox(nullptr, QStringLiteral("あなたの名前を設定して下さい"), QStringLiteral("名前 ="),
                                QStringLiteral("?"));

  AnswerNextModal([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    QStringList buttons;
    for (QAbstractButton* button : box->buttons()) buttons << button->text();
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({QStringLiteral("いいえ(&N)"), QStringLiteral("はい(&Y)")}));
    box->reject();
  });
  // The answer is not checked here, only the button texts.
  toolkit::QtDialogs().Confirm(nullptr, QStringLiteral("wendro"), QStringLiteral("s1.txt は既に存在します."));
}

}  // namespace

}  // namespace kit::toolkit
