/*
 * Lists file names against the export format ExportFormatOf should find from their extension. Only
 * .png, .svg or .pdf at the very end of the name counts, in any letter case and with or without a
 * stem before it. A name with no extension, another extension, no dot, a later extension or a
 * trailing blank gives nullopt.
 */
#include "plot/export_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "testing/named_cases.h"

namespace kit::plot {

namespace {

struct ExtensionRow {
  const char* name;
  std::string_view file;
  // nullopt where the name names no export format.
  std::optional<ExportFormat> format;
};

class FormatOfAFileName : public test_support::NamedCaseTest<ExtensionRow> {};

TEST_P(FormatOfAFileName, IsTheOneItsExtensionNames) { EXPECT_EQ(ExportFormatOf(GetParam().file), GetParam().format); }

INSTANTIATE_TEST_SUITE_P(
    Names, FormatOfAFileName,
    test_support::NamedCases<ExtensionRow>({
        {"Png", "plot.png", ExportFormat::Png},
        {"Svg", "figure.svg", ExportFormat::Svg},
        {"Pdf", "figure.pdf", ExportFormat::Pdf},
        {"UpperCase", "REPORT.PDF", ExportFormat::Pdf},
        {"MixedCase", "p.SvG", ExportFormat::Svg},
        {"InAFolderWithADot", "out.d/plot.png", ExportFormat::Png},
        {"TheExtensionAlone", ".png", ExportFormat::Png},
        {"NoExtension", "plot", std::nullopt},
        {"Empty", "", std::nullopt},
        {"ShorterThanAnExtension", "ng", std::nullopt},
        {"AnotherExtension", "plot.jpg", std::nullopt},
        {"TheExtensionWithoutItsDot", "plotpng", std::nullopt},
        {"TheExtensionInTheMiddle", "plot.png.txt", std::nullopt},
        {"ATrailingBlank", "plot.png ", std::nullopt},
    }),
    test_support::CaseName);

}  // namespace

}  // namespace kit::plot
