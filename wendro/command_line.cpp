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
    "Usage: wendro [--study FILE] [--stimuli FILE] [--seed S] [--log FILE.csv]\n"
    "              [--instructions FILE] [--practice N] [--progress yes|no]\n"
    "              [--interval-ms MS] [--fixation yes|no] [--thanks TEXT]\n"
    "              [--fullscreen yes|no]\n"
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
    "                  subject,trial,left,right,left_label,right_label,choice,\n"
    "                  rt_ms,seed); a FILE that already holds something is refused\n"
    "\n"
    "A whole session: instructions, practice, progress, a pause between pairs and\n"
    "an end screen that stays until the experimenter presses Esc or 終了. During\n"
    "a session closing the window asks first.\n"
    "\n"
    "  --study FILE    the session's settings (UTF-8, one KEY = VALUE a line, #\n"
    "                  comments): the keys stimuli, instructions, practice,\n"
    "                  progress, interval_ms, fixation, thanks and fullscreen,\n"
    "                  each also the option below, which overrides the file;\n"
    "                  file names in it are relative to the study file\n"
    "  --instructions FILE  a UTF-8 text shown before the first trial, with 開始\n"
    "  --practice N    0 to 10 practice trials first, marked 練習, written nowhere\n"
    "  --progress yes|no  show \"3 / 28\" at the top right during the trials\n"
    "  --interval-ms MS  0 to 10000 ms of blank screen between Next and the pair\n"
    "  --fixation yes|no  a \"+\" during that interval\n"
    "  --thanks TEXT   the end screen's text (default ありがとうございました)\n"
    "  --fullscreen yes|no  cover the whole screen; yes by default with --study\n"
    "  -h, --help      show this text\n"
    "  --version       show the version\n"
    "\n"
    "The window system is chosen by QT_QPA_PLATFORM (xcb, wayland, offscreen).\n"
    "\n"
    "Exit status: 0 when the window has closed, 1 when the study file, the\n"
    "stimulus file, the instructions or the log cannot be used, 2 for a usage\n"
    "error.\n";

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
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string option = argument, value;
    bool hasValue = false;
    if (const auto equals = argument.find('='); argument.starts_with("--") && equals != std::string::npos) {
      option = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      hasValue = true;
    }
    // The study file's key for a session option: --interval-ms is interval_ms,
    // which is taken as it stands too.
    std::string key = option.starts_with("--") ? option.substr(2) : std::string();
    std::replace(key.begin(), key.end(), '-', '_');
    if (option == "--interval_ms") option = "--interval-ms";
    const bool sessionOption = key != "stimuli" && std::ranges::find(experiment::SessionKeyNames(), key) !=
                                                       experiment::SessionKeyNames().end();
    if (!sessionOption && option != "--stimuli" && option != "--seed" && option != "--log" && option != "--study") {
      if (OptionNamed(argument)) return UsageProblem{argument + " takes no other arguments"};
      if (argument.size() > 1 && argument.starts_with('-')) return UsageProblem{"unknown option '" + argument + "'"};
      return UsageProblem{"no arguments are taken: '" + argument + "'"};
    }
    if (std::ranges::find(seen, option) != seen.end()) return UsageProblem{option + " is given twice"};
    seen.push_back(option);
    if (!hasValue) {
      if (i + 1 == arguments.size()) return UsageProblem{option + " needs a value"};
      value = arguments[++i];
    }
    if (value.empty()) return UsageProblem{option + " needs a value"};
    if (sessionOption) {
      if (std::string why = experiment::SetSessionKey(line.study.session, key, value); !why.empty()) {
        // The reason names the key; on the command line it is the option.
        if (why.starts_with(key)) why = option + why.substr(key.size());
        return UsageProblem{why};
      }
    } else if (option == "--stimuli") {
      line.study.stimuliFile = value;
    } else if (option == "--log") {
      line.study.logFile = value;
    } else if (option == "--study") {
      line.study.studyFile = value;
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
