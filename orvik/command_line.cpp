/*
 * Turns orvik's arguments into an OrvikCommandLine, or into a one-line UsageProblem at the first
 * thing wrong. Two constant tables drive the parse: Jobs gives each job option the number of file
 * names it accepts, and ValueOptions gives each value option a function that checks the value and
 * stores it, creating the plot, figure or bootstrap section on first use. ParseOrvikCommandLine
 * reads the arguments once, applying values as they come and recording which options were typed.
 * Only after the last argument does it check the combinations against the chosen job, so options
 * may come in any order. The same usage text serves --help and follows every usage error.
 */
#include "orvik/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "analysis/long_format.h"
#include "toolkit/usage.h"

namespace kit::orvik {

namespace {

// A job and the option that asks for it, with the file names it takes.
struct JobRow {
  OrvikJob job;
  std::string_view option;  // empty for the job without an option
  // minNames and maxNames are inclusive bounds on the count of names, checked at the end of the
  // parse; Merge's 1 << 20 allows up to 1048576 names.
  int minNames;
  int maxNames;
  // Empty for Help and Version, whose maxNames of 0 sends NamesProblem to its "takes no other
  // arguments" branch before this text is used.
  std::string_view names;  // what the names are, for a wrong count of them
};

// The Window row, with no option, is the job when no job option appears; every OrvikJob has
// exactly one row, which RowOf relies on.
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
  // Builds `given` as " 'a' 'b'" for the names a and b; the branches are tried in order, so a zero
  // maximum wins over every count test.
  std::string given;
  for (const std::string& name : names) given += " '" + name + "'";
  const std::string count = std::to_string(names.size());
  if (entry.maxNames == 0) return std::string(entry.option) + " takes no other arguments; given:" + given;
  // The window's minimum is 0, so for it a wrong count can only be too many.
  if (entry.job == OrvikJob::Window)
    return "too many file names: the window takes " + std::string(entry.names) + ", " + count + " given:" + given;
  if (names.empty()) return std::string(entry.option) + " needs " + std::string(entry.names) + "; none given";
  // Fewer than the minimum but not none: for example, --batch with only d.txt gives "--batch needs
  // a data file and a report file; only 'd.txt' given".
  if (static_cast<int>(names.size()) < entry.minNames)
    return std::string(entry.option) + " needs " + std::string(entry.names) + "; only" + given + " given";
  // The remaining case is too many, for example --check a.txt b.txt gives "--check takes one data
  // file; 2 given: 'a.txt' 'b.txt'".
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
  // Returns nullopt on success, otherwise the message that the parser returns at once as the
  // UsageProblem.
  std::optional<std::string> (*apply)(OrvikCommandLine& command, std::string_view value);
  // A second job the option is accepted with; only --encoding, --input and --skip-incomplete set
  // it, each to Check.
  std::optional<OrvikJob> otherJob = std::nullopt;
  // False only for --skip-incomplete: the parser then refuses "=value" and applies the option with
  // an empty view.
  bool takesValue = true;

  // An option without otherJob compares the job against nullopt, which is never equal, so only
  // `job` matches.
  bool GoesWith(OrvikJob given) const { return given == job || given == otherJob; }
};

// A whole decimal integer with an optional minus sign, without blanks.
std::optional<int> WholeNumber(std::string_view text) {
  int value = 0;
  // from_chars stops at the first character that is not part of the number and reports
  // result_out_of_range beyond int.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses trailing text: "12a" stops after 12 and fails. Empty text also fails, so
  // "1," gives no pair.
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || text[0] == '+')
    return std::nullopt;
  return value;
}

// "A<separator>B" as two whole numbers.
std::optional<std::pair<int, int>> NumberPair(std::string_view text, char separator) {
  // Splits at the first separator only, so "1,2,3" leaves "2,3" for the second number and is
  // refused; "1000x700" with 'x' gives (1000, 700). Signs are accepted, and callers check the
  // range.
  std::size_t at = text.find(separator);
  if (at == std::string_view::npos) return std::nullopt;
  auto first = WholeNumber(text.substr(0, at));
  auto second = WholeNumber(text.substr(at + 1));
  if (!first || !second) return std::nullopt;
  return std::pair{*first, *second};
}

