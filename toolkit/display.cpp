/*
 * Checks three environment variables in a fixed order to tell whether a display is named, and
 * joins the ones that are set into text for a message.
 */
#include "toolkit/display.h"

#include <cstdlib>

namespace kit::toolkit {

namespace {

constexpr const char* DisplayVariables[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"};

// An empty value counts as unset, both in the test and in the list.
bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool DisplayNamedInEnvironment() {
  for (const char* variable : DisplayVariables)
    if (IsSet(variable)) return true;
  return false;
}

std::string DisplaySettings() {
  std::string settings;
  for (const char* variable : DisplayVariables) {
    if (!IsSet(variable)) continue;
    if (!settings.empty()) settings += ", ";
    settings += std::string(variable) + "=" + std::getenv(variable);
  }
  return settings.empty() ? "DISPLAY and WAYLAND_DISPLAY are not set" : settings;
}

}  // namespace kit::toolkit
