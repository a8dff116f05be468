/*
 * Checks ParseOrvikCommandLine with tables of command lines. Each Row gives a command line and
 * either the job, names and window-system options it yields, or the exact usage problem text.
 * PlotRow, FigureRow and BootstrapRow check the export and bootstrap settings that only a batch
 * takes. NamedCaseTest and NamedCases run each row as its own parameterised case, named through
 * CaseName. The remaining tests cover ReadsLongFormat, NeedsWindowSystem, NoDisplayReason, whose
 * answer depends on DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, and UsageText.
 */
#include "orvik/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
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
  // Read only when problem is empty; for a rejected row, job, names and window-system options are
  // never compared.
  OrvikJob job;
  std::vector<std::string> names;
  // Holds only the dash word itself: the value after it, such as offscreen, still lands in names,
  // as the SingleDashOptions row shows.
  std::vector<std::string> windowSystemOptions;
  std::string problem;  // empty when the line is accepted
};

// An accepted row; names and window-system options default to empty, and problem is left empty.
Row Accepts(const char* name, std::vector<std::string> arguments, OrvikJob job, std::vector<std::string> names = {},
            std::vector<std::string> windowSystemOptions = {}) {
  return {name, std::move(arguments), job, std::move(names), std::move(windowSystemOptions), {}};
}

// A rejected row with the exact usage problem text the parser must give.
Row Rejects(const char* name, std::vector<std::string> arguments, std::string problem) {
  return {name, std::move(arguments), OrvikJob::Window, {}, {}, std::move(problem)};
}

