#include "orvik/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orvik/jobs.h"
#include "testing/named_cases.h"

namespace kit::orvik {

namespace {

// One row per command line: what it parses to, or the usage problem it gives
// (every usage problem makes the program exit with status 2).
struct Row {
  const char* name;
  std::vector<std::string> arguments;
  OrvikJob job;
  std::vector<std::string> names;
  std::vector<std::string> windowSystemOptions;
  std::string problem;  // empty when the line is accepted
};

Row Accepts(const char* name, std::vector<std::string> arguments, OrvikJob job, std::vector<std::string> names = {},
            std::vector<std::string> windowSystemOptions = {}) {
  return {name, std::move(arguments), job, std::move(names), std::move(windowSystemOptions), {}};
}

Row Rejects(const char* name, std::vector<std::string> arguments, std::string problem) {
  return {name, std::move(arguments), OrvikJob::Window, {}, {}, std::move(problem)};
}

std::vector<Row> Rows() {
  return {
      Accepts("NoArgumentsOpensTheWindow", {}, OrvikJob::Window),
      Accepts("OneNameFillsTheDataFile", {"d.txt"}, OrvikJob::Window, {"d.txt"}),
      Accepts("TwoNamesFillBothFiles", {"d.txt", "r.txt"}, OrvikJob::Window, {"d.txt", "r.txt"}),
      Accepts("LoneDashIsAName", {"-"}, OrvikJob::Window, {"-"}),
      Rejects("ThreeNamesAreTooMany", {"a", "b", "c"},
              "too many file names: the window takes a data file and a report file, 3 given: 'a' 'b' 'c'"),
      Accepts("SingleDashOptionsGoToTheWindowSystem", {"-platform", "offscreen", "d.txt", "r.txt"}, OrvikJob::Window,
              {"offscreen", "d.txt", "r.txt"}, {"-platform"}),
      Accepts("BatchTakesDataAndReport", {"--batch", "d.txt", "r.txt"}, OrvikJob::Batch, {"d.txt", "r.txt"}),
      Accepts("BatchOptionMayFollowTheNames", {"d.txt", "r.txt", "--batch"}, OrvikJob::Batch, {"d.txt", "r.txt"}),
      Accepts("BatchStandardStreams", {"--batch", "-", "-"}, OrvikJob::Batch, {"-", "-"}),
      Accepts("SameJobTwice", {"--batch", "a", "--batch", "b"}, OrvikJob::Batch, {"a", "b"}),
      Rejects("BatchWithoutNames", {"--batch"}, "--batch needs a data file and a report file; none given"),
      Rejects("BatchWithOneName", {"--batch", "d.txt"},
              "--batch needs a data file and a report file; only 'd.txt' given"),
      Rejects("BatchWithThreeNames", {"--batch", "a", "b", "c"},
              "--batch takes a data file and a report file; 3 given: 'a' 'b' 'c'"),
      Accepts("CheckTakesOneDataFile", {"--check", "d.txt"}, OrvikJob::Check, {"d.txt"}),
      Accepts("CheckReadsStandardInput", {"--check", "-"}, OrvikJob::Check, {"-"}),
      Rejects("CheckWithoutAName", {"--check"}, "--check needs one data file; none given"),
      Rejects("CheckWithTwoNames", {"--check", "d.txt", "r.txt"},
              "--check takes one data file; 2 given: 'd.txt' 'r.txt'"),
      Rejects("CheckWithAWindowSystemOption", {"--check", "-platform", "d.txt"}, "unknown option '-platform'"),
      Rejects("CheckAndBatch", {"--check", "d.txt", "--batch"}, "--check and --batch cannot be used together"),
      Rejects("PlotWithCheck", {"--check", "d.txt", "--plot", "p.png"}, "--plot goes with --batch"),
      Rejects("BatchWithAWindowSystemOption", {"--batch", "-x", "a", "b"}, "unknown option '-x'"),
      Accepts("Help", {"--help"}, OrvikJob::Help),
      Accepts("ShortHelp", {"-h"}, OrvikJob::Help),
      Rejects("HelpWithAName", {"--help", "extra"}, "--help takes no other arguments; given: 'extra'"),
      Accepts("Version", {"--version"}, OrvikJob::Version),
      Rejects("VersionWithAName", {"--version", "x"}, "--version takes no other arguments; given: 'x'"),
      Rejects("UnknownLongOption", {"--bogus"}, "unknown option '--bogus'"),
      Rejects("UnknownLongOptionAfterAName", {"data.txt", "--bogus"}, "unknown option '--bogus'"),
      Rejects("PlotWithoutBatch", {"--plot", "p.png"}, "--plot goes with --batch"),
      Rejects("PlotWithUnknownExtension", {"--batch", "a", "b", "--plot", "p.jpg"},
              "--plot needs a file name ending in .png, .svg or .pdf: 'p.jpg'"),
      Rejects("PlotWithoutFile", {"--batch", "a", "b", "--plot"}, "--plot needs a value"),
      Rejects("DimsWithoutPlot", {"--batch", "a", "b", "--dims", "1,3"}, "--dims and --size go with --plot"),
      Rejects("DimsNotAPair", {"--batch", "a", "b", "--plot", "p.png", "--dims", "1"},
              "--dims needs two whole numbers such as 1,2: '1'"),
      Rejects("DimsWithALetter", {"--batch", "a", "b", "--plot", "p.png", "--dims=1,x"},
              "--dims needs two whole numbers such as 1,2: '1,x'"),
      Rejects("SizeZero", {"--batch", "a", "b", "--plot", "p.png", "--size", "0x700"},
              "--size needs WIDTHxHEIGHT in pixels, each from 1 to 16384: '0x700'"),
      Rejects("SizeTooLarge", {"--batch", "a", "b", "--plot", "p.png", "--size", "20000x10"},
              "--size needs WIDTHxHEIGHT in pixels, each from 1 to 16384: '20000x10'"),
      Rejects("SizeWithPdf", {"--batch", "a", "b", "--plot", "p.pdf", "--size", "10x10"},
              "--size is for .png and .svg; a PDF is one A4 page"),
      Rejects("ScoresCsvWithoutBatch", {"d.txt", "--scores-csv", "s.csv"}, "--scores-csv goes with --batch"),
      Rejects("ScoresCsvAndReportBothOnStandardOutput", {"--batch", "d.txt", "-", "--scores-csv", "-"},
              "the report and --scores-csv cannot both go to standard output"),
      Accepts("MergeTwoFiles", {"--merge", "a.txt", "b.txt", "--output", "d.txt"}, OrvikJob::Merge, {"a.txt", "b.txt"}),
      Rejects("MergeWithoutOutput", {"--merge", "a.txt"}, "--merge needs --output DATAFILE"),
      Rejects("MergeWithoutInputs", {"--merge", "--output", "d.txt"},
              "--merge needs one or more response files; none given"),
      Rejects("MergeToStandardOutput", {"--merge", "a.txt", "--output", "-"},
              "--output needs the name of the data file to write"),
      Rejects("OutputWithoutMerge", {"--batch", "a", "b", "--output", "d.txt"}, "--output goes with --merge"),
      Rejects("TwoJobs", {"--batch", "a", "b", "--help"}, "--batch and --help cannot be used together"),
      Accepts("InputLongWithBatch", {"--batch", "r.txt", "o.txt", "--input", "long"}, OrvikJob::Batch,
              {"r.txt", "o.txt"}),
      Accepts("InputDataWithCheck", {"--check", "--input=data", "d.csv"}, OrvikJob::Check, {"d.csv"}),
      Accepts("SkipIncompleteWithBatch", {"--batch", "r.csv", "o.txt", "--skip-incomplete"}, OrvikJob::Batch,
              {"r.csv", "o.txt"}),
      Rejects("InputOtherThanLongOrData", {"--batch", "a", "b", "--input", "wide"}, "--input needs long or data: 'wide'"),
      Rejects("InputWithoutAValue", {"--check", "a", "--input"}, "--input needs a value"),
      Rejects("InputWithMerge", {"--merge", "a", "--output", "d.txt", "--input", "long"},
              "--input goes with --batch or --check"),
      Rejects("SkipIncompleteWithCheck", {"--check", "r.csv", "--skip-incomplete"},
              "--skip-incomplete goes with --batch"),
      Rejects("SkipIncompleteTakesNoValue", {"--batch", "a", "b", "--skip-incomplete=yes"},
              "--skip-incomplete takes no value"),
  };
}

class CommandLineTable : public test_support::NamedCaseTest<Row> {};

TEST_P(CommandLineTable, ParsesAsExpected) {
  const Row& row = GetParam();
  std::string shown = "orvik";
  for (const std::string& argument : row.arguments) shown += " '" + argument + "'";
  SCOPED_TRACE(shown);
  const ParsedOrvikCommandLine parsed = ParseOrvikCommandLine(row.arguments);
  if (!row.problem.empty()) {
    const auto* problem = std::get_if<UsageProblem>(&parsed);
    ASSERT_NE(problem, nullptr) << "accepted, expected the usage problem: " << row.problem;
    EXPECT_EQ(problem->message, row.problem);
    return;
  }
  const auto* command = std::get_if<OrvikCommandLine>(&parsed);
  ASSERT_NE(command, nullptr) << "usage problem: " << std::get<UsageProblem>(parsed).message;
  EXPECT_EQ(static_cast<int>(command->job), static_cast<int>(row.job));
  EXPECT_EQ(command->names, row.names);
  EXPECT_EQ(command->windowSystemOptions, row.windowSystemOptions);
  EXPECT_FALSE(command->plot.has_value());
  EXPECT_FALSE(command->scoresCsv.has_value());
}

TEST(OrvikCommandLine, InputFormatAndSkipIncompleteAreKept) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<InputFormat> input;
    bool skipIncomplete;
  };
  const Case cases[] = {
      {{"--batch", "r.csv", "o.txt"}, std::nullopt, false},
      {{"--batch", "r.txt", "o.txt", "--input", "long", "--skip-incomplete"}, InputFormat::Long, true},
      {{"--check", "r.csv", "--input=data"}, InputFormat::Data, false},
  };
  for (const Case& c : cases) {
    const ParsedOrvikCommandLine parsed = ParseOrvikCommandLine(c.arguments);
    const auto* command = std::get_if<OrvikCommandLine>(&parsed);
    ASSERT_NE(command, nullptr) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(command->input, c.input) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(command->skipIncomplete, c.skipIncomplete) << ::testing::PrintToString(c.arguments);
  }
}

