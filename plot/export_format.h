#pragma once

#include <optional>
#include <string_view>

namespace kit::plot {

// What an export of the plot or the figure is asked for, in the terms the
// command line and the plot library share: the file format, and the figure's
// language and how it shows the subjects.

// The file formats the plot and the figure are written in.
enum class ExportFormat { Png, Svg, Pdf };

// The language of the figure's texts.
enum class FigureLanguage { Japanese, English };

// How the figure shows the subjects: with their labels, as points, or not at all.
enum class SubjectMarks { Labels, Points, None };

// The format a file name's extension names: ".png", ".svg" or ".pdf" at its
// end, in any mix of upper and lower case (a name typed as REPORT.PDF is
// meant as a PDF); nothing for any other name.
std::optional<ExportFormat> ExportFormatOf(std::string_view fileName);

}  // namespace kit::plot
