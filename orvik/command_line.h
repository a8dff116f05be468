#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kit::orvik {

// The whole command line of `orvik`: every option, the usage text and what each
// combination asks for, in one table (command_line.cpp). Plain C++: the program
// decides from the parsed command whether it needs the window system at all.

enum class OrvikJob {
  Window,  // the analysis window; names given are filled in
  Batch,   // the analysis without a display
  Check,   // how a data file is read, and its warnings
  Help,
  Version,
  Merge,  // response files into one data file
};

// The joint plot written beside the report (--plot FILE), in the format that
// the file's extension names.
struct PlotExport {
  enum class Format { Png, Svg, Pdf };
  std::string file;
  Format format = Format::Png;
  int dim1 = 1;  // as entered; clamped to the kept dimensions as the window clamps
  int dim2 = 2;
  int width = 1000;  // pixels, for PNG and SVG; a PDF is one A4 page
  int height = 700;
};

// How the data file is read (--input): the data file of the design, or the
// long format, one CSV row per judgement. Without --input a name ending in
// .csv is the long format (jobs.cpp decides).
enum class InputFormat { Data, Long };

struct OrvikCommandLine {
  OrvikJob job = OrvikJob::Window;
  // File names in the order given; "-" is a name (a standard stream in batch).
  std::vector<std::string> names;
  // Single-dash arguments other than "-" and "-h": options of the window system
  // (-platform offscreen). The window program hands them to Qt first; whatever
  // Qt leaves is an unknown option.
  std::vector<std::string> windowSystemOptions;
  std::optional<PlotExport> plot;        // with Batch only
  std::optional<std::string> scoresCsv;  // with Batch only; "-" is standard output
  std::string output;                    // with Merge: the data file to write
  std::optional<InputFormat> input;      // with Batch and Check
  bool skipIncomplete = false;           // with Batch: the long format's incomplete subjects left out
};

struct UsageProblem {
  std::string message;  // one line, no program name, no usage
};

using ParsedOrvikCommandLine = std::variant<OrvikCommandLine, UsageProblem>;

// `arguments` excludes the program itself.
ParsedOrvikCommandLine ParseOrvikCommandLine(const std::vector<std::string>& arguments);

// True when the job opens a window or draws with the window system's painter
// (a plot export), and so needs the window program.
bool NeedsWindowSystem(const OrvikCommandLine& command);

// The text of --help; the first line is the synopsis.
std::string_view UsageText();

// Prints "orvik: MESSAGE" and the usage to standard error; returns 2.
int ReportUsageProblem(const UsageProblem& problem);

}  // namespace kit::orvik
