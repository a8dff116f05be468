/*
 * Turns wendro's arguments into a job or into study options, or into the usage problem that
 * refuses them. Two tables drive it: job options, which must stand alone, and value options, which
 * either store into the study's own fields through their function or go to
 * experiment::SetSessionKey under the study-file key. Parsing stops at the first problem, so at
 * most one is reported, and ReportUsageProblem shows it with the usage text's synopsis.
 */
#include "wendro/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

#include "toolkit/usage.h"

namespace kit::wendro {

namespace {

// An option that stands alone on the command line, its short spelling if it
// has one, and the job it asks for.
struct JobOption {
  std::string_view option;
  std::string_view alias;
  WendroJob job;
};

constexpr std::array<JobOption, 2> JobOptions{{
    {"--help", "-h", WendroJob::Help},
    {"--version", "", WendroJob::Version},
}};

// What an option's value sets: the study's own files and seed, or a setting
// of the session, which is also a key of the study file.
struct ValueOption {
  std::string_view option;
  // The study file's key for a session option, else empty.
  std::string_view key;
  // For any other option: stores `value`, or returns what is wrong with it.
  std::string (*apply)(experiment::StudyOptions& study, const std::string& value) = nullptr;
};

// Four entries store through their function; the other seven carry only a key and are set by Apply
// through SetSessionKey.
constexpr std::array<ValueOption, 11> ValueOptions{{
    {"--stimuli", "",
     [](experiment::StudyOptions& study, const std::string& file) {
       study.stimuliFile = file;
       return std::string();
     }},
    {"--seed", "",
     [](experiment::StudyOptions& study, const std::string& value) {
       std::uint64_t seed = 0;
       const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seed);
       // from_chars refuses a sign, a leading space and anything past the uint64_t maximum, and a
       // trailing rest such as "12x" is caught by the end check.
       if (error != std::errc() || end != value.data() + value.size())
         return "--seed takes a whole number from 0 to 18446744073709551615: '" + value + "'";
       study.seed = seed;
       return std::string();
     }},
    {"--log", "",
     [](experiment::StudyOptions& study, const std::string& file) {
       study.logFile = file;
       return std::string();
     }},
    {"--study", "",
     [](experiment::StudyOptions& study, const std::string& file) {
       study.studyFile = file;
       return std::string();
     }},
    {"--instructions", "instructions"},
    {"--practice", "practice"},
    {"--progress", "progress"},
    {"--interval-ms", "interval_ms"},
    {"--fixation", "fixation"},
    {"--thanks", "thanks"},
    {"--fullscreen", "fullscreen"},
}};

// An option spelled as the study file spells its key, which is taken too.
constexpr std::array<std::pair<std::string_view, std::string_view>, 1> KeySpellings{{
    {"--interval_ms", "--interval-ms"},
}};

// ReportUsageProblem passes only the synopsis, the five lines before the first blank line, along
// with a problem; UsageText() returns all of it.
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

const JobOption* JobOptionNamed(std::string_view argument) {
  auto found = std::ranges::find_if(JobOptions, [&](const JobOption& entry) {
    // The empty-alias test keeps an empty argument from matching --version, whose alias is empty.
    return entry.option == argument || (!entry.alias.empty() && entry.alias == argument);
  });
  return found == JobOptions.end() ? nullptr : &*found;
}

const ValueOption* ValueOptionNamed(std::string_view option) {
  // Rewrites the study file's spelling to the canonical one, so both find one entry and the
  // messages name --interval-ms.
  for (const auto& [spelling, canonical] : KeySpellings)
    if (option == spelling) option = canonical;
  auto found = std::ranges::find(ValueOptions, option, &ValueOption::option);
  return found == ValueOptions.end() ? nullptr : &*found;
}

// Stores `value` for `entry`, or returns the usage problem.
std::string Apply(const ValueOption& entry, experiment::StudyOptions& study, const std::string& value) {
  if (entry.apply != nullptr) return entry.apply(study, value);
  // An empty reason means the value was taken; for example a reason beginning "interval_ms" comes
  // back beginning "--interval-ms".
  std::string why = experiment::SetSessionKey(study.session, entry.key, value);
  // The reason names the key; on the command line it is the option.
  if (why.starts_with(entry.key)) why = std::string(entry.option) + why.substr(entry.key.size());
  return why;
}

}  // namespace

ParsedWendroCommandLine ParseWendroCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return WendroCommandLine{};
  // A job option counts only as the first argument, and only alone: "--help --seed 1" is refused.
  if (const JobOption* entry = JobOptionNamed(arguments.front())) {
    if (arguments.size() > 1) return UsageProblem{std::string(entry->option) + " takes no other arguments"};
    return WendroCommandLine{entry->job, {}};
  }

  WendroCommandLine line;
  std::vector<const ValueOption*> seen;
  // Each pass takes one option and its value, consuming one argument or two; the first problem
  // ends the parse.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string option = argument, value;
    bool hasValue = false;
    // Only a "--" argument splits at its first '=': "--seed=7" gives option "--seed" and value
    // "7", while "-h=1" stays whole.
    if (const auto equals = argument.find('='); argument.starts_with("--") && equals != std::string::npos) {
      option = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      hasValue = true;
    }
    const ValueOption* entry = ValueOptionNamed(option);
    if (entry == nullptr) {
      // A job option after other arguments, e.g. "--seed 1 --help", is refused; "--help=x" is not
      // matched and falls to unknown option.
      if (JobOptionNamed(argument)) return UsageProblem{argument + " takes no other arguments"};
      if (argument.size() > 1 && argument.starts_with('-')) return UsageProblem{"unknown option '" + argument + "'"};
      // A lone "-" or an empty argument ends up here, as does any word not starting with '-'.
      return UsageProblem{"no arguments are taken: '" + argument + "'"};
    }
    const std::string name(entry->option);
    // Duplicates are found by table entry, so --interval_ms after --interval-ms is given twice,
    // and the check runs before the value is read.
    if (std::ranges::find(seen, entry) != seen.end()) return UsageProblem{name + " is given twice"};
    seen.push_back(entry);
    if (!hasValue) {
      // "--seed" as the last argument has no value to take.
      if (i + 1 == arguments.size()) return UsageProblem{name + " needs a value"};
      // The next argument is taken as the value even when it starts with '-': "--thanks -h" gives
      // --thanks the value "-h".
      value = arguments[++i];
    }
    // Refuses "--seed=" and an empty next argument alike, before any function or key sees the
    // value.
    if (value.empty()) return UsageProblem{name + " needs a value"};
    if (std::string why = Apply(*entry, line.study, value); !why.empty()) return UsageProblem{why};
  }
  return line;
}

std::string_view UsageText() { return Usage; }

// The version line is "wendro ", KIT_VERSION and a line end.
std::string VersionText() { return std::string("wendro ") + KIT_VERSION + "\n"; }

// Exits with status 2 via toolkit::ReportUsageProblem, naming the program "wendro".
int ReportUsageProblem(const UsageProblem& problem) {
  return toolkit::ReportUsageProblem("wendro", problem.message, Usage);
}

}  // namespace kit::wendro
