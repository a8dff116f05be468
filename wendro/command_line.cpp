#include "command_line.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// An option, its short spelling if it has one, and the job it asks for. Each
// stands alone on the command line.
struct OptionSpec {
  std::string_view option;
  std::string_view alias;
  Job job;
};

constexpr std::array<OptionSpec, 2> Options{{
    {"--help", "-h", Job::Help},
    {"--version", "", Job::Version},
}};

constexpr std::string_view Usage =
    "Usage: wendro [--help | --version]\n"
    "\n"
    "Takes one subject through the paired-comparison experiment of eight fruits.\n"
    "GO asks for the response file and the subject's name; the window then shows\n"
    "the 28 pairs one at a time, and after the last answer the response file\n"
    "(Shift-JIS, CR LF) is complete and the program ends.\n"
    "\n"
    "  -h, --help      show this text\n"
    "  --version       show the version\n"
    "\n"
    "The window system is chosen by QT_QPA_PLATFORM (xcb, wayland, offscreen).\n"
    "\n"
    "Exit status: 0 when the window has closed, 2 for a usage error.\n";

const OptionSpec* OptionNamed(std::string_view argument) {
  auto found = std::find_if(Options.begin(), Options.end(), [&](const OptionSpec& spec) {
    return spec.option == argument || (!spec.alias.empty() && spec.alias == argument);
  });
  return found == Options.end() ? nullptr : &*found;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return Job::Window;
  const std::string& first = arguments.front();
  const OptionSpec* spec = OptionNamed(first);
  if (spec == nullptr) {
    if (first.size() > 1 && first.starts_with('-')) return UsageProblem{"unknown option '" + first + "'"};
    return UsageProblem{"no arguments are taken: '" + first + "'"};
  }
  if (arguments.size() > 1) return UsageProblem{std::string(spec->option) + " takes no other arguments"};
  return spec->job;
}

std::string_view UsageText() { return Usage; }

std::string VersionText() { return std::string("wendro ") + KIT_VERSION + "\n"; }

int ReportUsageProblem(const UsageProblem& problem) {
  std::fprintf(stderr, "wendro: %s\n%.*s", problem.message.c_str(), static_cast<int>(Usage.size()), Usage.data());
  return 2;
}