TEST(OrvikCommandLine, ScoresCsvNeedsNoWindowSystem) {
  const ParsedOrvikCommandLine parsed = ParseOrvikCommandLine({"--batch", "d.txt", "r.txt", "--scores-csv", "-"});
  const auto* command = std::get_if<OrvikCommandLine>(&parsed);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->scoresCsv, "-");
  EXPECT_FALSE(NeedsWindowSystem(*command));
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTable, test_support::NamedCases(Rows()), test_support::CaseName);

struct PlotRow {
  const char* name;
  std::vector<std::string> arguments;
  PlotExport expected;
};

class PlotOptionTable : public test_support::NamedCaseTest<PlotRow> {};

TEST_P(PlotOptionTable, ParsesTheExport) {
  const PlotRow& row = GetParam();
  const ParsedOrvikCommandLine parsed = ParseOrvikCommandLine(row.arguments);
  const auto* command = std::get_if<OrvikCommandLine>(&parsed);
  ASSERT_NE(command, nullptr) << "usage problem: " << std::get<UsageProblem>(parsed).message;
  ASSERT_TRUE(command->plot.has_value());
  const PlotExport& plot = *command->plot;
  EXPECT_EQ(command->job, OrvikJob::Batch);
  EXPECT_EQ(command->names, (std::vector<std::string>{"d.txt", "r.txt"}));
  EXPECT_EQ(plot.file, row.expected.file);
  EXPECT_EQ(plot.format, row.expected.format);
  EXPECT_EQ(plot.dim1, row.expected.dim1);
  EXPECT_EQ(plot.dim2, row.expected.dim2);
  EXPECT_EQ(plot.width, row.expected.width);
  EXPECT_EQ(plot.height, row.expected.height);
  EXPECT_TRUE(NeedsWindowSystem(*command));
}