// Rules the table fixes. Options may come before or after the names, and --opt=value means the
// same as --opt value. A lone - is a name. The same job twice is accepted, but two different jobs
// are refused. A single-dash word goes to the window system only for the window job; --check and
// --batch reject it as an unknown option. The window takes at most two names, --batch exactly two,
// --check exactly one.
std::vector<Row> Rows() {
  // Ranges are inclusive at both ends: --size 1 to 16384, --figure-size 20 to 1000 mm, --dpi 50 to
  // 2400, --bootstrap 100 to 100000, --seed any unsigned 64-bit value written in plain digits.
  // Values that are signed, written with an exponent or a letter, or too large for the type are
  // quoted back as given. For example, 1000 mm is about 39.37 inches, and at 600 dpi that makes
  // about 23622 pixels, over 16384, so that row is refused.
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
      Rejects("FigureWithoutBatch", {"d.txt", "--figure", "f.pdf"}, "--figure goes with --batch"),
      Rejects("FigureToStandardOutput", {"--batch", "a", "b", "--figure", "-"},
              "--figure writes a file, not standard output: '-'"),
      Rejects("FigureWithUnknownExtension", {"--batch", "a", "b", "--figure", "f.eps"},
              "--figure needs a file name ending in .pdf, .svg or .png: 'f.eps'"),
      Rejects("FigureSizeWithoutFigure", {"--batch", "a", "b", "--plot", "p.png", "--figure-size", "80x60mm"},
              "--figure-size goes with --figure"),
      Rejects("DpiWithoutFigure", {"--batch", "a", "b", "--dpi", "300"}, "--dpi goes with --figure"),
      Rejects("LangWithoutFigure", {"--batch", "a", "b", "--lang", "en"}, "--lang goes with --figure"),
      Rejects("SubjectsWithoutFigure", {"--batch", "a", "b", "--subjects", "none"}, "--subjects goes with --figure"),
      Rejects("TitleWithoutFigure", {"--batch", "a", "b", "--title", "T"}, "--title goes with --figure"),
      Rejects("FigureSizeWithoutMillimetres", {"--batch", "a", "b", "--figure", "f.pdf", "--figure-size", "160x120"},
              "--figure-size needs WIDTHxHEIGHTmm, each from 20 to 1000 millimetres, such as 160x120mm: '160x120'"),
      Rejects("FigureSizeBelow20mm", {"--batch", "a", "b", "--figure", "f.pdf", "--figure-size", "19x120mm"},
              "--figure-size needs WIDTHxHEIGHTmm, each from 20 to 1000 millimetres, such as 160x120mm: '19x120mm'"),
      Rejects("FigureSizeAbove1000mm", {"--batch", "a", "b", "--figure", "f.pdf", "--figure-size", "160x1001mm"},
              "--figure-size needs WIDTHxHEIGHTmm, each from 20 to 1000 millimetres, such as 160x120mm: "
              "'160x1001mm'"),
      Rejects("DpiBelow50", {"--batch", "a", "b", "--figure", "f.png", "--dpi", "49"},
              "--dpi needs a whole number of dots per inch from 50 to 2400: '49'"),
      Rejects("DpiAbove2400", {"--batch", "a", "b", "--figure", "f.png", "--dpi", "2401"},
              "--dpi needs a whole number of dots per inch from 50 to 2400: '2401'"),
      Rejects("DpiWithPdf", {"--batch", "a", "b", "--figure", "f.pdf", "--dpi", "600"},
              "--dpi is for a .png figure; a PDF or SVG figure is drawn in vectors"),
      Rejects("PngOfMoreThan16384PixelsASide", {"--batch", "a", "b", "--figure", "f.png", "--figure-size",
                                                "1000x100mm", "--dpi", "600"},
              "--figure-size 1000x100mm at --dpi 600 is more than 16384 pixels a side"),
      Rejects("LangOtherThanJaOrEn", {"--batch", "a", "b", "--figure", "f.pdf", "--lang", "de"},
              "--lang needs ja or en: 'de'"),
      Rejects("SubjectsOtherThanTheThree", {"--batch", "a", "b", "--figure", "f.pdf", "--subjects", "all"},
              "--subjects needs labels, points or none: 'all'"),
      Rejects("FigureDimsTheSame", {"--batch", "a", "b", "--figure", "f.pdf", "--dims", "2,2"},
              "--dims for --figure needs two different dimensions, each 1 or more: '2,2'"),
      Rejects("FigureDimsBelowOne", {"--batch", "a", "b", "--figure", "f.pdf", "--dims", "0,2"},
              "--dims for --figure needs two different dimensions, each 1 or more: '0,2'"),
      Rejects("FigureWithSizeButNoPlot", {"--batch", "a", "b", "--figure", "f.pdf", "--size", "10x10"},
              "--dims and --size go with --plot"),
      Rejects("BootstrapWithoutBatch", {"d.txt", "--bootstrap", "1000"}, "--bootstrap goes with --batch"),
      Rejects("BootstrapWithCheck", {"--check", "d.txt", "--bootstrap", "1000"}, "--bootstrap goes with --batch"),
      Rejects("BootstrapWithoutANumber", {"--batch", "a", "b", "--bootstrap"}, "--bootstrap needs a value"),
      Rejects("BootstrapBelow100", {"--batch", "a", "b", "--bootstrap", "99"},
              "--bootstrap needs a number of replicates from 100 to 100000: '99'"),
      Rejects("BootstrapAbove100000", {"--batch", "a", "b", "--bootstrap=100001"},
              "--bootstrap needs a number of replicates from 100 to 100000: '100001'"),
      Rejects("BootstrapNegative", {"--batch", "a", "b", "--bootstrap", "-1000"},
              "--bootstrap needs a number of replicates from 100 to 100000: '-1000'"),
      Rejects("BootstrapNotAWholeNumber", {"--batch", "a", "b", "--bootstrap", "1e3"},
              "--bootstrap needs a number of replicates from 100 to 100000: '1e3'"),
      Rejects("BootstrapBeyondTheIntegers", {"--batch", "a", "b", "--bootstrap", "99999999999999999999"},
              "--bootstrap needs a number of replicates from 100 to 100000: '99999999999999999999'"),
      Rejects("SeedWithoutBootstrap", {"--batch", "a", "b", "--seed", "3"}, "--seed goes with --bootstrap"),
      Rejects("BootstrapCsvWithoutBootstrap", {"--batch", "a", "b", "--bootstrap-csv", "b.csv"},
              "--bootstrap-csv goes with --bootstrap"),
      Rejects("SeedWithoutBatch", {"d.txt", "--seed", "3"}, "--seed goes with --batch"),
      Rejects("SeedNegative", {"--batch", "a", "b", "--bootstrap", "100", "--seed", "-1"},
              "--seed needs a whole number from 0 to 18446744073709551615: '-1'"),
      Rejects("SeedWithAPlus", {"--batch", "a", "b", "--bootstrap", "100", "--seed", "+1"},
              "--seed needs a whole number from 0 to 18446744073709551615: '+1'"),
      Rejects("SeedEmpty", {"--batch", "a", "b", "--bootstrap", "100", "--seed="},
              "--seed needs a whole number from 0 to 18446744073709551615: ''"),
      Rejects("SeedBeyond64Bits", {"--batch", "a", "b", "--bootstrap", "100", "--seed", "18446744073709551616"},
              "--seed needs a whole number from 0 to 18446744073709551615: '18446744073709551616'"),
      Rejects("SeedWithALetter", {"--batch", "a", "b", "--bootstrap", "100", "--seed", "12a"},
              "--seed needs a whole number from 0 to 18446744073709551615: '12a'"),
      Rejects("BootstrapCsvWithoutAName", {"--batch", "a", "b", "--bootstrap", "100", "--bootstrap-csv="},
              "--bootstrap-csv needs a file name, or - for standard output"),
      Rejects("BootstrapCsvAndReportBothOnStandardOutput",
              {"--batch", "d.txt", "-", "--bootstrap", "100", "--bootstrap-csv", "-"},
              "the report and --bootstrap-csv cannot both go to standard output"),
      Rejects("ScoresCsvAndBootstrapCsvBothOnStandardOutput",
              {"--batch", "d.txt", "r.txt", "--scores-csv", "-", "--bootstrap", "100", "--bootstrap-csv", "-"},
              "--scores-csv and --bootstrap-csv cannot both go to standard output"),
      Rejects("EncodingOtherThanShiftJisOrUtf8", {"--check", "d.txt", "--encoding", "latin-1"},
              "--encoding needs shift-jis or utf-8: 'latin-1'"),
      Rejects("EncodingWithTheWindow", {"d.txt", "--encoding=utf-8"}, "--encoding goes with --batch or --check"),
      Rejects("EncodingWithMerge", {"--merge", "a.txt", "--output", "d.txt", "--encoding", "utf-8"},
              "--encoding goes with --batch or --check"),
      Accepts("InputLongWithBatch", {"--batch", "r.txt", "o.txt", "--input", "long"}, OrvikJob::Batch,
              {"r.txt", "o.txt"}),
      Accepts("InputDataWithCheck", {"--check", "--input=data", "d.csv"}, OrvikJob::Check, {"d.csv"}),
      Accepts("SkipIncompleteWithBatch", {"--batch", "r.csv", "o.txt", "--skip-incomplete"}, OrvikJob::Batch,
              {"r.csv", "o.txt"}),
      Rejects("InputOtherThanLongOrData", {"--batch", "a", "b", "--input", "wide"}, "--input needs long or data: 'wide'"),
      Rejects("InputWithoutAValue", {"--check", "a", "--input"}, "--input needs a value"),
      Rejects("InputWithMerge", {"--merge", "a", "--output", "d.txt", "--input", "long"},
              "--input goes with --batch or --check"),
      Accepts("SkipIncompleteWithCheck", {"--check", "r.csv", "--skip-incomplete"}, OrvikJob::Check, {"r.csv"}),
      Accepts("SkipIncompleteWithAnUpperCaseCsvName", {"--batch", "R.CSV", "o.txt", "--skip-incomplete"},
              OrvikJob::Batch, {"R.CSV", "o.txt"}),
      Accepts("SkipIncompleteWithInputLongForAnyName", {"--check", "--input", "long", "-", "--skip-incomplete"},
              OrvikJob::Check, {"-"}),
      Rejects("SkipIncompleteWithADataFileInTheBatch", {"--batch", "d.txt", "o.txt", "--skip-incomplete"},
              "--skip-incomplete is for the long format, and 'd.txt' is read as a data file (--input long reads it "
              "in the long format)"),
      Rejects("SkipIncompleteWithADataFileInTheCheck", {"--check", "--skip-incomplete", "d.txt"},
              "--skip-incomplete is for the long format, and 'd.txt' is read as a data file (--input long reads it "
              "in the long format)"),
      Rejects("SkipIncompleteWithStandardInputReadAsADataFile", {"--batch", "-", "o.txt", "--skip-incomplete"},
              "--skip-incomplete is for the long format, and '-' is read as a data file (--input long reads it in "
              "the long format)"),
      Rejects("SkipIncompleteWithInputData", {"--batch", "r.csv", "o.txt", "--input=data", "--skip-incomplete"},
              "--skip-incomplete is for the long format, and 'r.csv' is read as a data file"),
      Rejects("SkipIncompleteWithMerge", {"--merge", "a", "--output", "d.txt", "--skip-incomplete"},
              "--skip-incomplete goes with --batch or --check"),
      Rejects("SkipIncompleteWithTheWindow", {"r.csv", "--skip-incomplete"},
              "--skip-incomplete goes with --batch or --check"),
      Rejects("SkipIncompleteTakesNoValue", {"--batch", "a", "b", "--skip-incomplete=yes"},
              "--skip-incomplete takes no value"),
  };
}

