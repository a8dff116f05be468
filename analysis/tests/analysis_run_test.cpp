/*
 * Runs the analysis end to end on files in a temporary folder and checks what it says and what it
 * leaves on disk. Each test writes the data, calls RunAnalysis through the fixture's Run, which
 * turns a KitError into one comparable string, and then compares that string, the report's bytes
 * and the folder's listing taken before the run. Failed runs must keep any old report and the data
 * byte for byte and add no file. Completed runs are compared past the report's first line or
 * against the workspace's scores.
 */
#include "analysis/analysis_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "analysis/number_format.h"
#include "analysis/report.h"
#include "analysis/scores_csv.h"
#include "testing/test_files.h"
#include "toolkit/errors.h"
#include "toolkit/integer_text.h"
#include "toolkit/shift_jis.h"

namespace kit::analysis {

namespace {

using namespace test_support;

// The report's first line is this Shift-JIS text followed by the input path converted to
// Shift-JIS.
const std::string InputLinePrefix = toolkit::ToShiftJis("入力データファイル ==> ");

class AnalysisRunTest : public ::testing::Test {
 protected:
  // Runs and returns the error text and its detail, or "" when the run completed.
  std::string Run(const toolkit::FileSpec& input, const toolkit::FileSpec& output) {
    // Only KitError is caught, so any other exception escapes and fails the test. A completed run
    // gives "", which no error string equals.
    try {
      RunAnalysis(*workspace_, input, output, ReportStyle{});
      return "";
    } catch (const toolkit::KitError& error) {
      // This "text (detail)" form is what the cases' said strings spell out. An error with an
      // empty detail, such as the one-stimulus case, is its text alone.
      return error.Detail().empty() ? error.Text() : error.Text() + " (" + error.Detail() + ")";
    }
  }
  std::string Example() const { return Read(test_support::DataDir() / "example_3x2.txt"); }

  test_support::TempDir dir_;
  // The workspace is held by pointer so that the table-driven test can swap in a fresh one for
  // each case, and no state of an earlier failed run carries over.
  std::unique_ptr<AnalysisWorkspace> workspace_ = std::make_unique<AnalysisWorkspace>();
};

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // The listing holds names only, sorted, because directory_iterator gives no order and listings
  // are compared whole.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A failed run leaves the report file as it was: an old report byte for byte,
// a missing one missing, and nothing else in the folder.
TEST_F(AnalysisRunTest, AFailedRunLeavesTheReportAsItWas) {
  struct Case {
    const char* name;
    std::string data;    // content of the input file, when it is created
    std::string input;   // input name; "@" stands for the created file
    std::string output;  // output name, relative to the folder; "@" the input file
    std::string said;    // error text and detail; {dir} is the folder
  };
  const std::string example = Example();
  // Cases with empty data create no input file, so "missing input" and "empty input name" face a
  // folder with no data.txt.
  const Case cases[] = {
      {"missing input", "", "{dir}/missing.txt", "r.txt",
       "ファイルが見つかりません. (data file \"{dir}/missing.txt\": it does not exist)"},
      {"output in a missing folder", example, "@", "no/such/folder/r.txt",
       "不正なファイル名です. (report file \"{dir}/no/such/folder/r.txt\": its folder does not exist)"},
      {"same file for input and output", example, "@", "@",
       "I/O エラー (32) (report file \"{dir}/data.txt\": it is the data file)"},
      {"empty input name", "", "", "r.txt", "I/O エラー (6) (data file: no file name was given)"},
      {"empty output name", example, "@", "", "I/O エラー (105) (report file: no file name was given)"},
      {"letter in the data", "/\r\n3 2\r\nx\r\ny\r\ns\r\n1 2 x\r\n", "@", "r.txt",
       "入力値が数値ではありません. (data file \"{dir}/data.txt\", line 6, token \"x\": expected response 3 of "
       "subject 1, whose label \"s\" is on line 5)"},
      {"one stimulus", "/\r\n1 1\r\nx\r\ny\r\ns\r\n\r\nA\r\n", "@", "r.txt", "不正な浮動小数点数演算命令."},
  };
  const std::string oldReport = "an earlier report\r\n\x8c\xc5\r\n";
  for (const Case& c : cases) {
    // Each case runs over an old report and with none, so that both keeping a file and creating
    // none are checked.
    for (bool reportExists : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (reportExists ? ", over an old report" : ", no report before"));
      workspace_ = std::make_unique<AnalysisWorkspace>();
      test_support::TempDir dir;
      auto expand = [&](std::string text) {
        // Every "{dir}" is replaced, for example "{dir}/missing.txt" becomes the folder's path
        // followed by "/missing.txt".
        for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir.path());
        return text;
      };
      std::string dataPath = dir / "data.txt";
      if (!c.data.empty()) Write(dataPath, c.data);
      std::string reportPath = c.output == "@" ? dataPath : dir / "r.txt";
      // With "@" as output the report would be the data file itself, so no old report is written
      // there, since that would overwrite the data.
      if (reportExists && c.output != "@") Write(reportPath, oldReport);
      // The listing is taken after the setup, so an old report counts as expected and only a file
      // the run adds or removes shows up.
      const std::vector<std::string> before = FilesIn(dir.path());
      std::string input = c.input == "@" ? dataPath : expand(c.input);
      // An empty output name stays empty rather than becoming the folder's path, so the run sees
      // no name at all.
      std::string output = c.output == "@" ? dataPath : c.output.empty() ? "" : dir / c.output;

      EXPECT_EQ(Run(toolkit::FileSpec::Named(input), toolkit::FileSpec::Named(output)), expand(c.said));

      EXPECT_EQ(FilesIn(dir.path()), before);
      if (reportExists && c.output != "@") {
        EXPECT_EQ(Read(reportPath), oldReport);
      }
      if (!c.data.empty()) {
        EXPECT_EQ(Read(dataPath), c.data);
      }
    }
  }
}

