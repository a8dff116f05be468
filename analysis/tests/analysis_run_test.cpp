#include "analysis_run.h"

#include <gtest/gtest.h>

#include <memory>

#include "errors.h"
#include "number_format.h"
#include "report.h"
#include "shift_jis.h"
#include "test_files.h"

namespace {

using namespace test_files;

const std::string InputLinePrefix = ToShiftJis("入力データファイル ==> ");

class AnalysisRunTest : public ::testing::Test {
 protected:
  // Runs and returns the error text, or "" when the run completed.
  std::string Run(const FileSpec& input, const FileSpec& output) {
    try {
      RunAnalysis(*workspace_, input, output, ReportStyle{});
      return "";
    } catch (const KitError& error) {
      return error.Text();
    }
  }
  std::string Example() const { return Read(DataDir() / "example_3x2.txt"); }

  TempDir dir_;
  std::unique_ptr<AnalysisWorkspace> workspace_ = std::make_unique<AnalysisWorkspace>();
};

TEST_F(AnalysisRunTest, FailuresStopAtTheirStepAndKeepWhatWasWritten) {
  struct Case {
    const char* name;
    std::string data;      // content of the input file, when it is created
    std::string input;     // input name; "@" stands for the created file
    std::string output;    // output name, relative to the folder; "@" the input file
    std::string text;      // error box text
    bool reportExists;
    std::string reportStart;  // what the report holds (checked when it exists)
  };
  const std::string example = Example();
  const Case cases[] = {
      {"missing input", "", "missing.txt", "r.txt", "ファイルが見つかりません.", false, ""},
      {"output in a missing folder", example, "@", "no/such/folder/r.txt", "不正なファイル名です.", false, ""},
      {"same file for input and output", example, "@", "@", "I/O エラー (32)", true, example},
      {"empty input name", "", "", "r.txt", "I/O エラー (6)", true, InputLinePrefix + "\r\n"},
      {"empty output name", example, "@", "", "I/O エラー (105)", false, ""},
      {"letter in the data", "/\r\n3 2\r\nx\r\ny\r\ns\r\n1 2 x\r\n", "@", "r.txt", "入力値が数値ではありません.",
       true, InputLinePrefix + "{data}\r\n"},
      {"one stimulus", "/\r\n1 1\r\nx\r\ny\r\ns\r\n\r\nA\r\n", "@", "r.txt", "不正な浮動小数点数演算命令.", true,
       InputLinePrefix + "{data}\r\n\r\nF =\r\n    1  \r\n\r\n\r\n\r\nE =\r\n    1      0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    workspace_ = std::make_unique<AnalysisWorkspace>();
    TempDir dir;
    std::string dataPath = dir / "data.txt";
    if (!c.data.empty()) Write(dataPath, c.data);
    std::string input = c.input == "@" ? dataPath : c.input;
    std::string output = c.output == "@" ? dataPath : c.output.empty() ? "" : dir / c.output;
    EXPECT_EQ(Run(FileSpec::Named(input), FileSpec::Named(output)), c.text);
    std::string reportPath = c.output == "@" ? dataPath : dir / "r.txt";
    EXPECT_EQ(std::filesystem::exists(reportPath), c.reportExists);
    if (c.reportExists) {
      std::string expected = c.reportStart;
      if (auto at = expected.find("{data}"); at != std::string::npos) expected.replace(at, 6, dataPath);
      EXPECT_EQ(Read(reportPath), expected);
    }
    if (!c.data.empty() && c.output != "@") {
      EXPECT_EQ(Read(dataPath), c.data);
    }
  }
}

TEST_F(AnalysisRunTest, TheInputCannotBeReplacedThroughALink) {
  std::string data = dir_ / "data.txt";
  Write(data, Example());
  std::filesystem::create_symlink(data, dir_ / "link.txt");
  EXPECT_EQ(Run(FileSpec::Named(data), FileSpec::Named(dir_ / "link.txt")), "I/O エラー (32)");
  EXPECT_EQ(Read(data), Example());
}

TEST_F(AnalysisRunTest, DiskFullWhileWritingTheReport) {
  std::string data = dir_ / "data.txt";
  Write(data, Read(DataDir() / "max_20x50.txt"));
  EXPECT_EQ(Run(FileSpec::Named(data), FileSpec::Named("/dev/full")), "ディスクがいっぱいです.");
}

TEST_F(AnalysisRunTest, InputNameInShiftJisWithQuestionMarks) {
  std::string data = dir_ / "果物\xF0\x9F\x8D\x8E.txt";
  Write(data, Example());
  ASSERT_EQ(Run(FileSpec::Named(data), FileSpec::Named(dir_ / "r.txt")), "");
  std::string report = Read(dir_ / "r.txt");
  std::string firstLine = report.substr(0, report.find("\r\n"));
  EXPECT_EQ(firstLine, InputLinePrefix + ToShiftJis(dir_ / "果物") + "?.txt");
}

// What the plot reads are the numbers the report shows: multiplied by √λ once.
TEST_F(AnalysisRunTest, WorkspaceHoldsTheReportedScores) {
  ASSERT_EQ(Run(FileSpec::Named((SourceDir() / "samples/fruits.txt").string()), FileSpec::Named(dir_ / "r.txt")),
            "");
  const AnalysisWorkspace& w = *workspace_;
  std::string report = Read(dir_ / "r.txt");
  std::string stimulusBlock = report.substr(report.find(ToShiftJis("刺激得点 =")));
  for (int i = 1; i <= w.StimulusCount; ++i) {
    std::string line = FormatInteger(i, 3) + "  ";
    for (int k = 1; k <= w.SolutionCount; ++k) line += FormatFixed10_5(w.StimulusScores(i, k));
    EXPECT_NE(stimulusBlock.find("\r\n" + line + "\r\n"), std::string::npos) << line;
  }
  std::string subjectBlock = report.substr(report.find(ToShiftJis("個人得点 =")));
  for (int s = 1; s <= w.SubjectCount; ++s) {
    std::string line = FormatInteger(s, 3) + "  ";
    for (int k = 1; k <= w.SolutionCount; ++k) line += FormatFixed10_5(w.SubjectScores(s, k));
    EXPECT_NE(subjectBlock.find("\r\n" + line + "\r\n"), std::string::npos) << line;
  }
}

}  // namespace
