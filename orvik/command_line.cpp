#include "orvik/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "toolkit/usage.h"

namespace kit::orvik {

namespace {

// A job and the option that asks for it, with the file names it takes.
struct JobRow {
  OrvikJob job;
  std::string_view option;  // empty for the job without an option
  int minNames;
  int maxNames;
  std::string_view names;  // what the names are, for a wrong count of them
};

constexpr std::array<JobRow, 6> Jobs{{
    {OrvikJob::Window, "", 0, 2, "a data file and a report file"},
    {OrvikJob::Batch, "--batch", 2, 2, "a data file and a report file"},
    {OrvikJob::Check, "--check", 1, 1, "one data file"},
    {OrvikJob::Help, "--help", 0, 0, ""},
    {OrvikJob::Version, "--version", 0, 0, ""},
    {OrvikJob::Merge, "--merge", 1, 1 << 20, "one or more response files"},
}};

// What is wrong with the names given for `entry`, which are too many or too few.
std::string NamesProblem(const JobRow& entry, const std::vector<std::string>& names) {
  std::string given;
  for (const std::string& name : names) given += " '" + name + "'";
  const std::string count = std::to_string(names.size());
  if (entry.maxNames == 0) return std::string(entry.option) + " takes no other arguments; given:" + given;
  if (entry.job == OrvikJob::Window)
    return "too many file names: the window takes " + std::string(entry.names) + ", " + count + " given:" + given;
  if (names.empty()) return std::string(entry.option) + " needs " + std::string(entry.names) + "; none given";
  if (static_cast<int>(names.size()) < entry.minNames)
    return std::string(entry.option) + " needs " + std::string(entry.names) + "; only" + given + " given";
  return std::string(entry.option) + " takes " + std::string(entry.names) + "; " + count + " given:" + given;
}

// Short spellings of long options.
constexpr std::array<std::pair<std::string_view, std::string_view>, 1> Aliases{{{"-h", "--help"}}};

// An option that takes a value and belongs to a job (or two). `apply` stores
// the value, or returns what is wrong with it. A switch takes no value and is
// applied with an empty one.
struct ValueOption {
  std::string_view option;
  OrvikJob job;
  std::optional<std::string> (*apply)(OrvikCommandLine& command, std::string_view value);
  std::optional<OrvikJob> alsoJob = std::nullopt;
  bool takesValue = true;
};

// A whole decimal integer with an optional minus sign, without blanks.
std::optional<int> WholeNumber(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || text[0] == '+')
    return std::nullopt;
  return value;
}

// "A<separator>B" as two whole numbers.
std::optional<std::pair<int, int>> NumberPair(std::string_view text, char separator) {
  std::size_t at = text.find(separator);
  if (at == std::string_view::npos) return std::nullopt;
  auto first = WholeNumber(text.substr(0, at));
  auto second = WholeNumber(text.substr(at + 1));
  if (!first || !second) return std::nullopt;
  return std::pair{*first, *second};
}

std::string Lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The largest side of an exported image: a 16384 x 16384 picture is 1 GiB.
constexpr int MaxImageSide = 16384;

PlotExport& PlotOf(OrvikCommandLine& command) {
  if (!command.plot) command.plot.emplace();
  return *command.plot;
}

constexpr std::array<ValueOption, 7> ValueOptions{{
    {"--plot", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view file) -> std::optional<std::string> {
       const std::string lower = Lowercase(file);
       PlotExport& plot = PlotOf(command);
       if (lower.ends_with(".png"))
         plot.format = PlotExport::Format::Png;
       else if (lower.ends_with(".svg"))
         plot.format = PlotExport::Format::Svg;
       else if (lower.ends_with(".pdf"))
         plot.format = PlotExport::Format::Pdf;
       else
         return "--plot needs a file name ending in .png, .svg or .pdf: '" + std::string(file) + "'";
       plot.file = file;
       return std::nullopt;
     }},
    {"--dims", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view text) -> std::optional<std::string> {
       auto dims = NumberPair(text, ',');
       if (!dims) return "--dims needs two whole numbers such as 1,2: '" + std::string(text) + "'";
       PlotOf(command).dim1 = dims->first;
       PlotOf(command).dim2 = dims->second;
       return std::nullopt;
     }},
    {"--size", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view text) -> std::optional<std::string> {
       auto size = NumberPair(text, 'x');
       if (!size || size->first < 1 || size->second < 1 || size->first > MaxImageSide ||
           size->second > MaxImageSide)
         return "--size needs WIDTHxHEIGHT in pixels, each from 1 to " + std::to_string(MaxImageSide) + ": '" +
                std::string(text) + "'";
       PlotOf(command).width = size->first;
       PlotOf(command).height = size->second;
       return std::nullopt;
     }},
    {"--scores-csv", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view file) -> std::optional<std::string> {
       if (file.empty()) return std::string("--scores-csv needs a file name, or - for standard output");
       command.scoresCsv = file;
       return std::nullopt;
     }},
    {"--output", OrvikJob::Merge,
     [](OrvikCommandLine& command, std::string_view file) -> std::optional<std::string> {
       if (file.empty() || file == "-") return std::string("--output needs the name of the data file to write");
       command.output = file;
       return std::nullopt;
     }},
    {"--input", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view format) -> std::optional<std::string> {
       if (format == "long") command.input = InputFormat::Long;
       else if (format == "data") command.input = InputFormat::Data;
       else return "--input needs long or data: '" + std::string(format) + "'";
       return std::nullopt;
     },
     OrvikJob::Check},
    {"--skip-incomplete", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view) -> std::optional<std::string> {
       command.skipIncomplete = true;
       return std::nullopt;
     },
     std::nullopt, false},
}};