std::string Lowercase(std::string_view text) {
  std::string lower(text);
  // Only ASCII A to Z change; other bytes, including those of multibyte UTF-8 text, stay as they
  // are, which is enough for the extension and encoding names compared here.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The largest side of an exported image: a 16384 x 16384 picture is 1 GiB.
constexpr int MaxImageSide = 16384;

// Creates a default section on first use, so --size may come before --plot; a section whose file
// stays empty means --plot was never given.
PlotExport& PlotOf(OrvikCommandLine& command) {
  if (!command.plot) command.plot.emplace();
  return *command.plot;
}

// Likewise for --figure: --dpi or --title alone leave a figure with an empty file, which the
// parser reports after the loop.
FigureExport& FigureOf(OrvikCommandLine& command) {
  if (!command.figure) command.figure.emplace();
  return *command.figure;
}

// The sides of a figure in millimetres, and its resolution as a PNG.
constexpr int MinFigureMm = 20;
constexpr int MaxFigureMm = 1000;
constexpr int MinFigureDpi = 50;
constexpr int MaxFigureDpi = 2400;

// The options that only the figure takes.
constexpr std::array<std::string_view, 5> FigureOptions{"--figure-size", "--dpi", "--lang", "--subjects", "--title"};

// The replicates of a bootstrap: enough for its 2.5% and 97.5% percentiles,
// few enough for its values to fit in memory (8 B K (n + 1) bytes, 320 MB
// for 20 stimuli at the most).
constexpr int MinReplicates = 100;
constexpr int MaxReplicates = 100000;

// --seed or --bootstrap-csv may precede --bootstrap and create the request with replicates still
// 0; the parser reads 0 as "no --bootstrap".
BootstrapRequest& BootstrapOf(OrvikCommandLine& command) {
  if (!command.bootstrap) command.bootstrap.emplace();
  return *command.bootstrap;
}

// Digits only, 0 to 2^64 - 1.
std::optional<std::uint64_t> Seed(std::string_view text) {
  std::uint64_t value = 0;
  // Digits only, so signs, blanks and empty text fail before from_chars runs.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Values above 2^64 - 1, such as 18446744073709551616, give result_out_of_range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Looked up by name, so the order of rows does not matter; an option given twice is applied twice,
// and the later value replaces the earlier one.
constexpr std::array<ValueOption, 17> ValueOptions{{
    {"--plot", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view file) -> std::optional<std::string> {
       // The extension is matched in lower case, so "Plot.PNG" is a PNG, while the file name is
       // stored with its case unchanged.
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
       // Stored only once the extension is accepted; on a refusal the whole parse ends, so the
       // half-set section is never used.
       plot.file = file;
       return std::nullopt;
     }},
    {"--dims", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view text) -> std::optional<std::string> {
       auto dims = NumberPair(text, ',');
       // Only the shape is checked here. The figure's range is checked after the loop, and the
       // plot takes any pair.
       if (!dims) return "--dims needs two whole numbers such as 1,2: '" + std::string(text) + "'";
       command.dims = dims;
       return std::nullopt;
     }},
    {"--size", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view text) -> std::optional<std::string> {
       // The separator is a lowercase x only, so "1000X700" is refused.
       auto size = NumberPair(text, 'x');
       if (!size || size->first < 1 || size->second < 1 || size->first > MaxImageSide ||
           size->second > MaxImageSide)
         return "--size needs WIDTHxHEIGHT in pixels, each from 1 to " + std::to_string(MaxImageSide) + ": '" +
                std::string(text) + "'";
       PlotOf(command).width = size->first;
       PlotOf(command).height = size->second;
       return std::nullopt;
     }},
    {"--figure", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view file) -> std::optional<std::string> {
       // "-" would also fail the extension test; this earlier test gives the clearer message.
       if (file == "-") return std::string("--figure writes a file, not standard output: '-'");
       const std::string lower = Lowercase(file);
       FigureExport& figure = FigureOf(command);
       if (lower.ends_with(".pdf"))
         figure.format = FigureExport::Format::Pdf;
       else if (lower.ends_with(".svg"))
         figure.format = FigureExport::Format::Svg;
       else if (lower.ends_with(".png"))
         figure.format = FigureExport::Format::Png;
       else
         return "--figure needs a file name ending in .pdf, .svg or .png: '" + std::string(file) + "'";
       figure.file = file;
       return std::nullopt;
     }},
    {"--figure-size", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view text) -> std::optional<std::string> {
       std::optional<std::pair<int, int>> size;
       // "160x120mm" loses its "mm" and parses as (160, 120); without the lowercase "mm" suffix
       // `size` stays empty and the text is refused.
       if (text.ends_with("mm")) size = NumberPair(text.substr(0, text.size() - 2), 'x');
       if (!size || size->first < MinFigureMm || size->second < MinFigureMm || size->first > MaxFigureMm ||
           size->second > MaxFigureMm)
         return "--figure-size needs WIDTHxHEIGHTmm, each from " + std::to_string(MinFigureMm) + " to " +
                std::to_string(MaxFigureMm) + " millimetres, such as 160x120mm: '" + std::string(text) + "'";
       FigureOf(command).widthMm = size->first;
       FigureOf(command).heightMm = size->second;
       return std::nullopt;
     }},
    {"--dpi", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view text) -> std::optional<std::string> {
       auto dpi = WholeNumber(text);
       // The range is checked here, but whether the figure is a PNG is known only after the loop,
       // since --dpi may precede --figure.
       if (!dpi || *dpi < MinFigureDpi || *dpi > MaxFigureDpi)
         return "--dpi needs a whole number of dots per inch from " + std::to_string(MinFigureDpi) + " to " +
                std::to_string(MaxFigureDpi) + ": '" + std::string(text) + "'";
       FigureOf(command).dpi = *dpi;
       return std::nullopt;
     }},
    {"--lang", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view text) -> std::optional<std::string> {
       // Exact and case-sensitive: "EN" is refused.
       if (text == "ja")
         FigureOf(command).language = FigureExport::Language::Japanese;
       else if (text == "en")
         FigureOf(command).language = FigureExport::Language::English;
       else
         return "--lang needs ja or en: '" + std::string(text) + "'";
       return std::nullopt;
     }},
    {"--subjects", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view text) -> std::optional<std::string> {
       // Left unset when not given, so the figure chooses between labels and points itself.
       if (text == "labels")
         FigureOf(command).subjects = FigureExport::Subjects::Labels;
       else if (text == "points")
         FigureOf(command).subjects = FigureExport::Subjects::Points;
       else if (text == "none")
         FigureOf(command).subjects = FigureExport::Subjects::None;
       else
         return "--subjects needs labels, points or none: '" + std::string(text) + "'";
       return std::nullopt;
     }},
    {"--title", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view text) -> std::optional<std::string> {
       FigureOf(command).title = text;
       return std::nullopt;
     }},
    {"--scores-csv", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view file) -> std::optional<std::string> {
       // "--scores-csv=" gives an empty name and is refused; "-" is accepted here and weighed
       // against other standard-output uses after the loop.
       if (file.empty()) return std::string("--scores-csv needs a file name, or - for standard output");
       command.scoresCsv = file;
       return std::nullopt;
     }},
    {"--bootstrap", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view text) -> std::optional<std::string> {
       auto replicates = WholeNumber(text);
       // With a minimum of 100, a stored count is never 0, which keeps 0 free to mean "no
       // --bootstrap".
       if (!replicates || *replicates < MinReplicates || *replicates > MaxReplicates)
         return "--bootstrap needs a number of replicates from " + std::to_string(MinReplicates) + " to " +
                std::to_string(MaxReplicates) + ": '" + std::string(text) + "'";
       BootstrapOf(command).replicates = *replicates;
       return std::nullopt;
     }},
    {"--seed", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view text) -> std::optional<std::string> {
       auto seed = Seed(text);
       if (!seed) return "--seed needs a whole number from 0 to 18446744073709551615: '" + std::string(text) + "'";
       BootstrapOf(command).seed = *seed;
       return std::nullopt;
     }},
    {"--bootstrap-csv", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view file) -> std::optional<std::string> {
       if (file.empty()) return std::string("--bootstrap-csv needs a file name, or - for standard output");
       BootstrapOf(command).csv = file;
       return std::nullopt;
     }},
    {"--encoding", OrvikJob::Batch,
     [](OrvikCommandLine& command, std::string_view name) -> std::optional<std::string> {
       // Case-insensitive, so "UTF-8" and "Shift-JIS" match; "utf8" does not.
       const std::string lower = Lowercase(name);
       if (lower == "shift-jis") command.encoding = analysis::DataEncoding::ShiftJis;
       else if (lower == "utf-8") command.encoding = analysis::DataEncoding::Utf8;
       else return "--encoding needs shift-jis or utf-8: '" + std::string(name) + "'";
       return std::nullopt;
     },
     OrvikJob::Check},
    {"--output", OrvikJob::Merge,
     [](OrvikCommandLine& command, std::string_view file) -> std::optional<std::string> {
       // "-" is refused as well as empty, since merging writes a named data file.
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
       // The value is ignored; with takesValue false it is always empty.
       command.skipIncomplete = true;
       return std::nullopt;
     },
     OrvikJob::Check, false},
}};

