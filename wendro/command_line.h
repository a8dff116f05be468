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
// no arguments open the designed experiment; --stimuli, --seed and --log open
// it for a study of its own; --study and the session options (--instructions,
// --practice, --progress, --interval-ms, --fixation, --thanks, --fullscreen)
// make it a whole session; --help and --version print and end; anything else
// is a usage error. Window-system options are not taken either: the
// platform comes from QT_QPA_PLATFORM.

enum class WendroJob {
  Window,
  Help,
  Version,
};

// What the window is opened for; all empty for the designed experiment.
struct StudyOptions {
  std::string stimuliFile;            // --stimuli FILE: the study's own stimuli
  std::optional<std::uint64_t> seed;  // --seed S: a shuffled balanced order
  std::string logFile;                // --log FILE: the response-time log
  std::string studyFile;              // --study FILE: the session's settings
  // The session options as given, over those of the study file; their
  // `stimuli` is left out here, it is stimuliFile.
  experiment::SessionKeys session;

  // Whether the window runs a whole session rather than the designed trials
  // alone: a study file or any session option.
  bool IsSession() const { return !studyFile.empty() || session.Any(); }
};

struct WendroCommandLine {
  WendroJob job = WendroJob::Window;
  StudyOptions study;  // for WendroJob::Window only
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
