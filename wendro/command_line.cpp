#include "wendro/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "toolkit/usage.h"

namespace kit::wendro {

namespace {

// An option, its short spelling if it has one, and the job it asks for. Each
// stands alone on the command line.
struct OptionSpec {
  std::string_view option;
  std::string_view alias;
  WendroJob job;
};

constexpr std::array<OptionSpec, 2> Options{{
    {"--help", "-h", WendroJob::Help},
    {"--version", "", WendroJob::Version},
}};

constexpr std::string_view Usage =
    "Usage: wendro [--stimuli FILE] [--seed S] [--log FILE.csv]\n"
    "       wendro --help | --version\n"
    "\n"
    "Takes one subject through a paired-comparison experiment: without options\n"
    "the eight fruits in the designed order. GO asks for the response file and\n"
    "the subject's name; the window then shows the pairs one at a time, and after\n"
    "the last answer the response file (Shift-JIS, CR LF) is complete and the\n"
    "program ends. The arrow keys answer left and right, space or Enter is Next.\n"
    "\n"
    "  --stimuli FILE  the study's own 2 to 20 stimuli: a UTF-8 file, one a line,\n"
    "                  LABEL or LABEL<TAB>IMAGE (PNG, JPEG or SVG, relative to\n"
    "                  the file); blank lines and lines starting with # skipped\n"
    "  --seed S        shuffle the balanced order (pairs and sides) from S, a\n"
    "                  whole number; the same S gives the same order\n"
    "  --log FILE      write each trial's response time to FILE (UTF-8 CSV:\n"
    "                  trial,left,right,left_label,right_label,choice,rt_ms,seed);\n"
    "                  a FILE that already holds something is refused\n"
    "  -h, --help      show this text\n"
    "  --version       show the version\n"
    "\n"
    "The window system is chosen by QT_QPA_PLATFORM (xcb, wayland, offscreen).\n"
    "\n"
    "Exit status: 0 when the window has closed, 1 when the stimulus file or the\n"
    "log cannot be used, 2 for a usage error.\n";

const OptionSpec* OptionNamed(std::string_view argument) {
  auto found = std::find_if(Options.begin(), Options.end(), [&](const OptionSpec& entry) {
    return entry.option == argument || (!entry.alias.empty() && entry.alias == argument);
  });
  return found == Options.end() ? nullptr : &*found;
}

}  // namespace

ParsedWendroCommandLine ParseWendroCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return WendroCommandLine{};
  const std::string& first = arguments.front();
  if (const OptionSpec* entry = OptionNamed(first)) {
    if (arguments.size() > 1) return UsageProblem{std::string(entry->option) + " takes no other arguments"};
    return WendroCommandLine{entry->job, {}};
  }

  WendroCommandLine line;
  bool seenStimuli = false, seenSeed = false, seenLog = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string option = argument, value;
    bool hasValue = false;
    if (const auto equals = argument.find('='); argument.starts_with("--") && equals != std::string::npos) {
      option = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      hasValue = true;
    }
    bool* seen = option == "--stimuli" ? &seenStimuli : option == "--seed" ? &seenSeed : option == "--log" ? &seenLog : nullptr;
    if (seen == nullptr) {
      if (OptionNamed(argument)) return UsageProblem{argument + " takes no other arguments"};
      if (argument.size() > 1 && argument.starts_with('-')) return UsageProblem{"unknown option '" + argument + "'"};
      return UsageProblem{"no arguments are taken: '" + argument + "'"};
    }
    if (*seen) return UsageProblem{option + " is given twice"};
    *seen = true;
    if (!hasValue) {
      if (i + 1 == arguments.size()) return UsageProblem{option + " needs a value"};
      value = arguments[++i];
    }
    if (value.empty()) return UsageProblem{option + " needs a value"};
    if (option == "--stimuli") {
      line.study.stimuliFile = value;
    } else if (option == "--log") {
      line.study.logFile = value;
    } else {
      std::uint64_t seed = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seed);
      if (error != std::errc() || end != value.data() + value.size())
        return UsageProblem{"--seed takes a whole number from 0 to 18446744073709551615: '" + value + "'"};
      line.study.seed = seed;
    }
  }
  return line;
}

std::string_view UsageText() { return Usage; }

std::string VersionText() { return std::string("wendro ") + KIT_VERSION + "\n"; }

int ReportUsageProblem(const UsageProblem& problem) {
  return toolkit::ReportUsageProblem("wendro", problem.message, Usage);
}

}  // namespace kit::wendro
