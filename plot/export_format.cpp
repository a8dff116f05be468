/*
 * Maps a file name's ending to an export format by comparing its last characters with each known
 * extension in turn, folding only the ASCII capitals A to Z to lower case.
 */
#include "plot/export_format.h"

#include <array>
#include <utility>

namespace kit::plot {

std::optional<ExportFormat> ExportFormatOf(std::string_view fileName) {
  static constexpr std::array<std::pair<std::string_view, ExportFormat>, 3> Extensions{
      {{".png", ExportFormat::Png}, {".svg", ExportFormat::Svg}, {".pdf", ExportFormat::Pdf}}};
  for (const auto& [extension, format] : Extensions) {
    // A name shorter than an extension cannot end with it, while the bare name ".pdf" still
    // matches.
    if (fileName.size() < extension.size()) continue;
    const std::string_view end = fileName.substr(fileName.size() - extension.size());
    bool same = true;
    for (std::size_t i = 0; i < end.size(); ++i) {
      const char c = end[i] >= 'A' && end[i] <= 'Z' ? static_cast<char>(end[i] - 'A' + 'a') : end[i];
      same = same && c == extension[i];
    }
    if (same) return format;
  }
  return std::nullopt;
}

}  // namespace kit::plot
