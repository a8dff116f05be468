#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "experiment/session.h"

namespace kit::wendro {

// The command line of `wendro`, decided before any window system is touched:
// no arguments open the experiment of the eight fruits in their fixed order;
// --stimuli, --seed and --log open it for a study of its own; --study and the
// session options (--instructions, --practice, --progress, --interval-ms,
// --fixation, --thanks, --fullscreen) make it a whole session; --help and
// --version print and end; anything else is a usage error. Window-system
// options are not taken either: the platform comes from QT_QPA_PLATFORM.

enum class WendroJob {
  Window,
  Help,
  Version,
};

struct WendroCommandLine {
  WendroJob job = WendroJob::Window;
  experiment::StudyOptions study;  // for WendroJob::Window only
};

struct UsageProblem {
  std::string message;  // one line, no program name, no usage
};

using ParsedWendroCommandLine = std::variant<WendroCommandLine, UsageProblem>;

// `arguments` excludes the program itself.
ParsedWendroCommandLine ParseWendroCommandLine(const std::vector<std::string>& arguments);

// The text of --help; the first line is the synopsis.
std::string_view UsageText();
// "wendro VERSION" and a line end.
std::string VersionText();

// Prints "wendro: MESSAGE" and the usage to standard error; returns 2.
int ReportUsageProblem(const UsageProblem& problem);

}  // namespace kit::wendro