// Besides the ranges, the rows fix what each option needs. --skip-incomplete is accepted only when
// the data name is read in the long format, that is a .csv name in any case or --input long; a
// plain - counts as a data file. The report, --scores-csv and --bootstrap-csv may not share
// standard output in any pair. --merge needs --output naming a real file.
class CommandLineTable : public test_support::NamedCaseTest<Row> {};

// Each row runs as its own case named by Row::name.
TEST_P(CommandLineTable, ParsesAsExpected) {
  const Row& row = GetParam();
  std::string shown = "orvik";
  // Builds the quoted command line for the trace, so a failing row shows its arguments exactly,
  // spaces and all.
  for (const std::string& argument : row.arguments) shown += " '" + argument + "'";
  SCOPED_TRACE(shown);
  const ParsedOrvikCommandLine parsed = ParseOrvikCommandLine(row.arguments);
  // A rejected row must give the exact message, not just any usage problem.
  if (!row.problem.empty()) {
    const auto* problem = std::get_if<UsageProblem>(&parsed);
    ASSERT_NE(problem, nullptr) << "accepted, expected the usage problem: " << row.problem;
    EXPECT_EQ(problem->message, row.problem);
    return;
  }
  const auto* command = std::get_if<OrvikCommandLine>(&parsed);
  ASSERT_NE(command, nullptr) << "usage problem: " << std::get<UsageProblem>(parsed).message;
  // Compared as ints, so a mismatch prints the two numbers.
  EXPECT_EQ(static_cast<int>(command->job), static_cast<int>(row.job));
  EXPECT_EQ(command->names, row.names);
  EXPECT_EQ(command->windowSystemOptions, row.windowSystemOptions);
  // No accepted row in the table gives --plot, --figure, --scores-csv or --bootstrap, so none of
  // them may be set.
  EXPECT_FALSE(command->plot.has_value());
  EXPECT_FALSE(command->figure.has_value());
  EXPECT_FALSE(command->scoresCsv.has_value());
  EXPECT_FALSE(command->bootstrap.has_value());
}

