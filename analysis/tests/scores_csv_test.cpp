/*
 * Tests the per-subject circular triad count, Kendall's ζ and the CSV export of scores. The triad
 * tests fill a workspace by hand through WithWins, setting only the counts and subject 1's
 * dominance row. The CSV tests run a real analysis with a DataFileReading that collects the full
 * labels, then parse ScoresCsv's output with ReadCsv. They check its layout: a header, m solution
 * rows, n stimulus rows and N subject rows, each of 8 + m columns.
 */
#include "analysis/scores_csv.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/report.h"
#include "testing/named_cases.h"
#include "testing/test_files.h"
#include "toolkit/csv.h"
#include "toolkit/shift_jis.h"

namespace kit::analysis {

namespace {

using namespace test_support;

// A workspace whose subject 1 has these wins per stimulus (the dominance row
// is wins minus losses).
std::unique_ptr<AnalysisWorkspace> WithWins(const std::vector<int>& wins) {
  auto w = std::make_unique<AnalysisWorkspace>();
  const int n = static_cast<int>(wins.size());
  w->StimulusCount = n;
  w->SubjectCount = 1;
  // With no ties, a stimulus loses the n - 1 other comparisons less its wins. For n = 4, wins 3
  // give 3 - 0 = 3 and wins 1 give 1 - 2 = -1.
  for (int i = 1; i <= n; ++i) w->Dominance(1, i) = wins[i - 1] - (n - 1 - wins[i - 1]);
  return w;
}

struct TriadCase {
  const char* name;
  std::vector<int> wins;
  int triads;
  double zeta;
};

class CircularTriadCount : public test_support::NamedCaseTest<TriadCase> {};

// The expected counts agree with C(n,3) - Σ C(wins_i, 2): for wins 3,1,1,1 that is 4 - 3 = 1. ζ is
// 1 - 24T / (n³ - 4n) for even n (48 at n = 4) and 1 - 24T / (n³ - n) for odd n (24 at n = 3).
TEST_P(CircularTriadCount, FollowsKendallsCount) {
  const TriadCase& c = GetParam();
  auto w = WithWins(c.wins);
  EXPECT_EQ(CircularTriads(*w, 1), c.triads);
  EXPECT_DOUBLE_EQ(KendallZeta(c.triads, w->StimulusCount), c.zeta);
}

INSTANTIATE_TEST_SUITE_P(
    HandChecked, CircularTriadCount,
    test_support::NamedCases({
        // A strict order: 7 > 6 > ... > 0 wins, no cycle at all.
        TriadCase{"TransitiveOrderOfEight", {7, 6, 5, 4, 3, 2, 1, 0}, 0, 1.0},
        // a > b > c > a: the one triad of three stimuli; ζ = 1 - 24/(27 - 3).
        TriadCase{"ThreeInACycle", {1, 1, 1}, 1, 0.0},
        // One stimulus beats the three others, which form a cycle.
        TriadCase{"OneCycleUnderAWinnerOfFour", {3, 1, 1, 1}, 1, 1.0 - 24.0 / 48.0},
        // Wins 3,3,3,3,4,4,4,4: 56 - 36 = 20 = (8³ - 4·8)/24, the maximum.
        TriadCase{"MaximumForEight", {3, 3, 3, 3, 4, 4, 4, 4}, 20, 0.0},
        // Odd n: the maximum (n³ - n)/24 = 5 for five, every stimulus winning two.
        TriadCase{"MaximumForFive", {2, 2, 2, 2, 2}, 5, 0.0}}),
    test_support::CaseName);

// Below three stimuli there is no triad, and both denominators vanish: n³ - 4n is 0 at n = 2 and
// n³ - n is 0 at n = 1.
TEST(KendallZeta, HasNoValueBelowThreeStimuli) {
  EXPECT_FALSE(HasKendallZeta(1));
  EXPECT_FALSE(HasKendallZeta(2));
  EXPECT_TRUE(HasKendallZeta(3));
}

// The DataFileReading passed to the run collects the labels as read, which ScoresCsv writes in
// place of the workspace's two-byte cuts.
TEST(ScoresCsv, TheSampleStudyReadsBackAsOneTable) {
  auto w = std::make_unique<AnalysisWorkspace>();
  test_support::TempDir out;
  DataFileReading reading;
  {
    test_support::WorkingDirectory here(test_support::SourceDir() / "samples");
    RunAnalysis(*w, toolkit::FileSpec::Named("fruits.txt"), toolkit::FileSpec::Named(out / "r.txt"), ReportStyle{},
                &reading);
  }
  const std::string csv = ScoresCsv(*w, reading);
  ASSERT_EQ(csv.find('\r'), std::string::npos) << "LF line ends only";
  ASSERT_TRUE(csv.ends_with('\n')) << "the last line has a line end";
  const toolkit::CsvTable table = toolkit::ReadCsv(csv);
  const int m = w->SolutionCount;
  ASSERT_GT(m, 1);
  // One row per solution, stimulus and subject, the header not counted.
  ASSERT_EQ(table.rows.size(), static_cast<std::size_t>(m + w->StimulusCount + w->SubjectCount));

  std::string header = "kind,number,label,eta2,percent,cumulative_percent,circular_triads,kendall_zeta";
  for (int k = 1; k <= m; ++k) header += ",dim" + std::to_string(k);
  EXPECT_EQ(csv.substr(0, csv.find('\n')), header);
  ASSERT_EQ(table.header.fields.size(), 8u + m);
  for (const auto& row : table.rows) ASSERT_EQ(row.fields.size(), 8u + m) << "every row has every column";
  // Row r after the header, on line r + 1.
  auto rows = [&](int r) -> const std::vector<std::string>& {
    return table.rows[static_cast<std::size_t>(r - 1)].fields;
  };

  double cumulative = 0;
  for (int k = 1; k <= m; ++k) {
    const auto& row = rows(k);
    EXPECT_EQ(row[0], "solution");
    EXPECT_EQ(row[1], std::to_string(k));
    // The check uses exact equality after conversion to double, so the CSV must print eta2 with
    // enough digits to round-trip.
    EXPECT_EQ(std::stod(row[3]), static_cast<double>(w->Eigenvalues(k))) << "eta2 round-trips";
    cumulative += std::stod(row[4]);
    EXPECT_NEAR(std::stod(row[5]), cumulative, 1e-9);
    // Solution rows leave the label, triad, ζ and dimension columns empty.
    for (int c = 6; c < 8 + m; ++c) EXPECT_EQ(row[c], "") << "solution " << k << " column " << c;
  }
  EXPECT_NEAR(cumulative, 100.0, 1e-9);

  const std::vector<std::string> fruits = {"林", "蜜", "葡", "苺", "桃", "梨", "柿", "瓜"};
  for (int i = 1; i <= w->StimulusCount; ++i) {
    const auto& row = rows(m + i);
    EXPECT_EQ(row[0], "stimulus");
    EXPECT_EQ(row[1], std::to_string(i));
    EXPECT_EQ(row[2], fruits[i - 1]);
    for (int k = 1; k <= m; ++k)
      EXPECT_EQ(std::stod(row[7 + k]), static_cast<double>(w->StimulusScores(i, k))) << "stimulus " << i;
  }
  for (int s = 1; s <= w->SubjectCount; ++s) {
    const auto& row = rows(m + w->StimulusCount + s);
    EXPECT_EQ(row[0], "subject");
    // Subject rows hold the triad count in column 6 and ζ in column 7, only checked to be present
    // here; dimension k is column 7 + k.
    EXPECT_EQ(row[6], std::to_string(CircularTriads(*w, s)));
    EXPECT_FALSE(row[7].empty());
    for (int k = 1; k <= m; ++k)
      EXPECT_EQ(std::stod(row[7 + k]), static_cast<double>(w->SubjectScores(s, k))) << "subject " << s;
  }
}

// No analysis is run; only StimulusCount and the labels are set. The CSV quotes a field holding a
// comma, and a label of one double quote becomes four quote characters.
TEST(ScoresCsv, LabelsWithACommaOrQuoteAreQuoted) {
  auto w = std::make_unique<AnalysisWorkspace>();
  w->StimulusCount = 2;
  DataFileReading reading;
  reading.stimulusLabels = {"a, b", "\""};
  const std::string csv = ScoresCsv(*w, reading);
  EXPECT_NE(csv.find("stimulus,1,\"a, b\","), std::string::npos) << csv;
  EXPECT_NE(csv.find("stimulus,2,\"\"\"\","), std::string::npos) << csv;
}

// Labels the plot cuts to two bytes keep every byte of their line in the CSV,
// converted from Shift-JIS; a subject the file ends before has no label.
TEST(ScoresCsv, LabelsAreTheWholeLabelLinesInUtf8) {
  // Each subject has a label line followed by its response line, and the stimulus labels come
  // last. The trailing spaces after P3 do not reach the CSV.
  auto w = std::make_unique<AnalysisWorkspace>();
  test_support::TempDir dir;
  const std::string data = toolkit::ToShiftJis(
      "head\r\n/\r\n3 3\r\n\r\n\r\n07 山田 花子\r\n1 1 1\r\n103\r\n2 1 2\r\nP3  \r\n1 2 2\r\nApple\r\nApricot\r\n"
      "A林檎\r\n");
  test_support::Write(dir / "d.txt", data);
  DataFileReading reading;
  RunAnalysis(*w, toolkit::FileSpec::Named(dir / "d.txt"), toolkit::FileSpec::Named(dir / "r.txt"), ReportStyle{},
              &reading);
  const toolkit::CsvTable table = toolkit::ReadCsv(ScoresCsv(*w, reading));
  std::vector<std::string> labels;
  for (const toolkit::CsvRow& row : table.rows)
    if (row.fields.at(0) != "solution") labels.push_back(row.fields.at(2));
  EXPECT_EQ(labels, (std::vector<std::string>{"Apple", "Apricot", "A林檎", "07 山田 花子", "103", "P3"}));
  // ShortLabel::Cut keeps only the A, because the second byte starts a double-byte character.
  EXPECT_EQ(w->StimulusLabels(3).Bytes(), "A") << "the plot's label is cut before the double-byte character";
}

}  // namespace

}  // namespace kit::analysis