// Returned by UsageText and handed to the toolkit reporter with every usage problem.
constexpr std::string_view Usage =
    "Usage: orvik [DATAFILE [REPORTFILE]]\n"
    "       orvik --batch DATAFILE REPORTFILE [--encoding shift-jis|utf-8]\n"
    "             [--scores-csv FILE]\n"
    "             [--plot FILE [--dims I,J] [--size WxH]]\n"
    "             [--figure FILE [--dims I,J] [--figure-size WxHmm] [--dpi N]\n"
    "              [--lang ja|en] [--subjects labels|points|none] [--title TEXT]]\n"
    "             [--bootstrap B [--seed S] [--bootstrap-csv FILE]]\n"
    "             [--input long|data] [--skip-incomplete]\n"
    "       orvik --check [--input long|data] [--skip-incomplete] DATAFILE\n"
    "             [--encoding shift-jis|utf-8]\n"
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
    "  --figure FILE   with --batch: also draw a figure for a paper into FILE, by\n"
    "                  its extension .pdf, .svg or .png: the two dimensions of\n"
    "                  --dims at equal units, ticks, axis titles with eta2,\n"
    "                  whole labels placed apart, a legend\n"
    "  --figure-size WxHmm  the figure's size (default 160x120mm; 20 to 1000)\n"
    "  --dpi N         the resolution of a .png figure (default 300; 50 to 2400)\n"
    "  --lang ja|en    the language of the figure's texts (default ja)\n"
    "  --subjects labels|points|none  subjects in the figure with their labels,\n"
    "                  as points only, or not at all (default labels, and\n"
    "                  points for more than 200 subjects)\n"
    "  --title TEXT    a title above the figure\n"
    "  --scores-csv FILE  with --batch: also write eigenvalues, scores and each\n"
    "                  subject's circular triads as CSV (UTF-8); \"-\" is\n"
    "                  standard output\n"
    "  --bootstrap B   with --batch: also draw B samples of the subjects with\n"
    "                  replacement (B from 100 to 100000), analyse each and\n"
    "                  give the standard errors and 95% percentile intervals of\n"
    "                  the eta squared and the stimulus scores; a short summary\n"
    "                  goes to standard error unless --bootstrap-csv is given\n"
    "  --seed S        the seed of the draws (default 1; 0 to 2^64-1): the same\n"
    "                  B and seed give the same results\n"
    "  --bootstrap-csv FILE  write the bootstrap results as CSV (UTF-8); \"-\"\n"
    "                  is standard output\n"
    "  --encoding shift-jis|utf-8  with --batch or --check: read DATAFILE (a\n"
    "                  data file or the long format) in this encoding; without\n"
    "                  it a file that starts with a UTF-8 byte-order mark is\n"
    "                  read as UTF-8, any other in the encoding its labels read\n"
    "                  in, with a warning when it is valid in both; a file that\n"
    "                  mixes the two, UTF-16 and UTF-32 are refused\n"
    "  --input long|data  read DATAFILE in the long format (CSV, one row per\n"
    "                  judgement, columns subject, left_label, right_label and\n"
    "                  choice) or as a data file; by default a name ending in\n"
    "                  .csv is read in the long format\n"
    "  --skip-incomplete  with --batch or --check and the long format: leave\n"
    "                  out the subjects who have not judged every pair, with\n"
    "                  one warning\n"
    "  --merge         join complete response files of the experiment, one per\n"
    "                  subject in the order given, into the data file named by\n"
    "                  --output; nothing is written unless every file checks\n"
    "  -h, --help      show this text\n"
    "  --version       show the version\n"
    "\n"
    "Options of the window system take a single dash (-platform offscreen).\n"
    "\n"
    "Exit status: 0 when the report is complete (--check: the file reads\n"
    "cleanly), 1 when the run failed (--check: warnings or an error) or what\n"
    "it wrote to standard output or error was lost, 2 for a usage error or\n"
    "when no display can be opened for the window.\n";