using Format = PlotExport::Format;

INSTANTIATE_TEST_SUITE_P(
    Arguments, PlotOptionTable,
    test_support::NamedCases({
        PlotRow{"PngWithDefaults", {"--batch", "d.txt", "r.txt", "--plot", "p.png"}, {"p.png", Format::Png, 1, 2, 1000, 700}},
        PlotRow{"SvgWithEquals", {"--plot=p.SVG", "--batch", "d.txt", "r.txt"}, {"p.SVG", Format::Svg, 1, 2, 1000, 700}},
        PlotRow{"PdfWithDims", {"--batch", "d.txt", "r.txt", "--plot", "p.pdf", "--dims", "3,1"},
                {"p.pdf", Format::Pdf, 3, 1, 1000, 700}},
        PlotRow{"DimsOutsideTheSolutionsAreKeptForClamping",
                {"--batch", "d.txt", "r.txt", "--plot", "p.png", "--dims=-4,70"},
                {"p.png", Format::Png, -4, 70, 1000, 700}},
        PlotRow{"SizeGiven", {"--batch", "d.txt", "r.txt", "--plot", "p.png", "--size", "1920x1080"},
                {"p.png", Format::Png, 1, 2, 1920, 1080}}}),
    test_support::CaseName);

TEST(OrvikCommandLine, OnlyTheWindowNeedsTheWindowSystem) {
  for (OrvikJob job : {OrvikJob::Window, OrvikJob::Batch, OrvikJob::Check, OrvikJob::Help, OrvikJob::Version}) {
    OrvikCommandLine command;
    command.job = job;
    EXPECT_EQ(NeedsWindowSystem(command), job == OrvikJob::Window) << "job " << static_cast<int>(job);
  }
}

