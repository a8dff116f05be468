#pragma once

#include <QApplication>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class QAbstractButton;

namespace kit::toolkit {

// The program's name as its error boxes show it: the file name of `path` up to
// its first dot ("/usr/bin/orvik" and "orvik.bin" both give "orvik").
QString ProgramNameFromPath(const QString& path);

// The name of this program: the one set by SetProgramName, else the rule above
// applied to the first argument the program was started with.
QString ProgramName();
void SetProgramName(const QString& name);

// Runs one event handler of a window. An exception that leaves it is shown in a
// modal error box (error icon, OK button, the program's name as title; a
// KitError's Detail() beneath its text), and the program goes on with its
// windows as the handler left them. Every handler runs through here: an
// exception must not reach Qt's event dispatch. True when the handler ran to
// its end.
bool RunHandler(const std::function<void()>& handler);

// Calls `handler` through RunHandler on every click of `button`.
void OnClick(QAbstractButton* button, std::function<void()> handler);

class Form;

// Qt's own texts in Japanese, as the windows speak: installs the catalogue
// `qtbase_ja.qm` from `folder` (Qt's translations folder unless told) into the
// application, so that Qt's file, print and input dialogs and its message
// boxes label their own parts in Japanese. The texts the programs give Qt
// (titles, captions, the buttons they name) are not translated. Without the
// catalogue Qt's parts stay English and one warning names the missing file;
// nothing else changes. True when the catalogue was installed. Needs the
// application object; call it before any window is made.
bool LoadQtTranslations(const QString& folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));

// Shows and activates `mainForm` and takes events until it closes; hiding it
// or closing any other window does not end the loop. Returns the exit status.
int RunMessageLoop(Form& mainForm);

// The window system for one program: Qt's own options (-platform and the like)
// are taken out of argv, the stand-ins for the font names the windows give are
// registered (RegisterFontSubstitutes), and Qt's Japanese translations are
// loaded (LoadQtTranslations).
class Application {
 public:
  // Why no display can be opened, for the user ("the window system could not
  // start (DISPLAY=:9)"); the program says it in its own words.
  using NoDisplayReport = std::function<void(const std::string& reason)>;

  // Without `noDisplay`, Qt's messages go where Qt sends them. With it, the
  // program is about to open windows: Qt's messages while the window system
  // starts are held and written to standard error, a line each, once it has
  // started, so that they follow what the program said before. A display that
  // is named but cannot be opened ends in Qt's fatal message, which would
  // abort: `noDisplay` is called instead, and the process ends with exit
  // status 2.
  Application(int argc, char** argv, NoDisplayReport noDisplay = {});
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The arguments left after Qt took its own; the first is the program.
  QStringList Arguments() const { return QCoreApplication::arguments(); }

  int Run(Form& mainForm) { return RunMessageLoop(mainForm); }
  // Runs `mainForm` with `instance`, the program's pointer to its main
  // window, pointing at it while the message loop runs.
  template <typename MainForm>
  int Run(MainForm& mainForm, MainForm*& instance) {
    instance = &mainForm;
    const int status = Run(mainForm);
    instance = nullptr;
    return status;
  }

 private:
  // Holds Qt's messages from before `qt_` is made until the end of the
  // constructor; made first, so it is in place before `qt_`.
  class StartMessages;
  std::unique_ptr<StartMessages> startMessages_;
  int argc_;  // QApplication keeps a reference to it for its whole life
  QApplication qt_;
};

}  // namespace kit::toolkit
