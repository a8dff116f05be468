#pragma once

#include <QString>

#include <optional>

class QPrinter;
class QWidget;

namespace kit::toolkit {

// The modal dialogs of the programs. Windows reach them through CurrentDialogs(),
// so a test can put its own answers in place of a person.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // The open-file dialog with `title`, starting at `fileName` when it is not
  // empty. A name that does not exist yet may be typed. Returns the chosen
  // name, or nothing when cancelled.
  virtual std::optional<QString> OpenFile(QWidget* parent, const QString& title,
                                          const QString& fileName) = 0;

  // The print dialog, which sets up `printer`. While the printer has no output
  // file of its own (none was chosen in an earlier dialog), the dialog offers
  // `defaultFileName`, when not empty, for printing to a file; the printer
  // itself stays as it was until the user confirms. True when confirmed.
  virtual bool Print(QWidget* parent, QPrinter& printer, const QString& defaultFileName) = 0;

  // The name prompt: `caption` as title, `prompt` beside an edit that holds
  // `defaultText` (at most 255 characters), buttons "OK" and "キャンセル".
  // Returns the edited text after OK and `defaultText` after a cancel.
  virtual QString InputBox(QWidget* parent, const QString& caption, const QString& prompt,
                           const QString& defaultText) = 0;

  // A question before something is lost: warning icon, `text`, `title`, and
  // the buttons "はい" and "いいえ", of which "いいえ" is the default and the
  // answer of Escape or closing the box. True for "はい".
  virtual bool Confirm(QWidget* parent, const QString& title, const QString& text) = 0;

  // The error box: error icon, `text`, an OK button and `title`; `detail`,
  // when not empty, stands beneath the text in smaller type, shown at once.
  virtual void ErrorBox(QWidget* parent, const QString& title, const QString& text,
                        const QString& detail = QString()) = 0;

  // The warning box: warning icon, `text`, an OK button and `title`; `detail`,
  // when not empty, beneath the text as the error box shows it, one line of
  // it a line.
  virtual void WarningBox(QWidget* parent, const QString& title, const QString& text,
                          const QString& detail = QString()) = 0;
};

// The dialogs of Qt itself.
class QtDialogs : public Dialogs {
 public:
  std::optional<QString> OpenFile(QWidget* parent, const QString& title,
                                  const QString& fileName) override;
  bool Print(QWidget* parent, QPrinter& printer, const QString& defaultFileName) override;
  QString InputBox(QWidget* parent, const QString& caption, const QString& prompt,
                   const QString& defaultText) override;
  bool Confirm(QWidget* parent, const QString& title, const QString& text) override;
  void ErrorBox(QWidget* parent, const QString& title, const QString& text,
                const QString& detail = QString()) override;
  void WarningBox(QWidget* parent, const QString& title, const QString& text,
                  const QString& detail = QString()) override;
};

// The dialogs in use: Qt's own unless UseDialogs gave others. UseDialogs(nullptr)
// returns to Qt's; the caller keeps `dialogs` alive while it is in use. Returns
// what UseDialogs gave before, so a caller can put it back.
Dialogs& CurrentDialogs();
Dialogs* UseDialogs(Dialogs* dialogs);

// The process-wide printer, as the print dialog last set it up; made at the
// printer's high resolution on first use, which asks the print service for
// its printers.
QPrinter& Printer();

// An open-file dialog object as a window keeps one: its title and file name
// stay between showings.
class OpenDialog {
 public:
  QString Title;
  QString FileName;

  // Shows the dialog modally. After a confirmed choice FileName holds the
  // chosen name and the result is true; a cancel leaves FileName as it was.
  bool Execute(QWidget* parent);
};

}  // namespace kit::toolkit
