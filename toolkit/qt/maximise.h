#pragma once

class QWidget;

namespace kit::toolkit {

// Maximises the top-level `window` (showing it if it is hidden) and returns
// once its client area has the maximised size, so that width() and height()
// read right after the call are the ones to lay out by.
//
// The window system is asked first, and its answer (one or more resizes) is
// awaited. Where nothing answers within MaximiseAnswerWait milliseconds (a bare
// X server without a window manager, a kiosk session), the window is given the
// available geometry of its screen itself. A window that is already maximised
// is left as it is. Events are taken meanwhile, but no user input: a click
// waits until the calling handler has ended.
//
// Restoring is the caller's part: where no window manager acts, the normal
// state moves nothing, so a window that wants its earlier place back sets its
// geometry itself.
void Maximise(QWidget& window);

// The same for the full-screen state: the client area covers the whole
// screen, with no frame, title bar or panel, as experiment software shows its
// trials. Where nothing answers, the window takes the screen's geometry.
void FullScreen(QWidget& window);

// How long a window system may take to answer before the window sizes itself.
constexpr int MaximiseAnswerWait = 300;

}  // namespace kit::toolkit
