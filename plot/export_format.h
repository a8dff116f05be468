#pragma once

#include <optional>
#include <string_view>

namespace kit::plot {

// The file formats the plot and the figure are written in.
enum class ExportFormat { Png, Svg, Pdf };

// The format a file name's extension names: ".png", ".svg" or ".pdf" at its
// end, in any mix of upper and lower case (a name typed as REPORT.PDF is
// meant as a PDF); nothing for any other name.
std::optional<ExportFormat> ExportFormatOf(std::string_view fileName);

}  // namespace kit::plot
