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

// Asks the window system for `state` and awaits its answer; where nothing
// answers, the window takes `fallback` itself.
void EnterState(QWidget& window, Qt::WindowState state, const QRect& fallback) {
  const QSize before = window.size();
  const Qt::WindowStates others = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
  window.setWindowState((window.windowState() & ~others) | state);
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

  window.setGeometry(fallback);
  // Qt takes a new geometry as the end of the state; it is the state here.
  window.setWindowState(window.windowState() | state);
  TakeEventsUntil([&] { return window.size() == fallback.size(); }, AnswerLimit);
}

}  // namespace

void Maximise(QWidget& window) {
  if (window.isVisible() && window.isMaximized()) return;
  // Nobody maximises windows here; without a manager there is no frame either,
  // so the client area takes the whole available area.
  EnterState(window, Qt::WindowMaximized, window.screen()->availableGeometry());
}

void FullScreen(QWidget& window) {
  if (window.isVisible() && window.isFullScreen()) return;
  EnterState(window, Qt::WindowFullScreen, window.screen()->geometry());
}

}  // namespace kit::toolkit