TEST_F(AnalysisRunTest, TheInputCannotBeReplacedThroughALink) {
  std::string data = dir_ / "data.txt";
  Write(data, Example());
  // The output is a link to the data file, so the run must find it is the same file through the
  // link, and the data must come through untouched.
  std::filesystem::create_symlink(data, dir_ / "link.txt");
  EXPECT_EQ(Run(toolkit::FileSpec::Named(data), toolkit::FileSpec::Named(dir_ / "link.txt")),
            "I/O エラー (32) (report file \"" + dir_ / "link.txt" + "\": it is the data file)");
  EXPECT_EQ(Read(data), Example());
}

// A completed run replaces an earlier report whole, keeping its permissions,
// and through a symbolic link replaces the link's target.
TEST_F(AnalysisRunTest, ACompletedRunReplacesTheOldReport) {
  std::string data = dir_ / "data.txt";
  Write(data, Example());
  std::string fresh = dir_ / "fresh.txt";
  ASSERT_EQ(Run(toolkit::FileSpec::Named(data), toolkit::FileSpec::Named(fresh)), "");

  std::filesystem::create_directories(dir_.path() / "reports");
  std::string target = dir_ / "reports/r.txt";
  Write(target, std::string(5000, 'x'));
  std::filesystem::permissions(target, std::filesystem::perms(0640));
  // The link is relative, so it resolves against the folder holding it, to reports/r.txt.
  std::filesystem::create_symlink("reports/r.txt", dir_ / "latest.txt");
  ASSERT_EQ(Run(toolkit::FileSpec::Named(data), toolkit::FileSpec::Named(dir_ / "latest.txt")), "");

  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "latest.txt"));
  // Everything from the first CRLF on must equal the fresh report. Any tail of the 5000 earlier
  // bytes left after a shorter new report would make the strings differ.
  EXPECT_EQ(Read(target).substr(Read(target).find("\r\n")), Read(fresh).substr(Read(fresh).find("\r\n")));
  EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
  // Only r.txt: nothing the run wrote beside the target is left behind.
  EXPECT_EQ(FilesIn(dir_.path() / "reports"), std::vector<std::string>{"r.txt"});
}

TEST_F(AnalysisRunTest, DiskFullOnADeviceIsReportedAndNothingIsCreatedBesideIt) {
  std::string data = dir_ / "data.txt";
  // The largest study gives a long report, so that writing to /dev/full fails during output.
  Write(data, Read(test_support::DataDir() / "max_20x50.txt"));
  // /dev is listed before and after, to show that the run created nothing beside the device.
  const std::vector<std::string> devices = FilesIn("/dev");
  EXPECT_EQ(Run(toolkit::FileSpec::Named(data), toolkit::FileSpec::Named("/dev/full")),
            "ディスクがいっぱいです. (report file \"/dev/full\": the disk is full)");
  EXPECT_EQ(FilesIn("/dev"), devices);
}

// A write that fails part way (here at a file-size limit, which fails the
// write as a full disk does) leaves the old report and no part of the new.
TEST_F(AnalysisRunTest, AWriteFailureLeavesTheOldReport) {
  std::string data = dir_ / "data.txt";
  Write(data, Read(test_support::DataDir() / "max_20x50.txt"));
  std::string report = dir_ / "r.txt";
  const std::string oldReport = "the earlier report\r\n";
  Write(report, oldReport);
  std::string said;
  {
    // The limit is set in its own block so that it is lifted before the report is read back and
    // the folder listed. The report of the large study exceeds 4096 bytes, so the write fails part
    // way.
    test_support::FileSizeLimit limit(4096);
    said = Run(toolkit::FileSpec::Named(data), toolkit::FileSpec::Named(report));
  }
  EXPECT_EQ(said, "I/O エラー (27) (report file \"" + report + "\": File too large)");
  EXPECT_EQ(Read(report), oldReport);
  // The listing shows that no partial or temporary file remains beside the report.
  EXPECT_EQ(FilesIn(dir_.path()), (std::vector<std::string>{"data.txt", "r.txt"}));
}

