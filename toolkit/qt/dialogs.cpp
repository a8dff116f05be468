#include "toolkit/qt/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QTextDocument>
#include <QPrinter>
#include <QPushButton>

#include <utility>

namespace kit::toolkit {

namespace {

constexpr int InputBoxMaxLength = 255;

Dialogs*& Installed() {
  static Dialogs* dialogs = nullptr;
  return dialogs;
}

}  // namespace

std::optional<QString> QtDialogs::OpenFile(QWidget* parent, const QString& title,
                                           const QString& fileName) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The same dialog names the report and the response file, which need not
  // exist yet. The platform's own choosers, in open mode, take only existing
  // files, so Qt's dialog is used everywhere.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (!fileName.isEmpty()) dialog.selectFile(fileName);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
}

bool QtDialogs::Print(QWidget* parent, QPrinter& printer, const QString& defaultFileName) {
  QPrintDialog dialog(&printer, parent);
  // Qt offers a file in the home folder while the printer has none.
  // Setting the name on the printer would also make printing to a file the
  // chosen printer, so the default goes into the dialog's file name field
  // alone, which Qt's dialog makes at construction.
  if (printer.outputFileName().isEmpty() && !defaultFileName.isEmpty()) {
    if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
      field->setText(QDir::toNativeSeparators(defaultFileName));
  }
  return dialog.exec() == QDialog::Accepted;
}

QString QtDialogs::InputBox(QWidget* parent, const QString& caption, const QString& prompt,
                            const QString& defaultText) {
  QInputDialog dialog(parent);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(caption);
  dialog.setLabelText(prompt);
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("キャンセル"));
  // The line edit exists once the text mode is set.
  if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setMaxLength(InputBoxMaxLength);
  dialog.setTextValue(defaultText.left(InputBoxMaxLength));
  if (dialog.exec() != QDialog::Accepted) return defaultText;
  return dialog.textValue();
}

bool QtDialogs::Confirm(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
  QPushButton* yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

namespace {

void ShowMessageBox(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
                    const QString& detail) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
  // The detail names files, which may hold "<" or "&": it goes in as rich
  // text made from the plain text, which the label cannot mistake for markup.
  if (!detail.isEmpty()) box.setInformativeText(Qt::convertFromPlainText(detail, Qt::WhiteSpaceNormal));
  box.exec();
}

}  // namespace

void QtDialogs::ErrorBox(QWidget* parent, const QString& title, const QString& text, const QString& detail) {
  ShowMessageBox(QMessageBox::Critical, parent, title, text, detail);
}

void QtDialogs::WarningBox(QWidget* parent, const QString& title, const QString& text, const QString& detail) {
  ShowMessageBox(QMessageBox::Warning, parent, title, text, detail);
}

Dialogs& CurrentDialogs() {
  static QtDialogs qtDialogs;
  return Installed() != nullptr ? *Installed() : qtDialogs;
}

Dialogs* UseDialogs(Dialogs* dialogs) { return std::exchange(Installed(), dialogs); }

namespace {

// Deleted while the application object still exists: a printer outliving it
// would end its print engine with no print support left to end it with.
QPrinter* processPrinter = nullptr;

void DeletePrinter() {
  delete processPrinter;
  processPrinter = nullptr;
}

}  // namespace

QPrinter& Printer() {
  if (processPrinter == nullptr) {
    processPrinter = new QPrinter(QPrinter::HighResolution);
    qAddPostRoutine(DeletePrinter);
  }
  return *processPrinter;
}

bool OpenDialog::Execute(QWidget* parent) {
  std::optional<QString> chosen = CurrentDialogs().OpenFile(parent, Title, FileName);
  if (chosen) FileName = *chosen;
  return chosen.has_value();
}

}  // namespace kit::toolkit
