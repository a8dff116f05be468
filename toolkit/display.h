#pragma once

#include <string>

namespace kit::toolkit {

// What the environment says about a display, judged without the window
// system, for the programs that open a window.

// Whether it names one: QT_QPA_PLATFORM, WAYLAND_DISPLAY or DISPLAY set and
// not empty. When none is, Qt's platform plugin cannot start.
bool DisplayNamedInEnvironment();

// The display settings, for a message: "DISPLAY=:0", several joined by ", ",
// or "DISPLAY and WAYLAND_DISPLAY are not set".
std::string DisplaySettings();

}  // namespace kit::toolkit
