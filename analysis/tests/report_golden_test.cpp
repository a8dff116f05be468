/*
 * Runs whole analyses from data files and checks the reports they write. Each golden case runs
 * RunAnalysis with the data file's directory as the working directory, then compares the report
 * byte for byte with its expected file. Two layout tests split the example report into CRLF lines.
 * They check the matrices, the first eigenvalue and the Shift-JIS headings, and show that a comma
 * separator in ReportStyle reaches only the eigenvalues.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "analysis/analysis_run.h"
#include "analysis/report.h"
#include "testing/golden.h"
#include "testing/named_cases.h"
#include "testing/test_files.h"
#include "toolkit/shift_jis.h"

namespace kit::analysis {

// Whole reports compared byte for byte with the expected files in tests/golden.

namespace {

using namespace test_support;

// RunAnalysis gets dataFile by its bare name, so it is read relative to dataDir, which is made the
// working directory for the run.
struct Golden {
  const char* name;    // what the study shows
  const char* report;  // the expected report, tests/golden/REPORT.report
  std::filesystem::path dataDir;
  const char* dataFile;
};

class ReportGolden : public test_support::NamedCaseTest<Golden> {};

TEST_P(ReportGolden, MatchesTheExpectedReportByteForByte) {
  const Golden& golden = GetParam();
  test_support::TempDir out;
  // Each test makes its own workspace, since a workspace serves one run.
  auto workspace = std::make_unique<AnalysisWorkspace>();
  {
    test_support::WorkingDirectory here(golden.dataDir);
    RunAnalysis(*workspace, toolkit::FileSpec::Named(golden.dataFile), toolkit::FileSpec::Named(out / "report.txt"),
                ReportStyle{});
  }
  EXPECT_TRUE(test_support::MatchesGolden(
      Read(out / "report.txt"),
      test_support::SourceDir() / "analysis/tests/golden" / (std::string(golden.report) + ".report")));
}

// The fruit study's data lies in the source tree's samples directory and the others in the test
// data directory. The circular-triad case still writes a report to compare.
INSTANTIATE_TEST_SUITE_P(
    Reports, ReportGolden,
    test_support::NamedCases({
        Golden{"example_3_stimuli_2_subjects", "example_3x2", test_support::DataDir(), "example_3x2.txt"},
        Golden{"sample_study_of_fruits", "fruits", test_support::SourceDir() / "samples", "fruits.txt"},
        Golden{"largest_study_20_stimuli_50_subjects", "max_20x50", test_support::DataDir(), "max_20x50.txt"},
        Golden{"circular_triads_give_no_solution", "no_solution_3x3", test_support::DataDir(), "no_solution_3x3.txt"}}),
    test_support::CaseName);

// The example report's lines, column by column, as a reader of the file sees them.
TEST(ReportLayout, ExampleLinesColumnByColumn) {
  test_support::TempDir out;
  auto workspace = std::make_unique<AnalysisWorkspace>();
  {
    test_support::WorkingDirectory here(test_support::DataDir());
    RunAnalysis(*workspace, toolkit::FileSpec::Named("example_3x2.txt"), toolkit::FileSpec::Named(out / "r.txt"),
                ReportStyle{});
  }
  std::string report = Read(out / "r.txt");
  // Every line, the last included, must end in CRLF. The split below drops any text after the last
  // CRLF, so this check ensures nothing goes unchecked.
  ASSERT_TRUE(report.ends_with("\r\n"));
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = report.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(report.substr(start, end - start));
  ASSERT_GE(lines.size(), 17u);
  // nullptr marks the two Shift-JIS heading lines, checked after conversion below. Index 16 is
  // solution 1's eigenvalue, 1/3 for this study, in the nine-digit general format.
  const char* expected[] = {
      nullptr,
      "",
      "F =",
      "    1    1  2  1",
      "    2    2  2  1",
      "",
      "",
      "  1 -1  0",
      "  1  0 -1",
      "  0  1 -1",
      "",
      "E =",
      "    1      0    0    0",
      "    2     -2    2    0",
      "",
      nullptr,
      " 1   0.333333333",
  };
  EXPECT_EQ(toolkit::FromShiftJis(lines[0]), "入力データファイル ==> example_3x2.txt");
  EXPECT_EQ(toolkit::FromShiftJis(lines[15]), "固有値（eta**2）=");
  for (std::size_t i = 0; i < std::size(expected); ++i)
    if (expected[i] != nullptr) {
      EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    }
  // Lines after the table close the eigenvalue block and open the subject scores.
  EXPECT_EQ(lines[17], "");
  EXPECT_EQ(toolkit::FromShiftJis(lines[18]), "個人得点 =");
}

// The eigenvalues follow the user's decimal separator; nothing else does.
TEST(ReportLayout, CommaDecimalSeparatorOnlyInEigenvalues) {
  test_support::TempDir out;
  auto workspace = std::make_unique<AnalysisWorkspace>();
  {
    test_support::WorkingDirectory here(test_support::DataDir());
    RunAnalysis(*workspace, toolkit::FileSpec::Named("example_3x2.txt"), toolkit::FileSpec::Named(out / "r.txt"),
                ReportStyle{','});
  }
  std::string report = Read(out / "r.txt");
  // The eigenvalue line is matched whole between CRLFs. The next check requires the report's first
  // comma to be the one just after that value's leading 0, so no other number took the separator.
  EXPECT_NE(report.find("\r\n 1   0,333333333\r\n"), std::string::npos);
  EXPECT_EQ(report.find(','), report.find("0,333333333") + 1);
}

}  // namespace

}  // namespace kit::analysis