// With no --input the field stays empty even for a .csv name. Reading a .csv in the long format
// comes from ReadsLongFormat, not from this field.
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

// The rule that the batch, the check and the analysis window share.
TEST(OrvikCommandLine, TheLongFormatIsReadForACsvNameOrAsInputSays) {
  struct Case {
    const char* name;
    std::optional<InputFormat> input;
    bool longFormat;
  };
  const Case cases[] = {
      {"study.csv", std::nullopt, true},   {"/a/b/STUDY.Csv", std::nullopt, true},
      {"study.txt", std::nullopt, false},  {"study.csv.txt", std::nullopt, false},
      {"-", std::nullopt, false},          {"csv", std::nullopt, false},
      {"study.csv", InputFormat::Data, false}, {"study.log", InputFormat::Long, true},
      {"-", InputFormat::Long, true},
  };
  // Only a final .csv ending counts, in any case; a bare "csv" or "study.csv.txt" does not. - is a
  // data file unless --input long says otherwise, and --input overrides the name either way.
  for (const Case& c : cases)
    EXPECT_EQ(ReadsLongFormat(c.name, c.input), c.longFormat)
        << c.name << " with --input " << (c.input ? (*c.input == InputFormat::Long ? "long" : "data") : "(none)");
}

TEST(OrvikCommandLine, ScoresCsvNeedsNoWindowSystem) {
  // The scores CSV alone goes to standard output, beside a report file.
  const ParsedOrvikCommandLine parsed = ParseOrvikCommandLine({"--batch", "d.txt", "r.txt", "--scores-csv", "-"});
  const auto* command = std::get_if<OrvikCommandLine>(&parsed);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->scoresCsv, "-");
  // A CSV of scores is written without drawing, so the batch needs no display.
  EXPECT_FALSE(NeedsWindowSystem(*command));
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTable, test_support::NamedCases(Rows()), test_support::CaseName);