constexpr std::string_view Usage =
    "Usage: orvik [DATAFILE [REPORTFILE]]\n"
    "       orvik --batch DATAFILE REPORTFILE [--scores-csv FILE]\n"
    "             [--plot FILE [--dims I,J] [--size WxH]]\n"
    "             [--input long|data] [--skip-incomplete]\n"
    "       orvik --check [--input long|data] DATAFILE\n"
    "       orvik --merge RESPONSEFILE... --output DATAFILE\n"
    "\n"
    "Analyses paired-comparison data by dual scaling.\n"
    "\n"
    "Without options, opens the analysis window; given file names, the window\n"
    "starts with them filled in instead of asking for them.\n"
    "\n"
    "  --batch         run the analysis without a display and write the report\n"
    "                  (Shift-JIS, CR LF); \"-\" reads standard input or writes\n"
    "                  standard output; an existing report is replaced only\n"
    "                  when the run completes\n"
    "  --check         show how DATAFILE is read (the counts, each subject's\n"
    "                  label and response lines, each stimulus label) and the\n"
    "                  signs that it is not laid out as its count line says\n"
    "  --plot FILE     with --batch: also draw the joint plot into FILE, by its\n"
    "                  extension .png, .svg or .pdf (one A4 page)\n"
    "  --dims I,J      the dimensions across and up (default 1,2); numbers\n"
    "                  outside the solutions are clamped as in the window\n"
    "  --size WxH      image size in pixels for .png and .svg (default 1000x700)\n"
    "  --scores-csv FILE  with --batch: also write eigenvalues, scores and each\n"
    "                  subject's circular triads as CSV (UTF-8); \"-\" is\n"
    "                  standard output\n"
    "  --input long|data  read DATAFILE in the long format (CSV, one row per\n"
    "                  judgement, columns subject, left_label, right_label and\n"
    "                  choice) or as a data file; by default a name ending in\n"
    "                  .csv is read in the long format\n"
    "  --skip-incomplete  with --batch: leave out the subjects of the long\n"
    "                  format who have not judged every pair, with one warning\n"
    "  --merge         join complete response files of the experiment, one per\n"
    "                  subject in the order given, into the data file named by\n"
    "                  --output; nothing is written unless every file checks\n"
    "  -h, --help      show this text\n"
    "  --version       show the version\n"
    "\n"
    "Options of the window system take a single dash (-platform offscreen).\n"
    "\n"
    "Exit status: 0 when the report is complete (--check: the file reads\n"
    "cleanly), 1 when the run failed (--check: warnings or an error), 2 for a\n"
    "usage error or when no display can be opened for the window.\n";

const ValueOption* ValueOptionNamed(std::string_view option) {
  auto found = std::find_if(ValueOptions.begin(), ValueOptions.end(),
                            [&](const ValueOption& entry) { return entry.option == option; });
  return found == ValueOptions.end() ? nullptr : &*found;
}