const ValueOption* ValueOptionNamed(std::string_view option) {
  auto found = std::find_if(ValueOptions.begin(), ValueOptions.end(),
                            [&](const ValueOption& entry) { return entry.option == option; });
  // nullptr means the name, taken up to any '=', is not a value option, and the parser then tries
  // it as a job option.
  return found == ValueOptions.end() ? nullptr : &*found;
}

const JobRow* JobForOption(std::string_view option) {
  auto found = std::find_if(Jobs.begin(), Jobs.end(), [&](const JobRow& entry) { return entry.option == option; });
  // The empty option is excluded, so no argument ever selects the Window row; only RowOf reaches
  // it.
  return found == Jobs.end() || option.empty() ? nullptr : &*found;
}

const JobRow& RowOf(OrvikJob job) {
  // No end check: every OrvikJob value has a row in Jobs, so the search always finds one.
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
  // Stays nullptr when no job option is given, which means the window.
  const JobRow* chosen = nullptr;
  // Every applied option in command-line order, repeats included. The later checks use it to tell
  // options typed from fields that only hold defaults.
  std::vector<const ValueOption*> valuesGiven;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& given = arguments[i];
    // `given` is kept for names and messages; `argument` is the canonical spelling used for
    // matching.
    std::string_view argument = Canonical(given);
    if (argument.starts_with("--")) {
      // "--name=value" or "--name value".
      std::size_t equals = argument.find('=');
      // "--dims=1,2" gives name "--dims" and value "1,2"; without '=' find returns npos and the
      // name is the whole argument.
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
      // A job option written with '=', such as "--batch=x", is not looked up and counts as
      // unknown.
      const JobRow* entry = equals == std::string_view::npos ? JobForOption(argument) : nullptr;
      if (entry == nullptr) return UsageProblem{"unknown option '" + given + "'"};
      // Repeating the same job option is accepted, because it finds the same row.
      if (chosen != nullptr && chosen != entry)
        return UsageProblem{std::string(chosen->option) + " and " + std::string(entry->option) +
                            " cannot be used together"};
      chosen = entry;
    } else if (argument.size() > 1 && argument.starts_with('-')) {
      // A lone "-" does not start with a dash followed by more, so it falls through to the names
      // as a standard stream.
      command.windowSystemOptions.push_back(given);
    } else {
      command.names.push_back(given);
    }
  }

  // From here on the checks run in a fixed order, and the first failure is the one reported.
  const JobRow& entry = chosen != nullptr ? *chosen : RowOf(OrvikJob::Window);
  command.job = entry.job;
  // For example, --check with --plot p.png gives "--plot goes with --batch", and --merge with
  // --encoding gives "--encoding goes with --batch or --check".
  for (const ValueOption* option : valuesGiven)
    if (!option->GoesWith(entry.job))
      return UsageProblem{std::string(option->option) + " goes with " + std::string(RowOf(option->job).option) +
                          (option->otherJob ? " or " + std::string(RowOf(*option->otherJob).option) : "")};
  for (std::string_view option : FigureOptions)
    if (std::any_of(valuesGiven.begin(), valuesGiven.end(),
                    [&](const ValueOption* given) { return given->option == option; }) &&
        (!command.figure || command.figure->file.empty()))
      return UsageProblem{std::string(option) + " goes with --figure"};
  // With --figure, --dims is meant for the figure, so no plot is made unless --plot was given too.
  if (command.dims && !command.figure) {
    PlotOf(command);  // --dims with neither export: the plot's message below
  }
  // A plot with no file can only come from --size, or from --dims without --figure.
  if (command.plot && command.plot->file.empty()) return UsageProblem{"--dims and --size go with --plot"};
  if (command.dims) {
    if (command.plot) {
      command.plot->dim1 = command.dims->first;
      command.plot->dim2 = command.dims->second;
    }
    if (command.figure) {
      // Only the figure's dimensions are checked: "--dims 2,2" or "0,1" is refused when --figure
      // is given, while the plot takes them as entered.
      if (command.dims->first < 1 || command.dims->second < 1 || command.dims->first == command.dims->second)
        return UsageProblem{"--dims for --figure needs two different dimensions, each 1 or more: '" +
                            std::to_string(command.dims->first) + "," + std::to_string(command.dims->second) + "'"};
      command.figure->dim1 = command.dims->first;
      command.figure->dim2 = command.dims->second;
    }
  }
  // The format is known only now, because --dpi may come before --figure.
  if (command.figure && command.figure->format != FigureExport::Format::Png &&
      std::any_of(valuesGiven.begin(), valuesGiven.end(),
                  [](const ValueOption* option) { return option->option == "--dpi"; }))
    return UsageProblem{"--dpi is for a .png figure; a PDF or SVG figure is drawn in vectors"};
  if (command.figure && command.figure->format == FigureExport::Format::Png) {
    // Converts millimetres to pixels at 25.4 mm per inch: 160 mm at 300 dpi gives 480000 / 254 =
    // 1889, while 1000 mm at 2400 dpi gives 94488 and is refused.
    const auto pixels = [&](int mm) { return static_cast<long long>(mm) * command.figure->dpi * 10 / 254; };
    if (pixels(command.figure->widthMm) > MaxImageSide || pixels(command.figure->heightMm) > MaxImageSide)
      return UsageProblem{"--figure-size " + std::to_string(command.figure->widthMm) + "x" +
                          std::to_string(command.figure->heightMm) + "mm at --dpi " +
                          std::to_string(command.figure->dpi) + " is more than " + std::to_string(MaxImageSide) +
                          " pixels a side"};
  }
  // Only typed --size counts; the default 1000x700 held by a PDF plot is not an error.
  if (command.plot && command.plot->format == PlotExport::Format::Pdf &&
      std::any_of(valuesGiven.begin(), valuesGiven.end(),
                  [](const ValueOption* option) { return option->option == "--size"; }))
    return UsageProblem{"--size is for .png and .svg; a PDF is one A4 page"};
  // Checked before the name count, so "--merge" alone reports the missing --output first.
  if (entry.job == OrvikJob::Merge && command.output.empty()) return UsageProblem{"--merge needs --output DATAFILE"};
  // Replicates of 0 mean only --seed or --bootstrap-csv created the request.
  if (command.bootstrap && command.bootstrap->replicates == 0)
    for (const ValueOption* option : valuesGiven)
      if (option->option == "--seed" || option->option == "--bootstrap-csv")
        return UsageProblem{std::string(option->option) + " goes with --bootstrap"};
  // At most one output on standard output.
  std::vector<std::string_view> onStandardOutput;
  // The report is the second name of --batch; with three uses of "-", only the first two are named
  // in the message.
  if (entry.job == OrvikJob::Batch && command.names.size() == 2 && command.names[1] == "-")
    onStandardOutput.push_back("the report");
  if (command.scoresCsv == "-") onStandardOutput.push_back("--scores-csv");
  if (command.bootstrap && command.bootstrap->csv == "-") onStandardOutput.push_back("--bootstrap-csv");
  if (onStandardOutput.size() > 1)
    return UsageProblem{std::string(onStandardOutput[0]) + " and " + std::string(onStandardOutput[1]) +
                        " cannot both go to standard output"};
  // Single-dash options are passed on only for the window; with any other job the first one is
  // reported as unknown.
  if (entry.job != OrvikJob::Window && !command.windowSystemOptions.empty())
    return UsageProblem{"unknown option '" + command.windowSystemOptions.front() + "'"};
  // Some window-system options take a value, which reads like a name here; the
  // window program counts the names again once Qt has taken its options.
  if (entry.job == OrvikJob::Window && !command.windowSystemOptions.empty()) return command;
  // The count is checked against the chosen job's row, for example the window with three names.
  const int count = static_cast<int>(command.names.size());
  if (count < entry.minNames || count > entry.maxNames) return UsageProblem{NamesProblem(entry, command.names)};
  // --skip-incomplete passes the job check only with Batch or Check, whose minimum is at least one
  // name, so names[0] exists here.
  if (command.skipIncomplete && !ReadsLongFormat(command.names[0], command.input))
    return UsageProblem{"--skip-incomplete is for the long format, and '" + command.names[0] + "' is read as a data file" +
                        (command.input ? std::string() : std::string(" (--input long reads it in the long format)"))};
  return command;
}

bool ReadsLongFormat(std::string_view name, std::optional<InputFormat> given) {
  // --input overrides the name, so "--input data x.csv" reads x.csv as a data file.
  if (given) return *given == InputFormat::Long;
  return analysis::IsLongFormatName(name);
}

bool NeedsWindowSystem(const OrvikCommandLine& command) {
  // Besides the window, only a Batch command carries plot or figure, since the parser refuses them
  // with any other job.
  return command.job == OrvikJob::Window || command.plot.has_value() || command.figure.has_value();
}

std::string_view UsageText() { return Usage; }

int ReportUsageProblem(const UsageProblem& problem) {
  // Passes the program name, the message and this usage text to the toolkit reporter and returns
  // its result.
  return toolkit::ReportUsageProblem("orvik", problem.message, Usage);
}

}  // namespace kit::orvik
