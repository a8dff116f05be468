#include "toolkit/qt/application.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "toolkit/display.h"
#include "toolkit/errors.h"
#include "toolkit/qt/dialogs.h"
#include "toolkit/qt/fonts.h"
#include "toolkit/qt/form.h"

namespace kit::toolkit {

namespace {

QString& ProgramNameOverride() {
  static QString name;
  return name;
}

void ShowError(const QString& text, const QString& detail = QString()) {
  CurrentDialogs().ErrorBox(QApplication::activeWindow(), ProgramName(), text, detail);
}

}  // namespace

QString ProgramNameFromPath(const QString& path) {
  QString fileName = QFileInfo(path).fileName();
  return fileName.left(fileName.indexOf(u'.'));
}

QString ProgramName() {
  if (!ProgramNameOverride().isEmpty()) return ProgramNameOverride();
  return ProgramNameFromPath(QCoreApplication::arguments().value(0));
}

void SetProgramName(const QString& name) { ProgramNameOverride() = name; }

bool RunHandler(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const KitError& error) {
    ShowError(QString::fromStdString(error.Text()), QString::fromStdString(error.Detail()));
  } catch (const std::exception& error) {
    ShowError(QString::fromLocal8Bit(error.what()));
  }
  return false;
}

void OnClick(QAbstractButton* button, std::function<void()> handler) {
  QObject::connect(button, &QAbstractButton::clicked, button,
                   [handler = std::move(handler)] { RunHandler(handler); });
}

bool LoadQtTranslations(const QString& folder) {
  // One catalogue holds every dialog of Qt Widgets and Print Support; Debian
  // ships it in qt6-translations-l10n. The translator lives as long as the
  // application, which owns it.
  const QString catalogue = QStringLiteral("qtbase_ja");
  auto* translator = new QTranslator(qApp);
  if (translator->load(catalogue, folder) && QCoreApplication::installTranslator(translator)) return true;
  delete translator;
  qWarning("%s: Qt's Japanese translations (%s) are not in %s; Qt's dialogs stay in English",
           qUtf8Printable(ProgramName()), qUtf8Printable(catalogue + QStringLiteral(".qm")),
           qUtf8Printable(QDir::toNativeSeparators(folder)));
  return false;
}

class Application::StartMessages {
 public:
  explicit StartMessages(NoDisplayReport noDisplay) {
    noDisplay_ = std::move(noDisplay);
    held_ = &messages_;
    previous_ = qInstallMessageHandler(Hold);
  }
  StartMessages(const StartMessages&) = delete;
  StartMessages& operator=(const StartMessages&) = delete;

  // Gives Qt's messages back to the handler before and writes those held.
  void Release() {
    qInstallMessageHandler(previous_);
    held_ = nullptr;
    noDisplay_ = nullptr;
    for (const std::string& message : messages_) std::fprintf(stderr, "%s\n", message.c_str());
    messages_.clear();
  }

 private:
  // A message handler is a plain function: what it needs is static. There is
  // one application in a process.
  static inline std::vector<std::string>* held_ = nullptr;
  static inline NoDisplayReport noDisplay_;

  static void Hold(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
      noDisplay_("the window system could not start (" + DisplaySettings() + ")");
      std::fflush(stderr);
      _exit(2);
    }
    held_->push_back(qFormatLogMessage(type, context, message).toStdString());
  }

  QtMessageHandler previous_ = nullptr;
  std::vector<std::string> messages_;
};

Application::Application(int argc, char** argv, NoDisplayReport noDisplay)
    : startMessages_(noDisplay ? std::make_unique<StartMessages>(std::move(noDisplay)) : nullptr),
      argc_(argc),
      qt_(argc_, argv) {
  RegisterFontSubstitutes();
  LoadQtTranslations();
  if (startMessages_) {
    startMessages_->Release();
    startMessages_.reset();
  }
}

Application::~Application() = default;

int RunMessageLoop(Form& mainForm) {
  // The main window may be hidden while another window is shown; only its own
  // closing ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  QObject::connect(&mainForm, &Form::Closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  mainForm.show();
  // Without a window manager nothing else activates the window, and the main
  // window does its first work on activation.
  mainForm.activateWindow();
  return QApplication::exec();
}

}  // namespace kit::toolkit