// Without --encoding the encoding is detected. The value is matched without regard to case, and
// --encoding may come before the job.
TEST(OrvikCommandLine, EncodingIsDetectedUnlessGiven) {
  const struct {
    std::vector<std::string> arguments;
    analysis::DataEncoding encoding;
  } cases[] = {
      {{"--check", "d.txt"}, analysis::DataEncoding::Detect},
      {{"--check", "d.txt", "--encoding", "utf-8"}, analysis::DataEncoding::Utf8},
      {{"--batch", "d.txt", "r.txt", "--encoding=Shift-JIS"}, analysis::DataEncoding::ShiftJis},
      {{"--encoding", "UTF-8", "--batch", "d.txt", "r.txt"}, analysis::DataEncoding::Utf8},
  };
  for (const auto& c : cases) {
    const ParsedOrvikCommandLine parsed = ParseOrvikCommandLine(c.arguments);
    const auto* command = std::get_if<OrvikCommandLine>(&parsed);
    ASSERT_NE(command, nullptr) << c.arguments.back();
    // The last argument labels the failing case.
    EXPECT_EQ(static_cast<int>(command->encoding), static_cast<int>(c.encoding)) << c.arguments.back();
  }
}

struct PlotRow {
  const char* name;
  std::vector<std::string> arguments;
  PlotExport expected;
};

class PlotOptionTable : public test_support::NamedCaseTest<PlotRow> {};

// Every row is a batch with the names d.txt and r.txt, so those are checked once here.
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
  // Drawing the plot needs the window system, unlike a plain batch.
  EXPECT_TRUE(NeedsWindowSystem(*command));
}

using Format = PlotExport::Format;

// Defaults are dimensions 1 and 2 at 1000x700. The extension is matched in any case but the file
// name is kept as written. Plot dimensions are not range-checked here, even negative ones, unlike
// a figure's.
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

struct FigureRow {
  const char* name;
  std::vector<std::string> arguments;
  FigureExport expected;
  // When set, --plot was given beside --figure, and the plot must get the same dimensions.
  std::optional<std::pair<int, int>> plotDims;  // with --plot beside the figure
};

class FigureOptionTable : public test_support::NamedCaseTest<FigureRow> {};

TEST_P(FigureOptionTable, ParsesTheFigure) {
  const FigureRow& row = GetParam();
  const ParsedOrvikCommandLine parsed = ParseOrvikCommandLine(row.arguments);
  const auto* command = std::get_if<OrvikCommandLine>(&parsed);
  ASSERT_NE(command, nullptr) << "usage problem: " << std::get<UsageProblem>(parsed).message;
  ASSERT_TRUE(command->figure.has_value());
  const FigureExport& figure = *command->figure;
  const FigureExport& expected = row.expected;
  EXPECT_EQ(command->job, OrvikJob::Batch);
  EXPECT_EQ(figure.file, expected.file);
  EXPECT_EQ(figure.format, expected.format);
  // Pairs compare both values at once and print them together on failure.
  EXPECT_EQ(std::pair(figure.dim1, figure.dim2), std::pair(expected.dim1, expected.dim2));
  EXPECT_EQ(std::pair(figure.widthMm, figure.heightMm), std::pair(expected.widthMm, expected.heightMm));
  EXPECT_EQ(figure.dpi, expected.dpi);
  EXPECT_EQ(figure.language, expected.language);
  EXPECT_EQ(figure.subjects, expected.subjects);
  EXPECT_EQ(figure.title, expected.title);
  // A figure needs the window system, as a plot does.
  EXPECT_TRUE(NeedsWindowSystem(*command));
  // A single --dims serves both exports when --plot and --figure are both given.
  if (row.plotDims) {
    ASSERT_TRUE(command->plot.has_value());
    EXPECT_EQ(std::pair(command->plot->dim1, command->plot->dim2), *row.plotDims);
  } else {
    EXPECT_FALSE(command->plot.has_value());
  }
}

