#include "toolkit/qt/dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

#include <functional>

namespace kit::toolkit {

namespace {

// Runs `answer` on the modal dialog that the next call opens.
void AnswerNextModal(std::function<void(QWidget*)> answer) {
  QTimer::singleShot(0, [answer = std::move(answer)] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr) << "no modal dialog is open";
    answer(modal);
  });
}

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
    shown.setHtml(box->informativeText());
    EXPECT_EQ(shown.toPlainText(), detail);
    EXPECT_TRUE(box->detailedText().isEmpty()) << "the detail is shown at once, not behind a button";
    seen = true;
    box->button(QMessageBox::Ok)->click();
  });
  dialogs.ErrorBox(nullptr, QStringLiteral("orvik"), QStringLiteral("入力値が数値ではありません."), detail);
  EXPECT_TRUE(seen);
}

TEST(QtDialogsTest, ConfirmIsTrueOnlyForYesAndNoIsTheDefault) {
  struct Case {
    const char* name;
    std::function<void(QMessageBox*)> act;
    bool expected;
  };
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
    EXPECT_EQ(dialogs.Confirm(nullptr, QStringLiteral("wendro"), QStringLiteral("s1.txt は既に存在します.")),
              c.expected);
    EXPECT_TRUE(seen);
  }
}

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
  EXPECT_EQ(*chosen, newName);
}

TEST(QtDialogsTest, OpenDialogKeepsItsNameAfterACancel) {
  toolkit::OpenDialog dialog;
  dialog.Title = QStringLiteral("入力データファイル");
  dialog.FileName = QStringLiteral("/tmp/earlier.txt");
  AnswerNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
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

  AnswerNextModal([](QWidget* modal) {
    modal->findChild<QLineEdit*>()->setText(QStringLiteral("typed, then cancelled"));
    static_cast<QDialog*>(modal)->reject();
  });
  EXPECT_EQ(dialogs.InputBox(nullptr, caption, QStringLiteral("名前 ="), QStringLiteral("?")),
            QStringLiteral("?"));
}

}  // namespace

}  // namespace kit::toolkit
