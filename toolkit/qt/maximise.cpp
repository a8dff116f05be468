#include "toolkit/qt/maximise.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QThread>
#include <QWidget>

namespace kit::toolkit {

namespace {

// A window manager may resize in steps (frame first, then the size); the size
// counts as final once it has stayed for this long.
constexpr int SettledAfter = 50;
// The longest wait for any one answer of the window system.
constexpr int AnswerLimit = 2000;

// Takes the events that have arrived, leaving user input queued.
void TakeEvents() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

template <typename Done>
bool TakeEventsUntil(Done done, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    TakeEvents();
    if (done()) return true;
    if (clock.elapsed() >= milliseconds) return false;
    QThread::msleep(5);
  }
}

}  // namespace

void Maximise(QWidget& window) {
  if (window.isVisible() && window.isMaximized()) return;
  const QSize before = window.size();
  window.setWindowState((window.windowState() & ~(Qt::WindowMinimized | Qt::WindowFullScreen)) |
                        Qt::WindowMaximized);
  window.show();

  if (TakeEventsUntil([&] { return window.size() != before; }, MaximiseAnswerWait)) {
    QSize last = window.size();
    QElapsedTimer quiet, total;
    quiet.start();
    total.start();
    while (quiet.elapsed() < SettledAfter && total.elapsed() < AnswerLimit) {
      QThread::msleep(5);
      TakeEvents();
      if (window.size() != last) {
        last = window.size();
        quiet.restart();
      }
    }
    return;
  }

  // Nobody maximises windows here; without a manager there is no frame either,
  // so the client area takes the whole available area.
  const QRect available = window.screen()->availableGeometry();
  window.setGeometry(available);
  // Qt takes a new geometry as the end of the maximised state; it is one here.
  window.setWindowState(window.windowState() | Qt::WindowMaximized);
  TakeEventsUntil([&] { return window.size() == available.size(); }, AnswerLimit);
}

}  // namespace kit::toolkit