// Every field other than file and format keeps FigureExport's own default, so each row states only
// what it changes.
FigureExport Figure(const char* file, FigureExport::Format format) {
  FigureExport figure;
  figure.file = file;
  figure.format = format;
  return figure;
}

// Takes a plain function pointer, so only capture-free lambdas fit; the figure is changed on a
// copy and returned.
FigureExport With(FigureExport figure, void (*change)(FigureExport&)) {
  change(figure);
  return figure;
}

using FigureFormat = FigureExport::Format;

// A title keeps its comma and spaces, and options such as --subjects and --lang may come before
// --figure or --batch.
INSTANTIATE_TEST_SUITE_P(
    Arguments, FigureOptionTable,
    test_support::NamedCases<FigureRow>({
        {"PdfWithDefaults", {"--batch", "d.txt", "r.txt", "--figure", "f.pdf"}, Figure("f.pdf", FigureFormat::Pdf), {}},
        {"SvgWithEquals", {"--figure=f.SVG", "--batch", "d.txt", "r.txt"}, Figure("f.SVG", FigureFormat::Svg), {}},
        {"PngAtADpi",
         {"--batch", "d.txt", "r.txt", "--figure", "f.png", "--dpi", "600"},
         With(Figure("f.png", FigureFormat::Png), [](FigureExport& f) { f.dpi = 600; }),
         {}},
        {"EveryOptionGiven",
         {"--batch", "d.txt", "r.txt", "--figure", "f.pdf", "--dims", "3,1", "--figure-size", "84x60mm", "--lang",
          "en", "--subjects", "points", "--title", "Fruits, spring 2024"},
         With(Figure("f.pdf", FigureFormat::Pdf),
              [](FigureExport& f) {
                f.dim1 = 3;
                f.dim2 = 1;
                f.widthMm = 84;
                f.heightMm = 60;
                f.language = FigureExport::Language::English;
                f.subjects = FigureExport::Subjects::Points;
                f.title = "Fruits, spring 2024";
              }),
         {}},
        {"OptionsBeforeTheFigure",
         {"--subjects", "none", "--lang", "ja", "--batch", "d.txt", "r.txt", "--figure", "f.svg"},
         With(Figure("f.svg", FigureFormat::Svg), [](FigureExport& f) { f.subjects = FigureExport::Subjects::None; }),
         {}},
        {"LabelsAskedOutright",
         {"--batch", "d.txt", "r.txt", "--figure", "f.pdf", "--subjects", "labels"},
         With(Figure("f.pdf", FigureFormat::Pdf), [](FigureExport& f) { f.subjects = FigureExport::Subjects::Labels; }),
         {}},
        {"SizeAtTheLimits",
         {"--batch", "d.txt", "r.txt", "--figure", "f.pdf", "--figure-size", "20x1000mm"},
         With(Figure("f.pdf", FigureFormat::Pdf),
              [](FigureExport& f) {
                f.widthMm = 20;
                f.heightMm = 1000;
              }),
         {}},
        {"DimsServeThePlotAndTheFigure",
         {"--batch", "d.txt", "r.txt", "--plot", "p.png", "--figure", "f.pdf", "--dims", "2,3"},
         With(Figure("f.pdf", FigureFormat::Pdf),
              [](FigureExport& f) {
                f.dim1 = 2;
                f.dim2 = 3;
              }),
         std::pair(2, 3)},
    }),
    test_support::CaseName);

// csv is empty when no --bootstrap-csv is given, and "-" when it goes to standard output.
struct BootstrapRow {
  const char* name;
  std::vector<std::string> arguments;
  int replicates;
  std::uint64_t seed;
  std::optional<std::string> csv;
};

class BootstrapOptionTable : public test_support::NamedCaseTest<BootstrapRow> {};

TEST_P(BootstrapOptionTable, ParsesTheBootstrap) {
  const BootstrapRow& row = GetParam();
  const ParsedOrvikCommandLine parsed = ParseOrvikCommandLine(row.arguments);
  const auto* command = std::get_if<OrvikCommandLine>(&parsed);
  ASSERT_NE(command, nullptr) << "usage problem: " << std::get<UsageProblem>(parsed).message;
  ASSERT_TRUE(command->bootstrap.has_value());
  EXPECT_EQ(command->job, OrvikJob::Batch);
  EXPECT_EQ(command->bootstrap->replicates, row.replicates);
  EXPECT_EQ(command->bootstrap->seed, row.seed);
  EXPECT_EQ(command->bootstrap->csv, row.csv);
  // Bootstrap replicates are computed without drawing, so no display is needed.
  EXPECT_FALSE(NeedsWindowSystem(*command));
}