// Whether the window job can hope for a display, judged from the environment
// before the window system is loaded.
TEST(OrvikCommandLine, NoDisplayIsToldBeforeTheWindowSystemStarts) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::pair<const char*, const char*>> environment;  // all others unset
    std::optional<std::string> reason;
  };
  const std::string notSet = "DISPLAY and WAYLAND_DISPLAY are not set";
  const Case cases[] = {
      {"window without any display", {"d.txt"}, {}, notSet},
      {"window with an empty DISPLAY", {}, {{"DISPLAY", ""}}, notSet},
      {"window with DISPLAY", {}, {{"DISPLAY", ":0"}}, std::nullopt},
      {"window with WAYLAND_DISPLAY", {}, {{"WAYLAND_DISPLAY", "wayland-0"}}, std::nullopt},
      {"window on a platform named in the environment", {}, {{"QT_QPA_PLATFORM", "offscreen"}}, std::nullopt},
      {"window on a platform named as an option", {"-platform", "offscreen"}, {}, std::nullopt},
      {"batch needs no display", {"--batch", "d.txt", "r.txt"}, {}, std::nullopt},
      {"check needs no display", {"--check", "d.txt"}, {}, std::nullopt},
  };
  const char* variables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  std::vector<std::optional<std::string>> saved;
  for (const char* variable : variables) {
    const char* value = std::getenv(variable);
    saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  }
  for (const Case& c : cases) {
    for (const char* variable : variables) unsetenv(variable);
    for (auto [variable, value] : c.environment) setenv(variable, value, 1);
    const ParsedOrvikCommandLine parsed = ParseOrvikCommandLine(c.arguments);
    ASSERT_TRUE(std::holds_alternative<OrvikCommandLine>(parsed)) << c.name;
    EXPECT_EQ(NoDisplayReason(std::get<OrvikCommandLine>(parsed)), c.reason) << c.name;
  }
  for (std::size_t i = 0; i < std::size(variables); ++i) {
    if (saved[i]) setenv(variables[i], saved[i]->c_str(), 1);
    else unsetenv(variables[i]);
  }
}

TEST(OrvikCommandLine, UsageNamesEveryOption) {
  EXPECT_TRUE(UsageText().starts_with("Usage: orvik [DATAFILE [REPORTFILE]]\n"));
  for (const char* option : {"--batch", "--check", "--merge", "--output", "--plot", "--dims", "--size", "--scores-csv",
                             "--input", "--skip-incomplete", "--help", "--version"})
    EXPECT_NE(UsageText().find(option), std::string_view::npos) << option;
}

}  // namespace

}  // namespace kit::orvik
