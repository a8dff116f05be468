#include "command_line.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace {

// A job and the option that asks for it, with the file names it takes.
struct JobSpec {
  Job job;
  std::string_view option;  // empty for the job without an option
  int minNames;
  int maxNames;
  std::string_view namesProblem;  // when the count of names is outside the range
};

constexpr std::array<JobSpec, 4> Jobs{{
    {Job::Window, "", 0, 2, "too many file names"},
    {Job::Batch, "--batch", 2, 2, "--batch needs a data file and a report file"},
    {Job::Help, "--help", 0, 0, "--help takes no other arguments"},
    {Job::Version, "--version", 0, 0, "--version takes no other arguments"},
}};

// Short spellings of long options.
constexpr std::array<std::pair<std::string_view, std::string_view>, 1> Aliases{{{"-h", "--help"}}};

constexpr std::string_view Usage =
    "Usage: orvik [DATAFILE [REPORTFILE]]\n"
    "       orvik --batch DATAFILE REPORTFILE\n"
    "\n"
    "Analyses paired-comparison data by dual scaling.\n"
    "\n"
    "Without options, opens the analysis window; given file names, the window\n"
    "starts with them filled in instead of asking for them.\n"
    "\n"
    "  --batch    run the analysis without a display and write the report\n"
    "             (Shift-JIS, CR LF); \"-\" reads standard input or writes\n"
    "             standard output\n"
    "  -h, --help show this text\n"
    "  --version  show the version\n"
    "\n"
    "Options of the window system take a single dash (-platform offscreen).\n"
    "\n"
    "Exit status: 0 when the report is complete, 1 when the run failed,\n"
    "2 for a usage error.\n";

const JobSpec* JobForOption(std::string_view option) {
  auto found = std::find_if(Jobs.begin(), Jobs.end(), [&](const JobSpec& spec) { return spec.option == option; });
  return found == Jobs.end() || option.empty() ? nullptr : &*found;
}

const JobSpec& SpecOf(Job job) {
  return *std::find_if(Jobs.begin(), Jobs.end(), [&](const JobSpec& spec) { return spec.job == job; });
}

std::string_view Canonical(std::string_view argument) {
  for (auto [alias, option] : Aliases)
    if (argument == alias) return option;
  return argument;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine command;
  const JobSpec* chosen = nullptr;
  for (const std::string& given : arguments) {
    std::string_view argument = Canonical(given);
    if (argument.starts_with("--")) {
      const JobSpec* spec = JobForOption(argument);
      if (spec == nullptr) return UsageProblem{"unknown option '" + given + "'"};
      if (chosen != nullptr && chosen != spec)
        return UsageProblem{std::string(chosen->option) + " and " + std::string(spec->option) +
                            " cannot be used together"};
      chosen = spec;
    } else if (argument.size() > 1 && argument.starts_with('-')) {
      command.windowSystemOptions.push_back(given);
    } else {
      command.names.push_back(given);
    }
  }

  const JobSpec& spec = chosen != nullptr ? *chosen : SpecOf(Job::Window);
  command.job = spec.job;
  if (spec.job != Job::Window && !command.windowSystemOptions.empty())
    return UsageProblem{"unknown option '" + command.windowSystemOptions.front() + "'"};
  // Some window-system options take a value, which reads like a name here; the
  // window program counts the names again once Qt has taken its options.
  if (spec.job == Job::Window && !command.windowSystemOptions.empty()) return command;
  const int count = static_cast<int>(command.names.size());
  if (count < spec.minNames || count > spec.maxNames) return UsageProblem{std::string(spec.namesProblem)};
  return command;
}

bool NeedsWindowSystem(const CommandLine& command) { return command.job == Job::Window; }

std::string_view UsageText() { return Usage; }

int ReportUsageProblem(const UsageProblem& problem) {
  std::fprintf(stderr, "orvik: %s\n%.*s", problem.message.c_str(), static_cast<int>(Usage.size()), Usage.data());
  return 2;
}