const JobRow* JobForOption(std::string_view option) {
  auto found = std::find_if(Jobs.begin(), Jobs.end(), [&](const JobRow& entry) { return entry.option == option; });
  return found == Jobs.end() || option.empty() ? nullptr : &*found;
}

const JobRow& RowOf(OrvikJob job) {
  return *std::find_if(Jobs.begin(), Jobs.end(), [&](const JobRow& entry) { return entry.job == job; });
}

std::string_view Canonical(std::string_view argument) {
  for (auto [alias, option] : Aliases)
    if (argument == alias) return option;
  return argument;
}

}  // namespace

ParsedOrvikCommandLine ParseOrvikCommandLine(const std::vector<std::string>& arguments) {
  OrvikCommandLine command;
  const JobRow* chosen = nullptr;
  std::vector<const ValueOption*> valuesGiven;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& given = arguments[i];
    std::string_view argument = Canonical(given);
    if (argument.starts_with("--")) {
      // "--name=value" or "--name value".
      std::size_t equals = argument.find('=');
      std::string_view name = argument.substr(0, equals);
      if (const ValueOption* option = ValueOptionNamed(name)) {
        std::string_view value;
        if (!option->takesValue) {
          if (equals != std::string_view::npos) return UsageProblem{std::string(name) + " takes no value"};
        } else if (equals != std::string_view::npos) value = argument.substr(equals + 1);
        else if (i + 1 < arguments.size()) value = arguments[++i];
        else return UsageProblem{std::string(name) + " needs a value"};
        if (auto problem = option->apply(command, value)) return UsageProblem{*problem};
        valuesGiven.push_back(option);
        continue;
      }
      const JobRow* entry = equals == std::string_view::npos ? JobForOption(argument) : nullptr;
      if (entry == nullptr) return UsageProblem{"unknown option '" + given + "'"};
      if (chosen != nullptr && chosen != entry)
        return UsageProblem{std::string(chosen->option) + " and " + std::string(entry->option) +
                            " cannot be used together"};
      chosen = entry;
    } else if (argument.size() > 1 && argument.starts_with('-')) {
      command.windowSystemOptions.push_back(given);
    } else {
      command.names.push_back(given);
    }
  }

  const JobRow& entry = chosen != nullptr ? *chosen : RowOf(OrvikJob::Window);
  command.job = entry.job;
  for (const ValueOption* option : valuesGiven)
    if (option->job != entry.job && option->alsoJob != entry.job)
      return UsageProblem{std::string(option->option) + " goes with " + std::string(RowOf(option->job).option) +
                          (option->alsoJob ? " or " + std::string(RowOf(*option->alsoJob).option) : "")};
  if (command.plot && command.plot->file.empty()) return UsageProblem{"--dims and --size go with --plot"};
  if (command.plot && command.plot->format == PlotExport::Format::Pdf &&
      std::any_of(valuesGiven.begin(), valuesGiven.end(),
                  [](const ValueOption* option) { return option->option == "--size"; }))
    return UsageProblem{"--size is for .png and .svg; a PDF is one A4 page"};
  if (entry.job == OrvikJob::Merge && command.output.empty()) return UsageProblem{"--merge needs --output DATAFILE"};
  if (command.scoresCsv == "-" && command.names.size() == 2 && command.names[1] == "-")
    return UsageProblem{"the report and --scores-csv cannot both go to standard output"};
  if (entry.job != OrvikJob::Window && !command.windowSystemOptions.empty())
    return UsageProblem{"unknown option '" + command.windowSystemOptions.front() + "'"};
  // Some window-system options take a value, which reads like a name here; the
  // window program counts the names again once Qt has taken its options.
  if (entry.job == OrvikJob::Window && !command.windowSystemOptions.empty()) return command;
  const int count = static_cast<int>(command.names.size());
  if (count < entry.minNames || count > entry.maxNames) return UsageProblem{NamesProblem(entry, command.names)};
  return command;
}

bool NeedsWindowSystem(const OrvikCommandLine& command) {
  return command.job == OrvikJob::Window || command.plot.has_value();
}

std::string_view UsageText() { return Usage; }

int ReportUsageProblem(const UsageProblem& problem) {
  return toolkit::ReportUsageProblem("orvik", problem.message, Usage);
}

}  // namespace kit::orvik