// The sample study saved as UTF-8, with and without a byte-order mark, gives
// the report and the scores of the Shift-JIS file: every line after the input
// line, and the CSV, byte for byte.
TEST_F(AnalysisRunTest, TheSampleSavedAsUtf8GivesTheSameReportAndScores) {
  const std::string sjis = Read(SourceDir() / "samples/fruits.txt");
  const std::string utf8 = toolkit::FromShiftJis(sjis);
  // The sample must hold non-ASCII text, or the UTF-8 copy would equal the original and the test
  // would check nothing.
  ASSERT_NE(utf8, sjis);
  auto run = [&](const std::string& name, const std::string& bytes, std::string& csv) {
    Write(dir_ / name, bytes);
    auto workspace = std::make_unique<AnalysisWorkspace>();
    DataFileReading reading;
    RunAnalysis(*workspace, toolkit::FileSpec::Named(dir_ / name), toolkit::FileSpec::Named(dir_ / (name + ".rep")),
                ReportStyle{}, &reading);
    csv = ScoresCsv(*workspace, reading);
    const std::string report = Read(dir_ / (name + ".rep"));
    // The report's first line names the input file, which differs between sjis.txt, utf8.txt and
    // marked.txt, so only what follows it is compared.
    return report.substr(report.find("\r\n"));
  };
  std::string expectedCsv, csv;
  const std::string expected = run("sjis.txt", sjis, expectedCsv);
  for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"utf8.txt", utf8},
                                    std::pair<std::string, std::string>{"marked.txt", "\xEF\xBB\xBF" + utf8}}) {
    EXPECT_EQ(run(name, bytes, csv), expected) << name;
    EXPECT_EQ(csv, expectedCsv) << name;
  }
}

TEST_F(AnalysisRunTest, InputNameInShiftJisWithQuestionMarks) {
  // The four-byte UTF-8 sequence has no Shift-JIS form, so the report's input line is expected to
  // carry "?" in its place, while 果物 converts.
  std::string data = dir_ / "果物\xF0\x9F\x8D\x8E.txt";
  Write(data, Example());
  ASSERT_EQ(Run(toolkit::FileSpec::Named(data), toolkit::FileSpec::Named(dir_ / "r.txt")), "");
  std::string report = Read(dir_ / "r.txt");
  std::string firstLine = report.substr(0, report.find("\r\n"));
  EXPECT_EQ(firstLine, InputLinePrefix + toolkit::ToShiftJis(dir_ / "果物") + "?.txt");
}

// What the plot reads are the numbers the report shows: multiplied by √λ once.
TEST_F(AnalysisRunTest, WorkspaceHoldsTheReportedScores) {
  ASSERT_EQ(Run(toolkit::FileSpec::Named((test_support::SourceDir() / "samples/fruits.txt").string()),
                toolkit::FileSpec::Named(dir_ / "r.txt")),
            "");
  const AnalysisWorkspace& w = *workspace_;
  std::string report = Read(dir_ / "r.txt");
  // The search starts at the stimulus heading, and each row must match a whole line, with CRLF on
  // both sides, made of the number then FormatFixed10_5 of every kept solution.
  std::string stimulusBlock = report.substr(report.find(toolkit::ToShiftJis("刺激得点 =")));
  for (int i = 1; i <= w.StimulusCount; ++i) {
    std::string line = toolkit::IntegerText(i, 3) + "  ";
    for (int k = 1; k <= w.SolutionCount; ++k) line += FormatFixed10_5(w.StimulusScores(i, k));
    EXPECT_NE(stimulusBlock.find("\r\n" + line + "\r\n"), std::string::npos) << line;
  }
  // The subject rows are found in the same way from the subject heading, so the scores the
  // workspace keeps are the ones the report printed.
  std::string subjectBlock = report.substr(report.find(toolkit::ToShiftJis("個人得点 =")));
  for (int s = 1; s <= w.SubjectCount; ++s) {
    std::string line = toolkit::IntegerText(s, 3) + "  ";
    for (int k = 1; k <= w.SolutionCount; ++k) line += FormatFixed10_5(w.SubjectScores(s, k));
    EXPECT_NE(subjectBlock.find("\r\n" + line + "\r\n"), std::string::npos) << line;
  }
}

}  // namespace

}  // namespace kit::analysis
