#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "analysis/data_file.h"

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

// The figure for a paper written beside the report (--figure FILE), in the
// format that the file's extension names.
struct FigureExport {
  enum class Format { Png, Svg, Pdf };
  enum class Language { Japanese, English };
  enum class Subjects { Labels, Points, None };
  std::string file;
  Format format = Format::Pdf;
  int dim1 = 1;  // across; a dimension the study does not keep fails the run
  int dim2 = 2;  // up
  int widthMm = 160;
  int heightMm = 120;
  int dpi = 300;  // for PNG; PDF and SVG are vectors
  Language language = Language::Japanese;
  // None given: labels for up to plot::MostLabelledSubjects subjects, points above.
  std::optional<Subjects> subjects;
  std::string title;  // none when empty
};

// Bootstrap over subjects beside the report (--bootstrap B [--seed S]
// [--bootstrap-csv FILE]).
struct BootstrapRequest {
  int replicates = 0;  // B, 100..100000; 0 while only --seed or --bootstrap-csv was read
  std::uint64_t seed = 1;
  std::optional<std::string> csv;  // "-" is standard output
};

// How the data file is read (--input): the data file of the design, or the
// long format, one CSV row per judgement. Without --input a name ending in
// .csv is the long format (ReadsLongFormat).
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
  std::optional<FigureExport> figure;    // with Batch only
  std::optional<std::pair<int, int>> dims;  // --dims as given; the parser copies it into plot and figure
  std::optional<std::string> scoresCsv;  // with Batch only; "-" is standard output
  std::optional<BootstrapRequest> bootstrap;  // with Batch only
  std::string output;                    // with Merge: the data file to write
  // With Batch and Check: how the data file's bytes are taken (--encoding);
  // Detect when not given.
  analysis::DataEncoding encoding = analysis::DataEncoding::Detect;
  std::optional<InputFormat> input;      // with Batch and Check
  bool skipIncomplete = false;           // with Batch and Check: the long format's incomplete subjects left out
};

// True when the data file `name` is read in the long format: as `given`
// (--input) says, else for a name ending in .csv. The one rule of the batch,
// the check and the analysis window.
bool ReadsLongFormat(std::string_view name, std::optional<InputFormat> given = std::nullopt);

struct UsageProblem {
  std::string message;  // one line, no program name, no usage
};

using ParsedOrvikCommandLine = std::variant<OrvikCommandLine, UsageProblem>;

// `arguments` excludes the program itself.
ParsedOrvikCommandLine ParseOrvikCommandLine(const std::vector<std::string>& arguments);

// True when the job opens a window or draws with the window system's painter
// (a plot or figure export), and so needs the window program.
bool NeedsWindowSystem(const OrvikCommandLine& command);

// The text of --help; the first line is the synopsis.
std::string_view UsageText();

// Prints "orvik: MESSAGE" and the usage to standard error; returns 2.
int ReportUsageProblem(const UsageProblem& problem);

}  // namespace kit::orvik