// Without --seed the seed is 1, and the largest seed is the full unsigned 64-bit maximum. The CSV
// may go to standard output when the report goes to a file.
INSTANTIATE_TEST_SUITE_P(
    Arguments, BootstrapOptionTable,
    test_support::NamedCases<BootstrapRow>({
        {"DefaultSeedOne", {"--batch", "d.txt", "r.txt", "--bootstrap", "1000"}, 1000, 1, std::nullopt},
        {"FewestReplicates", {"--batch", "d.txt", "r.txt", "--bootstrap=100"}, 100, 1, std::nullopt},
        {"MostReplicatesAndTheLargestSeed",
         {"--batch", "d.txt", "r.txt", "--bootstrap", "100000", "--seed", "18446744073709551615"},
         100000, 18446744073709551615u, std::nullopt},
        {"SeedZeroAndTheFileBeforeTheBootstrap",
         {"--bootstrap-csv", "b.csv", "--seed=0", "--batch", "d.txt", "r.txt", "--bootstrap", "500"},
         500, 0, "b.csv"},
        {"FileOnStandardOutputBesideAReportFile",
         {"--batch", "d.txt", "r.txt", "--bootstrap", "200", "--bootstrap-csv", "-"}, 200, 1, "-"},
    }),
    test_support::CaseName);

TEST(OrvikCommandLine, OnlyTheWindowNeedsTheWindowSystem) {
  for (OrvikJob job : {OrvikJob::Window, OrvikJob::Batch, OrvikJob::Check, OrvikJob::Help, OrvikJob::Version}) {
    // A default command with only the job set, no exports, so the answer rests on the job alone.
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
    // Every variable not listed is unset for the case, so that results do not depend on the shell
    // running the test.
    std::vector<std::pair<const char*, const char*>> environment;  // all others unset
    std::optional<std::string> reason;
  };
  // An empty DISPLAY counts as not set, as the second case shows.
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
  // The three variables are saved first and restored at the end, so that later tests see the
  // environment they started with.
  const char* variables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  std::vector<std::optional<std::string>> saved;
  for (const char* variable : variables) {
    const char* value = std::getenv(variable);
    saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  }
  for (const Case& c : cases) {
    // Unset afresh each case, so a value from an earlier case cannot carry over.
    for (const char* variable : variables) unsetenv(variable);
    for (auto [variable, value] : c.environment) setenv(variable, value, 1);
    const ParsedOrvikCommandLine parsed = ParseOrvikCommandLine(c.arguments);
    ASSERT_TRUE(std::holds_alternative<OrvikCommandLine>(parsed)) << c.name;
    // A platform named in QT_QPA_PLATFORM or by -platform lifts the need for a display, and batch
    // and check never need one.
    EXPECT_EQ(NoDisplayReason(std::get<OrvikCommandLine>(parsed)), c.reason) << c.name;
  }
  // Restores each variable to its saved value, or unsets it if it had none before the test.
  for (std::size_t i = 0; i < std::size(variables); ++i) {
    if (saved[i]) setenv(variables[i], saved[i]->c_str(), 1);
    else unsetenv(variables[i]);
  }
}

// The first line must be the window's usage exactly, and every long option the parser takes must
// appear somewhere in the text.
TEST(OrvikCommandLine, UsageNamesEveryOption) {
  EXPECT_TRUE(UsageText().starts_with("Usage: orvik [DATAFILE [REPORTFILE]]\n"));
  for (const char* option : {"--batch", "--check", "--merge", "--output", "--plot", "--dims", "--size", "--scores-csv",
                             "--figure", "--figure-size", "--dpi", "--lang", "--subjects", "--title",
                             "--bootstrap", "--seed", "--bootstrap-csv", "--encoding", "--input",
                             "--skip-incomplete", "--help", "--version"})
    EXPECT_NE(UsageText().find(option), std::string_view::npos) << option;
}

}  // namespace

}  // namespace kit::orvik
