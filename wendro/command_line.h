#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The command line of `wendro`, decided before any window system is touched:
// no arguments open the experiment window; --help and --version print and end;
// anything else is a usage error. Window-system options are not taken either:
// the platform comes from QT_QPA_PLATFORM.

enum class Job {
  Window,
  Help,
  Version,
};

struct UsageProblem {
  std::string message;  // one line, no program name, no usage
};

using ParsedCommandLine = std::variant<Job, UsageProblem>;

// `arguments` excludes the program itself.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text of --help; the first line is the synopsis.
std::string_view UsageText();
// "wendro VERSION" and a line end.
std::string VersionText();

// Prints "wendro: MESSAGE" and the usage to standard error; returns 2.
int ReportUsageProblem(const UsageProblem& problem);
