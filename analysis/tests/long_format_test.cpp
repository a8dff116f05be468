/*
 * Checks the long-format CSV reader for pairwise judgements in several ways. First, a study's data
 * file is rewritten as long-format rows, and both forms must give the same report and scores.
 * Malformed content must be refused with a message that names the file, the line and the subject.
 * Accepted variants must yield the expected stimuli, subjects and response codes, and the detected
 * encoding and label warnings are checked too. The helpers LongFormOf, Rows, Complete, Join and
 * Stimuli build CSV text that the parameterised cases feed to ReadLongFormat or ReadLongContent,
 * sometimes through RunAnalysis to the report and ScoresCsv. Responses are read per pair k in the
 * order (1,2), (1,3), …, (2,3), …, coded 1 when the first stimulus was chosen, 2 for the second
 * and 0 for a tie.
 */
#include "analysis/long_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/data_file.h"
#include "analysis/report.h"
#include "analysis/scores_csv.h"
#include "testing/named_cases.h"
#include "testing/test_files.h"
#include "toolkit/csv.h"
#include "toolkit/shift_jis.h"

namespace kit::analysis {

namespace {

using namespace test_support;

// Formats an error as Text() followed by Detail() in parentheses, the shape that every Rejected
// message is written in, so one string comparison covers both parts.
std::string Described(const toolkit::KitError& error) { return error.Text() + " (" + error.Detail() + ")"; }

// Prints through gtest so that byte strings holding non-ASCII bytes show as escapes when an
// expectation fails, rather than as raw bytes.
std::string Escaped(const std::string& text) { return ::testing::PrintToString(text); }

// The judgements of a data file as a long-format file: every subject's pairs
// in an order of its own, each shown either way round, the subjects' rows
// interleaved, columns in another order with others among them, a byte-order
// mark, CR LF, cells in quotes and a header repeated halfway. Subject 1's
// pairs with stimulus 1 come first, stimulus 1 on the left in the first, so
// that the stimuli are met in the data file's order; its label is the first
// label met in the subject column too, and the others follow in order.
std::string LongFormOf(const AnalysisWorkspace& w) {
  const int n = w.StimulusCount;
  const int N = w.SubjectCount;
  auto label = [](const ShortLabel& l) { return toolkit::FromShiftJis(l.Bytes()); };
  // Pairs are listed in the data file's order, so pairs[k-1] is pair k: for n = 3 they are (1,2),
  // (1,3), (2,3).
  std::vector<std::pair<int, int>> pairs;
  for (int i = 1; i < n; ++i)
    for (int j = i + 1; j <= n; ++j) pairs.emplace_back(i, j);
  // A fixed seed makes the shuffles and orientations the same on every run, so a failure can be
  // reproduced.
  std::mt19937 random(20);
  const std::string header = "trial,choice,right_label,subject,rt_ms,left_label";
  // The byte-order mark and CR LF line ends are written once at the top; later rows use CR LF too.
  std::string csv = "\xEF\xBB\xBF" + header + "\r\n";
  int trial = 0;
  // Writes one judgement of pair k by subject s; turned puts the pair's second stimulus on the
  // left. The choice is "left" when firstChosen differs from turned: with response 1 and not
  // turned the first is on the left, so "left"; turned, the first sits on the right, so "right".
  // Subject labels are always quoted, stimulus labels go through CsvField, and rt_ms is a fixed
  // filler column.
  auto row = [&](int s, int k, bool turned) {
    const auto [first, second] = pairs[static_cast<std::size_t>(k - 1)];
    const int left = turned ? second : first;
    const int right = turned ? first : second;
    // Any code other than 1 is written as the second being chosen, which is why the test first
    // checks that the study holds only codes 1 and 2.
    const bool firstChosen = w.Responses(s, k) == 1;
    csv += std::to_string(++trial) + "," + (firstChosen != turned ? "left" : "right") + "," +
           toolkit::CsvField(label(w.StimulusLabels(right))) + ",\"" + label(w.SubjectLabels(s)) + "\",812.5," +
           toolkit::CsvField(label(w.StimulusLabels(left))) + "\r\n";
  };
  // One shuffled list of pair numbers per subject. Subject 1's list starts at pair n, because
  // pairs 1 to n-1 (stimulus 1 with each other stimulus) are written for it up front. For n = 3
  // its list holds only pair 3.
  std::vector<std::vector<int>> orders(static_cast<std::size_t>(N));
  for (int s = 1; s <= N; ++s) {
    std::vector<int>& order = orders[static_cast<std::size_t>(s - 1)];
    for (int k = s == 1 ? n : 1; k <= static_cast<int>(pairs.size()); ++k) order.push_back(k);
    std::shuffle(order.begin(), order.end(), random);
  }
  // Pair k for k < n is (1, k+1); k = 1 is not turned, so the very first row puts stimulus 1 on
  // the left and the reader meets the stimuli in the data file's order.
  for (int k = 1; k < n; ++k) row(1, k, k % 2 == 0);  // (1,2), (1,3), ..., (1,n)
  // Round-robin: each round, every subject that still has pairs writes one row, so the subjects'
  // rows interleave. Subject 1's list is n-1 shorter, so it runs out first.
  for (std::size_t round = 0; round < pairs.size(); ++round) {
    // Inserted exactly once, at the round halfway through the pair count; for n = 2 that is round
    // 0, before any interleaved rows. The test expects repeatedHeaders to be 1.
    if (round == pairs.size() / 2) csv += header + "\r\n";
    for (int s = 1; s <= N; ++s)
      if (round < orders[static_cast<std::size_t>(s - 1)].size())
        row(s, orders[static_cast<std::size_t>(s - 1)][round], random() % 2 == 0);
  }
  return csv;
}

// A parameter of the equivalence test: a case name for gtest and the data file holding the study.
struct Study {
  const char* name;
  std::filesystem::path dataFile;
};

// Parameterised over studies; NamedCaseTest and CaseName supply the case naming.
class SameReportAsTheDataFile : public NamedCaseTest<Study> {};

// The same judgements through either format give the same report but for its
// first line (the file's name) and the same scores table.
TEST_P(SameReportAsTheDataFile, ButForTheInputLine) {
  const Study& study = GetParam();
  auto read = std::make_unique<AnalysisWorkspace>();
  // The data file is read into its own workspace only to produce the long-format text; the
  // analyses below read the files afresh.
  ReadDataContent(Read(study.dataFile), *read);
  // Guards LongFormOf's choice mapping, which has no way to write a code other than 1 or 2.
  for (int s = 1; s <= read->SubjectCount; ++s)
    for (int k = 1; k <= read->PairCount; ++k)
      ASSERT_TRUE(read->Responses(s, k) == 1 || read->Responses(s, k) == 2) << "the study codes its responses 1 and 2";

  // Both reports and the long file are written under one temporary directory.
  TempDir dir;
  const std::string longFile = dir / "study.csv";
  Write(longFile, LongFormOf(*read));

  auto fromData = std::make_unique<AnalysisWorkspace>();
  // The data file goes through RunAnalysis with its default reader.
  RunAnalysis(*fromData, toolkit::FileSpec::Named(study.dataFile), toolkit::FileSpec::Named(dir / "data.report"),
              ReportStyle{});
  auto fromLong = std::make_unique<AnalysisWorkspace>();
  LongFormatReading reading;
  // The same run, with the reader replaced by a callback that reads the long format, refuses
  // incomplete subjects and fills reading for the checks below.
  RunAnalysis(
      *fromLong, toolkit::FileSpec::Named(longFile), toolkit::FileSpec::Named(dir / "long.report"), ReportStyle{},
      [&](toolkit::TextInput& input, AnalysisWorkspace& w) {
        ReadLongFormat(input, w, IncompleteSubjects::Refused, &reading);
      });

  // Report lines end in CR LF; the body keeps everything from the first line end on, dropping the
  // first line, which names the input file.
  auto body = [](const std::string& report) { return report.substr(report.find("\r\n")); };
  const std::string dataReport = Read(dir / "data.report");
  const std::string longReport = Read(dir / "long.report");
  EXPECT_TRUE(body(longReport) == body(dataReport)) << "the reports differ after the first line";
  // The report is in Shift-JIS, so its first line is converted before being compared with the
  // UTF-8 text.
  EXPECT_EQ(toolkit::FromShiftJis(longReport.substr(0, longReport.find("\r\n"))), "入力データファイル ==> " + longFile);
  EXPECT_EQ(reading.repeatedHeaders, 1);
  // The long run's scores table, given its whole labels and analysed subjects, must match the data
  // run's default table.
  EXPECT_EQ(ScoresCsv(*fromLong, {reading.stimuli, reading.analysed}), ScoresCsv(*fromData));
}

// One case is the bundled sample study; the other is a data file at 20 stimuli and 50 subjects,
// the largest shape used here.
INSTANTIATE_TEST_SUITE_P(Studies, SameReportAsTheDataFile,
                         NamedCases({Study{"SampleStudyOfFruits", SourceDir() / "samples/fruits.txt"},
                                     Study{"TwentyStimuliFiftySubjects", DataDir() / "max_20x50.txt"}}),
                         CaseName);

// A study in the long format: header, then "subject,left,right,choice" rows
// from a compact spelling: "s1:AB<" is subject s1 judging A (left) against B
// (right) and choosing the left one, ">" the right one, "=" neither (a tie).
std::string Rows(const std::vector<std::string>& judgements, const std::string& header = "subject,left_label,right_label,choice") {
  // Each judgement needs one-character labels. In "s1:AB<" the colon is at index 2, the labels at
  // 3 and 4 and the choice at 5, which is colon + 3. Any choice character other than '<' or '='
  // becomes "right".
  std::string csv = header + "\n";
  for (const std::string& j : judgements) {
    const std::size_t colon = j.find(':');
    const char choice = j[colon + 3];
    csv += j.substr(0, colon) + "," + j[colon + 1] + "," + j[colon + 2] + "," +
           (choice == '<' ? "left" : choice == '=' ? "tie" : "right") + "\n";
  }
  return csv;
}

// Every pair of A, B, C judged by one subject.
std::vector<std::string> Complete(const std::string& subject) {
  // Chosen so that, with stimuli met in the order A, B, C, every response is 1: A over B, A chosen
  // on the right against C, and B over C. Accepted cases rely on this when they expect {1, 1, 1}.
  return {subject + ":AB<", subject + ":CA>", subject + ":BC<"};
}

// Concatenates the parts in the order given, keeping any duplicates, which the twice-judged cases
// rely on.
std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// n stimuli named L1, L2, ..., every pair judged by one subject.
std::string Stimuli(int n) {
  std::string csv = "subject,left_label,right_label,choice\n";
  for (int i = 1; i < n; ++i)
    for (int j = i + 1; j <= n; ++j) csv += "s,L" + std::to_string(i) + ",L" + std::to_string(j) + ",left\n";
  return csv;
}

// A content the reader must refuse, with the refusal mode and the encoding to request. message is
// the full text Described produces, with {file} standing for the file's description.
struct Rejected {
  const char* name;
  std::string content;
  IncompleteSubjects incomplete;
  std::string message;  // Text() (Detail()); {file} is the file's description
  DataEncoding encoding = DataEncoding::Detect;
};

class LongFormatRejects : public NamedCaseTest<Rejected> {};

// The file is written to disk so that the error can name its path.
TEST_P(LongFormatRejects, NamingTheFileTheLineAndTheSubject) {
  const Rejected& c = GetParam();
  TempDir dir;
  const std::string path = dir / "study.csv";
  Write(path, c.content);
  std::string expected = c.message;
  const std::string file = "data file \"" + path + "\"";
  // Replaces only the first {file}; 6 is its length.
  if (std::size_t at = expected.find("{file}"); at != std::string::npos) expected.replace(at, 6, file);
  auto workspace = std::make_unique<AnalysisWorkspace>();
  try {
    // As("data file") gives the input the description that prefixes the path in every message.
    toolkit::TextInput input(toolkit::FileSpec::Named(path).As("data file"));
    ReadLongFormat(input, *workspace, c.incomplete, nullptr, c.encoding);
    // Reached only when no KitError was thrown; the subject count shows what was read instead.
    ADD_FAILURE() << "read " << workspace->SubjectCount << " subjects";
  } catch (const toolkit::KitError& error) {
    EXPECT_EQ(Described(error), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Contents, LongFormatRejects,
    NamedCases<Rejected>({
        {"EmptyFile", "", IncompleteSubjects::Refused,
         "the file is empty. ({file}, line 1: expected a header row naming the columns subject, left_label, "
         "right_label and choice)"},
        {"ChoiceColumnMissing", "subject,left_label,right_label,chosen\ns,A,B,left\n", IncompleteSubjects::Refused,
         "a column that is needed is missing. ({file}, line 1: expected a column named \"choice\" in the header "
         "(the long format needs subject, left_label, right_label and choice))"},
        {"RowWithTooFewCells", Rows(Complete("s1")) + "s2,A,B\n", IncompleteSubjects::Refused,
         "a row has 3 cells where the header has 4. ({file}, line 5: expected 4 cells, one for each column of the "
         "header, in the row of subject \"s2\")"},
        {"LabelWithACommaOutsideQuotes", Rows(Complete("s1")) + "s2,A,B,C,left\n", IncompleteSubjects::Refused,
         "a row has 5 cells where the header has 4. ({file}, line 5: expected 4 cells, one for each column of the "
         "header, in the row of subject \"s2\")"},
        {"EmptyLine", Rows(Complete("s1")) + "\n" + Rows(Complete("s2")), IncompleteSubjects::Refused,
         "a row has 1 cell where the header has 4. ({file}, line 5: expected 4 cells, one for each column of the "
         "header, in the row of subject \"\")"},
        {"ChoiceNeitherLeftNorRight", Rows(Complete("s1")) + "s2,A,B,Left\n", IncompleteSubjects::Refused,
         "a choice that is neither left nor right. ({file}, line 5, token \"Left\": expected left or right in the "
         "choice column, in the row of subject \"s2\")"},
        {"ChoiceNamingALabel", Rows(Complete("s1")) + "s2,A,B,A\n", IncompleteSubjects::Refused,
         "a choice that is neither left nor right. ({file}, line 5, token \"A\": expected left or right in the "
         "choice column, in the row of subject \"s2\")"},
        {"EmptyLabel", Rows(Complete("s1")) + "s2,A,,left\n", IncompleteSubjects::Refused,
         "a stimulus label is empty. ({file}, line 5: expected a label in the right_label column, in the row of "
         "subject \"s2\")"},
        {"OneLabelOnBothSides", Rows(Complete("s1")) + "s2,B,B,left\n", IncompleteSubjects::Refused,
         "the two labels of a row are one. ({file}, line 5, token \"B\": expected two different stimuli in "
         "left_label and right_label, in the row of subject \"s2\")"},
        {"TwentyOneStimuli", Stimuli(21), IncompleteSubjects::Refused,
         "more than 20 stimuli. ({file}, line 21, token \"L21\": expected one of the 20 labels met before this row, "
         "in the row of subject \"s\")"},
        {"PairJudgedTwice", Rows(Join({Complete("s1"), Complete("s2"), {"s1:AB>"}})), IncompleteSubjects::Refused,
         "a subject judged a pair twice. ({file}, line 8: expected one judgement of \"A\" and \"B\" by subject "
         "\"s1\", whose rows start on line 2)"},
        {"PairJudgedTwiceTurnedRound", Rows(Join({Complete("s1"), {"s1:BA<"}})), IncompleteSubjects::LeftOut,
         "a subject judged a pair twice. ({file}, line 5: expected one judgement of \"A\" and \"B\" by subject "
         "\"s1\", whose rows start on line 2)"},
        {"PairMissing", Rows({"s1:AB<", "s1:CA>", "s1:BC<", "s2:AB<", "s2:BC>", "s3:AB<"}), IncompleteSubjects::Refused,
         "a subject has not judged every pair. ({file}, line 6: expected all 3 pairs of the 3 stimuli from subject "
         "\"s2\", whose rows start on line 5: 1 is missing, the first \"A\" and \"C\"; 2 subjects have pairs "
         "missing; --skip-incomplete leaves them out)"},
        {"StimulusMetAfterASubjectsLastRow", Rows({"s1:AB<", "s2:AB>", "s2:AC>", "s2:BC<"}),
         IncompleteSubjects::Refused,
         "a subject has not judged every pair. ({file}, line 2: expected all 3 pairs of the 3 stimuli from subject "
         "\"s1\", whose rows start on line 2: 2 are missing, the first \"A\" and \"C\"; 1 subject has pairs "
         "missing; --skip-incomplete leaves them out)"},
        {"NoSubjectCompleteToKeep", Rows({"s1:AB<", "s1:AC<", "s2:BC<"}), IncompleteSubjects::LeftOut,
         "no subject has judged every pair. ({file}, line 4: expected a subject with all 3 pairs of the 3 stimuli)"},
        {"HeaderOnly", "subject,left_label,right_label,choice\r\n", IncompleteSubjects::Refused,
         "no judgements. ({file}, line 1: expected rows of judgements after the header, one for each pair that each "
         "subject judged)"},
        {"HeaderAndRepeatedHeadersOnly", Rows({}) + Rows({}) + Rows({}), IncompleteSubjects::Refused,
         "no judgements. ({file}, line 1: expected rows of judgements after the header, one for each pair that each "
         "subject judged)"},
        {"PairJudgedATieAndThenAgain", Rows(Join({Complete("s1"), {"s2:AB=", "s2:BA<"}})),
         IncompleteSubjects::LeftOut,
         "a subject judged a pair twice. ({file}, line 6: expected one judgement of \"A\" and \"B\" by subject "
         "\"s2\", whose rows start on line 5)"},
        {"TiesCountForCompletenessButAPairMissingStillIsMissing",
         Rows({"s1:AB=", "s1:CA=", "s1:BC=", "s2:AB=", "s2:BC="}), IncompleteSubjects::Refused,
         "a subject has not judged every pair. ({file}, line 6: expected all 3 pairs of the 3 stimuli from subject "
         "\"s2\", whose rows start on line 5: 1 is missing, the first \"A\" and \"C\"; 1 subject has pairs "
         "missing; --skip-incomplete leaves them out)"},
        {"ChoiceTieInCapitals", Rows(Complete("s1")) + "s2,A,B,Tie\n", IncompleteSubjects::Refused,
         "a choice that is neither left nor right. ({file}, line 5, token \"Tie\": expected left or right in the "
         "choice column, in the row of subject \"s2\")"},
        {"BlankRowBeforeMoreRows", Rows(Complete("s1")) + ",,,\n" + Rows(Complete("s2")), IncompleteSubjects::Refused,
         "a stimulus label is empty. ({file}, line 5: expected a label in the left_label column, in the row of "
         "subject \"\")"},
        {"LabelOfSpacesAlone", Rows(Complete("s1")) + "s2,A,  ,left\n", IncompleteSubjects::Refused,
         "a stimulus label is empty. ({file}, line 5: expected a label in the right_label column, in the row of "
         "subject \"s2\")"},
        {"StimulusNumberThatIsNoNumber",
         "subject,left,right,left_label,right_label,choice\ns,1,2,A,B,left\ns,x1,3,A,C,left\n",
         IncompleteSubjects::Refused,
         "a stimulus number that is not a whole number. ({file}, line 3, token \"x1\": expected the number of the "
         "stimulus in left_label in the left column, in the row of subject \"s\")"},
        {"OneNumberForTwoLabels",
         "subject,left,right,left_label,right_label,choice\ns,1,2,A,B,left\ns,1,3,C,B,left\n",
         IncompleteSubjects::Refused,
         "one stimulus number stands for two labels. ({file}, line 3, token \"1\": expected a number of its own for "
         "\"C\" in the left column: on line 2 it is the number of \"A\", in the row of subject \"s\")"},
        {"OneLabelWithTwoNumbers",
         "subject,left,right,left_label,right_label,choice\ns,1,2,A,B,left\ns,3,4,C,A,left\n",
         IncompleteSubjects::Refused,
         "one stimulus has two numbers. ({file}, line 3, token \"4\": expected the number 1 of \"A\" in the right "
         "column, as on line 2, in the row of subject \"s\")"},
        {"Utf16WithItsMark", std::string("\xFF\xFEs\0,\0\r\0\n\0", 10), IncompleteSubjects::Refused,
         "the data file is UTF-16 (little-endian) text, which is not read. ({file}: save it as UTF-8 or Shift-JIS "
         "text (in a spreadsheet, not as \"Unicode Text\"), or convert it: iconv -f UTF-16LE -t UTF-8 FILE > "
         "NEWFILE)"},
        {"Utf16BigEndianWithoutAMark", std::string("\0s\0u\0b\0\r\0\n\0s", 13), IncompleteSubjects::Refused,
         "the data file is UTF-16 (big-endian) text, which is not read. ({file}: save it as UTF-8 or Shift-JIS "
         "text (in a spreadsheet, not as \"Unicode Text\"), or convert it: iconv -f UTF-16BE -t UTF-8 FILE > "
         "NEWFILE)"},
        {"UsualShiftJisLabelPastedIntoUtf8",
         "subject,left_label,right_label,choice\ns,りんご,みかん,left\ns,\x82\xe0\x82\xe0,りんご,left\n",
         IncompleteSubjects::Refused,
         "the data file mixes UTF-8 and Shift-JIS text. ({file}, line 3, token \"もも\": expected UTF-8 text, as on "
         "line 2 (\"りんご\") and most of the file, not Shift-JIS; this text reads as Shift-JIS; save the whole file "
         "in one encoding)"},
        {"Utf8LabelValidInShiftJisPastedIntoShiftJis",
         "subject,left_label,right_label,choice\ns,\x82\xe8\x82\xf1\x82\xb2,\x82\xdd\x82\xa9\x82\xf1,left\n"
         "s,もも,\x82\xe8\x82\xf1\x82\xb2,left\n",
         IncompleteSubjects::Refused,
         "the data file mixes UTF-8 and Shift-JIS text. ({file}, line 3, token \"もも\": expected Shift-JIS text, as "
         "on line 2 (\"りんご\") and most of the file, not UTF-8; this text reads as UTF-8; save the whole file in "
         "one encoding)"},
        {"SubjectNameOfTheOtherEncoding",
         "subject,left_label,right_label,choice\n\x8d\xb2\x93\xa1,りんご,みかん,left\n", IncompleteSubjects::Refused,
         "the data file mixes UTF-8 and Shift-JIS text. ({file}, line 2, token \"佐藤\": expected UTF-8 text, as on "
         "line 2 (\"りんご\") and most of the file, not Shift-JIS; this text reads as Shift-JIS; save the whole "
         "file in one encoding)"},
        {"ShiftJisFileGivenAsUtf8", "subject,left_label,right_label,choice\ns,A,\x97\xd1\x8c\xe7,left\n",
         IncompleteSubjects::Refused,
         "the data file holds text that is not UTF-8. ({file}, line 2, token \"\uFFFDь\uFFFD\": expected UTF-8 text, as the file "
         "is read; the file is read as UTF-8 (as given))",
         DataEncoding::Utf8},
        {"QuoteNotClosed", Rows(Complete("s1")) + "s2,\"A,B,left\n", IncompleteSubjects::Refused,
         "a field in quotes is not closed. ({file}, line 5: expected a closing quote before the end of the file for "
         "the field that opens on this line)"},
    }),
    CaseName);

// A content the reader must take. Each entry of responses is one analysed subject's codes in pair
// order. repeatedHeaders counts header rows after the first.
struct Accepted {
  const char* name;
  std::string content;
  std::vector<std::string> stimuli;   // whole labels in order
  std::vector<std::string> subjects;  // the subjects analysed
  std::vector<std::vector<int>> responses;
  int repeatedHeaders;
};

class LongFormatAccepts : public NamedCaseTest<Accepted> {};

// ReadLongContent reads the text directly, without a file; incomplete subjects are refused, so
// every listed subject judged every pair.
TEST_P(LongFormatAccepts, GivesTheStimuliSubjectsAndResponses) {
  const Accepted& c = GetParam();
  auto w = std::make_unique<AnalysisWorkspace>();
  LongFormatReading reading;
  ReadLongContent(c.content, *w, IncompleteSubjects::Refused, &reading);
  EXPECT_EQ(reading.stimuli, c.stimuli);
  EXPECT_EQ(reading.analysed, c.subjects);
  EXPECT_EQ(reading.repeatedHeaders, c.repeatedHeaders);
  ASSERT_EQ(w->StimulusCount, static_cast<int>(c.stimuli.size()));
  ASSERT_EQ(w->SubjectCount, static_cast<int>(c.subjects.size()));
  // The pair count must follow from the number of stimuli read, e.g. 3 stimuli give 3 pairs.
  EXPECT_EQ(w->PairCount, w->StimulusCount * (w->StimulusCount - 1) / 2);
  // Sizes the response store by the subjects read, not by a fixed capacity.
  EXPECT_EQ(w->Responses.Rows(), w->SubjectCount) << "the subject stores are sized for the study";
  for (int s = 1; s <= w->SubjectCount; ++s) {
    std::vector<int> responses;
    for (int k = 1; k <= w->PairCount; ++k) responses.push_back(w->Responses(s, k));
    EXPECT_EQ(responses, c.responses[static_cast<std::size_t>(s - 1)]) << "subject " << s;
  }
}

// In EitherOrientationInAnyOrder the stimuli are met as C, B, A, giving pairs (C,B), (C,A), (B,A).
// "CB>" picks B, the second: 2. "CA<" picks C: 1. "AB<" picks A, the second of (B,A): 2. That
// gives {2, 1, 2}. In NumbersThatAreNotOneToN, the numbers 5 and 17 order B before A, so A chosen
// is 2.
INSTANTIATE_TEST_SUITE_P(
    Contents, LongFormatAccepts,
    NamedCases<Accepted>({
        // Pairs (A,B), (A,C), (B,C): 1 when the first was chosen.
        {"EitherOrientationInAnyOrder", Rows({"s1:CB>", "s1:AB<", "s1:CA<"}), {"C", "B", "A"}, {"s1"}, {{2, 1, 2}}, 0},
        {"SubjectsInOrderOfFirstAppearance", Rows({"b:AB<", "a:AB>", "b:AC<", "a:AC>", "a:BC<", "b:BC<"}),
         {"A", "B", "C"}, {"b", "a"}, {{1, 1, 1}, {2, 2, 1}}, 0},
        {"ColumnsInAnyOrderAmongOthers",
         "rt,choice,right_label,x,left_label,subject\r\n1,left,B,,A,s\r\n2,right,C,,A,s\r\n3,left,C,,B,s\r\n",
         {"A", "B", "C"}, {"s"}, {{1, 2, 1}}, 0},
        {"HeaderRepeatedAsInJoinedLogs", Rows(Complete("s1")) + Rows(Complete("s2")) + Rows({}),
         {"A", "B", "C"}, {"s1", "s2"}, {{1, 1, 1}, {1, 1, 1}}, 2},
        {"ByteOrderMarkAndQuotedCells",
         "\xEF\xBB\xBFsubject,left_label,right_label,choice\n\"s, 1\",\"A \"\"x\"\"\",B,left\n"
         "\"s, 1\",\"A \"\"x\"\"\",\"C\nD\",right\n\"s, 1\",B,\"C\nD\",left\n",
         {"A \"x\"", "B", "C\nD"}, {"s, 1"}, {{1, 2, 1}}, 0},
        {"TwoStimuli", Rows({"s1:AB>", "s2:BA>"}), {"A", "B"}, {"s1", "s2"}, {{2}, {1}}, 0},
        // A tie is code 0 and a judgement: s2 with one tie and s3 with only
        // ties have judged every pair.
        {"TiesAreJudgementsCodedZero", Rows({"s1:AB<", "s1:CA>", "s1:BC<", "s2:BA=", "s2:AC<", "s2:CB>", "s3:AB=",
                                             "s3:CA=", "s3:BC="}),
         {"A", "B", "C"}, {"s1", "s2", "s3"}, {{1, 1, 1}, {0, 1, 1}, {0, 0, 0}}, 0},
        // Numbered pairs turned round keep their ties: stimuli C 1, A 2, B 3;
        // pairs (C,A), (C,B), (A,B).
        {"TiesInPairsTheNumbersTurnRound",
         "subject,left,right,left_label,right_label,choice\ns,2,3,A,B,tie\ns,1,2,C,A,right\ns,3,1,B,C,left\n"
         "t,1,2,C,A,tie\nt,3,1,B,C,tie\nt,2,3,A,B,left\n",
         {"C", "A", "B"}, {"s", "t"}, {{2, 2, 0}, {0, 0, 1}}, 0},
        {"ShiftJisLabelsAndATie",
         "subject,left_label,right_label,choice\n\x8d\xb2\x93\xa1,\x82\xe8\x82\xf1\x82\xb2,"
         "\x82\xdd\x82\xa9\x82\xf1,tie\n",
         {"りんご", "みかん"}, {"佐藤"}, {{0}}, 0},
        {"JoinedLogsEachWithItsByteOrderMark",
         "\xEF\xBB\xBF" + Rows(Complete("s1")) + "\xEF\xBB\xBF" + Rows(Complete("s2")), {"A", "B", "C"},
         {"s1", "s2"}, {{1, 1, 1}, {1, 1, 1}}, 1},
        {"BlankRowsAtTheEnd", Rows(Complete("s1")) + "\r\n\n,,,\n\n", {"A", "B", "C"}, {"s1"}, {{1, 1, 1}}, 0},
        {"SpacesAtTheEndsOfLabelsMakeNoStimulus", Rows({"s:AB<", "s:CA>"}) + "s,\t B ,C,left\n", {"A", "B", "C"},
         {"s"}, {{1, 1, 1}}, 0},
        // The stimuli by their numbers: C is 1, A 2, B 3; pairs (C,A), (C,B), (A,B).
        {"NumberedByTheLeftAndRightColumns",
         "subject,left,right,left_label,right_label,choice\ns,2,3,A,B,left\ns,1,2,C,A,right\ns,3,1,B,C,left\n"
         "t,1,3,C,B,left\nt,3,2,B,A,left\nt,2,1,A,C,left\n",
         {"C", "A", "B"}, {"s", "t"}, {{2, 2, 1}, {2, 1, 2}}, 0},
        {"OneNumberSpeltTwoWays",
         "subject,left,right,left_label,right_label,choice\ns,1,2,A,B,left\ns,01,3,A,C,right\ns,2,003,B,C,left\n",
         {"A", "B", "C"}, {"s"}, {{1, 2, 1}}, 0},
        {"NumbersThatAreNotOneToN",
         "subject,left,right,left_label,right_label,choice\ns,17,5,A,B,left\n", {"B", "A"}, {"s"}, {{2}}, 0},
        {"ShiftJisLabelsAndNames",
         "subject,left_label,right_label,choice\n\x8d\xb2\x93\xa1,\x82\xe8\x82\xf1\x82\xb2,"
         "\x82\xdd\x82\xa9\x82\xf1,left\n",
         {"りんご", "みかん"}, {"佐藤"}, {{1}}, 0},
        {"Utf8LabelsValidInShiftJisTooReadAsUtf8", "subject,left_label,right_label,choice\ns,もも,A,left\n",
         {"もも", "A"}, {"s"}, {{1}}, 0},
    }),
    CaseName);

// How the bytes were taken and what the reader warns of.
struct Warned {
  // How the content is read: the encoding requested, the description of the encoding the reader
  // reports, the stimuli it gives and the warnings it emits, in order.
  const char* name;
  std::string content;
  DataEncoding given;
  std::string encoding;
  std::vector<std::string> stimuli;
  std::vector<std::string> warnings;
};

class LongFormatWarns : public NamedCaseTest<Warned> {};

// Refused mode throughout, so each content must also be a complete study.
TEST_P(LongFormatWarns, OfTheEncodingAndTheLabels) {
  const Warned& c = GetParam();
  auto w = std::make_unique<AnalysisWorkspace>();
  LongFormatReading reading;
  // The requested encoding is passed last; Detect lets the reader decide from the bytes.
  ReadLongContent(c.content, *w, IncompleteSubjects::Refused, &reading, c.given);
  EXPECT_EQ(reading.encoding, c.encoding);
  EXPECT_EQ(reading.stimuli, c.stimuli);
  EXPECT_EQ(reading.warnings, c.warnings);
}

// The plain header with an LF line end, for cases that spell out their rows in full.
const std::string Header = "subject,left_label,right_label,choice\n";

// In LabelsEqualInTwoBytes, each stimulus is shown by the first two bytes of its label in
// Shift-JIS. "Upmix1" and "Upmix2" both cut to "Up", so they draw a warning; the second pair's
// labels cut to one double-byte character and draw one too. Forcing Shift-JIS on UTF-8 bytes
// yields other labels, as ShiftJisAsGiven shows.
INSTANTIATE_TEST_SUITE_P(
    Contents, LongFormatWarns,
    NamedCases<Warned>({
        {"AsciiAlone", Rows(Complete("s")), DataEncoding::Detect, "UTF-8", {"A", "B", "C"}, {}},
        {"ShiftJis", Header + "s,\x97\xd1\x8c\xe7,\x82\xe0\x82\xe0,left\n", DataEncoding::Detect, "Shift-JIS",
         {"林檎", "もも"}, {}},
        {"Utf8NotShiftJis", Header + "s,林檎,りんご,left\n", DataEncoding::Detect,
         "UTF-8 (it is UTF-8 text and not Shift-JIS text)", {"林檎", "りんご"}, {}},
        {"Utf8ByItsMark", "\xEF\xBB\xBF" + Header + "s,もも,A,left\n", DataEncoding::Detect,
         "UTF-8 (it starts with a UTF-8 byte-order mark)", {"もも", "A"}, {}},
        {"Utf8ThatIsShiftJisToo", Header + "s,A,B,left\ns,もも,A,left\ns,B,もも,left\n", DataEncoding::Detect,
         "UTF-8 (it is Shift-JIS text too, but reads as UTF-8)", {"A", "B", "もも"},
         {"the file is valid UTF-8 and valid Shift-JIS, and is read as UTF-8, as its text reads: the label on line 3 "
          "\"もも\" would be \"繧ゅｂ\" in Shift-JIS (--encoding shift-jis reads it so)"}},
        {"Utf8NameThatIsShiftJisToo", Header + "もも,A,B,left\n", DataEncoding::Detect,
         "UTF-8 (it is Shift-JIS text too, but reads as UTF-8)", {"A", "B"},
         {"the file is valid UTF-8 and valid Shift-JIS, and is read as UTF-8, as its text reads: the subject on line 2 "
          "\"もも\" would be \"繧ゅｂ\" in Shift-JIS (--encoding shift-jis reads it so)"}},
        {"ShiftJisAsGiven", Header + "s,もも,A,left\n", DataEncoding::ShiftJis, "Shift-JIS (as given)",
         {"繧ゅｂ", "A"}, {}},
        {"Utf8AsGiven", Header + "s,もも,A,left\n", DataEncoding::Utf8, "UTF-8 (as given)", {"もも", "A"}, {}},
        {"SpacesAtTheEndsOfALabel", Header + "s,A ,B,left\ns,\t A,C,left\ns,B,C,left\n", DataEncoding::Detect, "UTF-8",
         {"A", "B", "C"},
         {"labels that differ only by spaces at their ends are one stimulus: \"A \" (line 2) and \"\t A\" (line 3) "
          "are stimulus 1, \"A\""}},
        {"LabelsEqualInTwoBytes", Header + "s,Upmix1,Upmix2,left\ns,林檎,林,left\ns,林檎,Upmix1,left\n"
         "s,Upmix2,林,left\ns,林,Upmix1,left\ns,Upmix2,林檎,left\n",
         DataEncoding::Detect, "UTF-8 (it is UTF-8 text and not Shift-JIS text)", {"Upmix1", "Upmix2", "林檎", "林"},
         {"stimuli 1 and 2 have the same label \"Up\" (lines 2 and 2: \"Upmix1\" and \"Upmix2\"); the report and "
          "the plot show the first two bytes of a label in Shift-JIS, make those differ",
          "stimuli 3 and 4 have the same label \"林\" (lines 3 and 3: \"林檎\" and \"林\"); the report and the plot "
          "show the first two bytes of a label in Shift-JIS, make those differ"}},
    }),
    CaseName);

// Twenty stimuli give 20 × 19 / 2 = 190 pairs. Every Stimuli row chooses the left, lower-numbered
// stimulus, which is met first, so every code is 1.
TEST(LongFormat, TwentyStimuliAreTheMostAndAllOfThemAreRead) {
  auto w = std::make_unique<AnalysisWorkspace>();
  LongFormatReading reading;
  ReadLongContent(Stimuli(20), *w, IncompleteSubjects::Refused, &reading);
  EXPECT_EQ(w->StimulusCount, 20);
  EXPECT_EQ(w->PairCount, 190);
  EXPECT_EQ(reading.stimuli.back(), "L20");
  for (int k = 1; k <= 190; ++k) EXPECT_EQ(w->Responses(1, k), 1) << "pair " << k;
}

// Rows of all subjects shuffled together: the stimuli are met one by one
// while many subjects already have rows, whose answers must stay with their
// pairs as the rows widen; ties among them. Each subject's response to each
// pair, found by the labels, is the one its row gave, and the subject stores
// are as wide as the study.
TEST(LongFormat, RowsInAnyOrderKeepEachSubjectsAnswerToEachPair) {
  constexpr int Subjects = 40;
  constexpr int n = 7;
  // Fixed seed: answers, row order and orientations repeat across runs.
  std::mt19937 random(7);
  // answer[s][a][b], a < b: 1 a preferred, 2 b preferred, 0 a tie.
  std::vector<std::array<std::array<int, n>, n>> answer(Subjects);
  // One judgement before it is written: a subject index and a pair with a < b as indices into
  // answer.
  struct Row {
    int subject, a, b;
  };
  std::vector<Row> rows;
  // Every subject judges every pair, so Refused mode keeps all 40. Each answer is drawn from 0, 1
  // and 2.
  for (int s = 0; s < Subjects; ++s)
    for (int a = 0; a < n; ++a)
      for (int b = a + 1; b < n; ++b) {
        answer[static_cast<std::size_t>(s)][static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] =
            static_cast<int>(random() % 3);
        rows.push_back({s, a, b});
      }
  // Shuffles all subjects' rows together, so stimuli keep being met after many subjects already
  // have rows.
  std::shuffle(rows.begin(), rows.end(), random);
  std::string csv = "choice,subject,left_label,right_label\n";
  for (const Row& row : rows) {
    const int code = answer[static_cast<std::size_t>(row.subject)][static_cast<std::size_t>(row.a)]
                           [static_cast<std::size_t>(row.b)];
    const bool turned = random() % 2 == 0;
    const int left = turned ? row.b : row.a;
    const int right = turned ? row.a : row.b;
    // A tie stays "tie" whichever way round. Otherwise code 1 (a preferred) is "left" unless
    // turned, because turning moves a to the right.
    const char* choice = code == 0 ? "tie" : (code == 1) != turned ? "left" : "right";
    csv += std::string(choice) + ",p" + std::to_string(row.subject) + ",L" + std::to_string(left) + ",L" +
           std::to_string(right) + "\n";
  }
  auto w = std::make_unique<AnalysisWorkspace>();
  LongFormatReading reading;
  ReadLongContent(csv, *w, IncompleteSubjects::Refused, &reading);
  ASSERT_EQ(w->StimulusCount, n);
  ASSERT_EQ(w->SubjectCount, Subjects);
  // For n = 7, 21 pairs.
  EXPECT_EQ(w->Responses.Columns(), n * (n - 1) / 2) << "a row holds the study's pairs, a byte each";
  EXPECT_EQ(w->Dominance.Columns(), n);
  EXPECT_EQ(w->SubjectScores.Columns(), n);
  for (int s = 1; s <= Subjects; ++s) {
    // Subjects are named "p" plus their index; the analysed order is first appearance, so the
    // index is read back from the name.
    const int subject = std::stoi(reading.analysed[static_cast<std::size_t>(s - 1)].substr(1));
    int k = 0;
    for (int i = 1; i < n; ++i)
      for (int j = i + 1; j <= n; ++j) {
        ++k;
        // Stimuli are numbered by first appearance, so stimulus i's label number a can exceed
        // stimulus j's b.
        const int a = std::stoi(reading.stimuli[static_cast<std::size_t>(i - 1)].substr(1));
        const int b = std::stoi(reading.stimuli[static_cast<std::size_t>(j - 1)].substr(1));
        const int code = answer[static_cast<std::size_t>(subject)][static_cast<std::size_t>(std::min(a, b))]
                               [static_cast<std::size_t>(std::max(a, b))];
        // answer holds the code for (min, max). When a < b, stimulus i is the min and code 1 gives
        // 1. When a > b, code 1 means stimulus j was preferred, giving 2, and code 2 gives 1.
        const int expected = code == 0 ? 0 : (code == 1) == (a < b) ? 1 : 2;
        ASSERT_EQ(w->Responses(s, k), expected) << "subject p" << subject << ", L" << a << " and L" << b;
      }
  }
}

TEST(LongFormat, IncompleteSubjectsLeftOutAreNamedInOneWarning) {
  std::vector<std::string> rows;
  // Names starting with 'c' judge all three pairs. i7 judges one pair and the other i-names two,
  // so seven subjects are incomplete.
  const char* names[] = {"c1", "i1", "i2", "c2", "i3", "i4", "i5", "i6", "i7"};
  for (const char* name : names) {
    const std::string s = name;
    if (s[0] == 'c') rows = Join({rows, Complete(s)});
    else if (s == "i7") rows = Join({rows, {s + ":AB<"}});
    else rows = Join({rows, {s + ":AB<", s + ":BC>"}});
  }
  auto w = std::make_unique<AnalysisWorkspace>();
  LongFormatReading reading;
  // LeftOut keeps the complete subjects and reports the rest rather than refusing the file.
  ReadLongContent(Rows(rows), *w, IncompleteSubjects::LeftOut, &reading);
  EXPECT_EQ(reading.analysed, (std::vector<std::string>{"c1", "c2"}));
  // Counts every subject met, kept or left out.
  EXPECT_EQ(reading.subjectsMet, 9);
  ASSERT_EQ(w->SubjectCount, 2);
  EXPECT_EQ(w->SubjectLabels(2).Bytes(), "c2");
  // c2's third pair is (B,C), and "BC<" chooses B, the first.
  EXPECT_EQ(w->Responses(2, 3), 1);
  ASSERT_EQ(reading.incomplete.size(), 7u);
  EXPECT_EQ(reading.incomplete[0].name, "i1");
  // i1 judged (A,B) and (B,C); its first missing pair is stimuli 1 and 3, A and C.
  EXPECT_EQ(reading.incomplete[0].judged, 2);
  EXPECT_EQ(reading.incomplete[0].missingFirst, 1);
  EXPECT_EQ(reading.incomplete[0].missingSecond, 3);
  // The single warning names the first five incomplete subjects with their line ranges and counts
  // the other two.
  EXPECT_EQ(reading.warnings, (std::vector<std::string>{
                                  "7 subjects left out, who did not judge every pair: \"i1\" (lines 5-6), "
                                  "\"i2\" (lines 7-8), \"i3\" (lines 12-13), \"i4\" (lines 14-15), \"i5\" (lines "
                                  "16-17) and 2 more (orvik --check lists them all)"}));
}

// Subject stores sized for a study beyond the data file's 50 subjects, and
// the run through to the scores.
TEST(LongFormat, ManySubjectsGoThroughTheWholeAnalysis) {
  // Far more subjects than the data file's 50, to check that the subject stores grow with the
  // study.
  constexpr int Subjects = 1234;
  std::vector<std::string> rows;
  for (int s = 1; s <= Subjects; ++s) {
    const std::string name = "subject " + std::to_string(s);
    // Varies the choices so that the subjects do not all agree: every third subject prefers B over
    // A, and odd subjects write (A,C) turned round.
    rows.push_back(name + (s % 3 == 0 ? ":AB>" : ":AB<"));
    rows.push_back(name + (s % 2 == 0 ? ":AC<" : ":CA<"));
    rows.push_back(name + ":BC<");
  }
  TempDir dir;
  Write(dir / "many.csv", Rows(rows));
  auto w = std::make_unique<AnalysisWorkspace>();
  LongFormatReading reading;
  RunAnalysis(*w, toolkit::FileSpec::Named(dir / "many.csv"), toolkit::FileSpec::Named(dir / "r.txt"), ReportStyle{},
              [&](toolkit::TextInput& input, AnalysisWorkspace& ws) {
                ReadLongFormat(input, ws, IncompleteSubjects::Refused, &reading);
              });
  ASSERT_EQ(w->SubjectCount, Subjects);
  EXPECT_EQ(w->SubjectScores.Rows(), Subjects);
  EXPECT_GE(w->SolutionCount, 1);
  long double squares = 0;
  // Solution 1's subject scores, squared and summed over the subjects, divided by the first
  // eigenvalue, must give N. The tolerance is relative to N.
  for (int s = 1; s <= Subjects; ++s) squares += w->SubjectScores(s, 1) * w->SubjectScores(s, 1);
  EXPECT_NEAR(static_cast<double>(squares / w->Eigenvalues(1)), Subjects, 1e-9 * Subjects)
      << "the subject scores of solution 1 are normed to N, times eta squared as printed";
  const std::string report = Read(dir / "r.txt");
  // For subject 1234, 1234 % 3 = 1, so it wrote "AB<" and its first response is 1.
  EXPECT_NE(report.find("\r\n 1234    1"), std::string::npos) << "the response block has a row for subject 1234";
  const std::string csv = ScoresCsv(*w, {reading.stimuli, reading.analysed});
  // The scores table carries the subject's whole label "subject 1234", not a two-byte short label.
  EXPECT_NE(csv.find("\nsubject,1234,subject 1234,"), std::string::npos) << "the table shows whole labels";
}

// Ties through the whole analysis: a tie is neither a win nor a loss, so
// dominance is wins - losses over the pairs judged either way, each row still
// sums to 0, and the rest of the computation, whose constants count pairs
// (n(n-1) a subject), stands as it is. The study: 4 stimuli, pairs (A,B),
// (A,C), (A,D), (B,C), (B,D), (C,D); E worked out by hand below.
TEST(LongFormat, TiesCountForNeitherStimulusInDominanceAndTheScaling) {
  // Each subject judges all six pairs, in varying orientations, with ties written "=".
  const std::vector<std::string> rows = {
      // s1: A>B, A=C, D>A, B=C, B>D, C=D.
      "s1:AB<", "s1:AC=", "s1:DA<", "s1:BC=", "s1:BD<", "s1:CD=",
      // s2: every pair a tie: a row of zeros.
      "s2:AB=", "s2:AC=", "s2:AD=", "s2:BC=", "s2:BD=", "s2:CD=",
      // s3: A>B, A>C, A=D, B>C, D>B, C=D.
      "s3:BA>", "s3:AC<", "s3:DA=", "s3:CB>", "s3:BD>", "s3:DC=",
      // s4: no ties: D > C > B > A.
      "s4:AB>", "s4:AC>", "s4:AD>", "s4:BC>", "s4:BD>", "s4:CD>",
  };
  // Wins minus losses of A, B, C, D:
  //   s1: A beats B, loses to D; B loses to A, beats D; C none; D beats A, loses to B.
  //   s3: A beats B and C; B loses to A, beats C, loses to D; C loses to A and B; D beats B.
  const std::vector<std::vector<int>> dominance = {{0, 0, 0, 0}, {0, 0, 0, 0}, {2, -1, -2, 1}, {-3, -1, 1, 3}};
  TempDir dir;
  Write(dir / "ties.csv", Rows(rows));
  auto w = std::make_unique<AnalysisWorkspace>();
  LongFormatReading reading;
  RunAnalysis(*w, toolkit::FileSpec::Named(dir / "ties.csv"), toolkit::FileSpec::Named(dir / "r.txt"), ReportStyle{},
              [&](toolkit::TextInput& input, AnalysisWorkspace& ws) {
                ReadLongFormat(input, ws, IncompleteSubjects::Refused, &reading);
              });
  // 3 ties from s1, 6 from s2 and 2 from s3 make 11.
  EXPECT_EQ(reading.ties, 11);
  ASSERT_EQ(w->SubjectCount, 4);
  ASSERT_EQ(w->StimulusCount, 4);
  for (int s = 1; s <= 4; ++s) {
    std::vector<int> row;
    for (int i = 1; i <= 4; ++i) row.push_back(w->Dominance(s, i));
    EXPECT_EQ(row, dominance[static_cast<std::size_t>(s - 1)]) << "subject " << s;
  }
  // A tie is stored as code 0, so the tie-only subject's whole response row is zeros.
  for (int k = 1; k <= w->PairCount; ++k) EXPECT_EQ(w->Responses(2, k), 0) << "the tie-only subject's pair " << k;

  // The η² are the eigenvalues of EᵀE / (N n (n-1)²) = EᵀE / 144: their sum
  // is its trace, Σ E² / 144 = (4+1+4+1 + 9+1+1+9) / 144, whatever m is.
  long double eta2 = 0;
  for (int k = 1; k <= w->SolutionCount; ++k) eta2 += w->Eigenvalues(k);
  EXPECT_NEAR(static_cast<double>(eta2), 30.0 / 144, 1e-16);
  // Only s3 and s4 have nonzero dominance rows, and neither is a multiple of the other.
  EXPECT_EQ(w->SolutionCount, 2) << "E has rank 2";
  for (int k = 1; k <= w->SolutionCount; ++k) {
    // Exact zeros: a subject whose dominance row is all zeros contributes nothing to any solution.
    EXPECT_EQ(w->SubjectScores(2, k), 0) << "the tie-only subject sits at the origin, solution " << k;
    EXPECT_EQ(w->SubjectScores(1, k), 0) << "so does s1, whose wins and losses cancel, solution " << k;
  }

  // The report is written in Shift-JIS and is converted before the search.
  const std::string report = toolkit::FromShiftJis(Read(dir / "r.txt"));
  // Subject 2's row in the response block: the subject number, then one 0 for each of its six
  // pairs.
  EXPECT_NE(report.find("\r\n    2    0  0  0  0  0  0\r\n"), std::string::npos)
      << "the response block shows a tie as 0:\n" << report;
  const std::string csv = ScoresCsv(*w, {reading.stimuli, reading.analysed});
  EXPECT_NE(csv.find("\nsubject,3,s3,,,,,"), std::string::npos) << "no circular triads with a tie:\n" << csv;
  // s4 has no ties, so its row carries values in the cells that stay empty for s3.
  EXPECT_NE(csv.find("\nsubject,4,s4,,,,0,1,"), std::string::npos) << "a subject without ties keeps them:\n" << csv;
  // 4 subjects × 6 pairs = 24 judgements.
  EXPECT_NE(DescribeLongReading(reading).find("4 subjects, 24 judgements, 11 of them ties\n"), std::string::npos)
      << DescribeLongReading(reading);
}

// A UTF-8 label and the Shift-JIS bytes its short label must have.
struct LabelCase {
  const char* name;
  std::string utf8;
  std::string bytes;  // Shift-JIS
};

class ShortLabelOfTest : public NamedCaseTest<LabelCase> {};

// ShortLabelOf keeps at most two Shift-JIS bytes, never splitting a double-byte character; the
// escaped comparison shows the bytes when it fails.
TEST_P(ShortLabelOfTest, CutsToTwoBytesBeforeASplitCharacter) {
  EXPECT_EQ(Escaped(std::string(ShortLabelOf(GetParam().utf8).Bytes())), Escaped(GetParam().bytes));
}

// "a林" keeps only "a", since the next character would need two bytes and only one is left.
// Half-width katakana take one byte each, so two of them fit. A character with no Shift-JIS form
// becomes '?'.
INSTANTIATE_TEST_SUITE_P(Labels, ShortLabelOfTest,
                         NamedCases<LabelCase>({
                             {"TwoAsciiCharacters", "p1034", "p1"},
                             {"OneDoubleByteCharacter", "林檎", "\x97\xd1"},
                             {"AsciiThenDoubleByteKeepsTheAsciiOnly", "a林", "a"},
                             {"HalfWidthKatakanaIsOneByteEach", "ｱｲｳ", "\xb1\xb2"},
                             {"OneCharacter", "x", "x"},
                             {"Empty", "", ""},
                             {"CharacterShiftJisLacksIsAQuestionMark", "é1", "?1"},
                         }),
                         CaseName);

// The ending ".csv" is matched without regard to case and must be the last extension. ".csv" alone
// counts, while "csv" without a dot and "-" do not.
TEST(LongFormat, NamesEndingInCsvAreTheLongFormat) {
  EXPECT_TRUE(IsLongFormatName("responses.csv"));
  EXPECT_TRUE(IsLongFormatName("/data/panel.CSV"));
  EXPECT_TRUE(IsLongFormatName(".csv"));
  EXPECT_FALSE(IsLongFormatName("study.txt"));
  EXPECT_FALSE(IsLongFormatName("csv"));
  EXPECT_FALSE(IsLongFormatName("study.csv.txt"));
  EXPECT_FALSE(IsLongFormatName("-"));
}

TEST(LongFormat, CheckDescribesTheStimuliSubjectsAndIncompleteOnes) {
  auto w = std::make_unique<AnalysisWorkspace>();
  LongFormatReading reading;
  // Columns are out of order, with an extra column x. s2 lacks pair (A,C) and is left out.
  ReadLongContent("choice,subject,x,left_label,right_label\n"
                  "left,s1,,A,B\nright,s1,,C,A\nleft,s1,,B,C\n"
                  "left,s2,,A,B\nleft,s2,,B,C\n"
                  "left,s3,,A,B\nright,s3,,C,A\nleft,s3,,B,C\n",
                  *w, IncompleteSubjects::LeftOut, &reading);
  // Column numbers count from 1. "3 subjects, 8 judgements" counts s2 and its two rows, although
  // s2 is left out; only s2 is listed as incomplete.
  EXPECT_EQ(DescribeLongReading(reading),
            "read as UTF-8\n"
            "long format, header on line 1: subject in column 2, left_label in column 4, right_label in column 5, "
            "choice in column 1\n"
            "3 stimuli in order of first appearance: 3 pairs per subject\n"
            "stimulus 1 \"A\": first on line 2\n"
            "stimulus 2 \"B\": first on line 2\n"
            "stimulus 3 \"C\": first on line 3\n"
            "3 subjects, 8 judgements\n"
            "incomplete: subject \"s2\", lines 5-6: 2 of 3 pairs judged, the first missing \"A\" and \"C\"\n");
}

TEST(LongFormat, CheckListsEachStimulusWithItsNumberInTheFile) {
  auto w = std::make_unique<AnalysisWorkspace>();
  LongFormatReading reading;
  // Stimuli numbered by the left and right columns: the left label has number 4, the right label
  // number 2.
  ReadLongContent("subject,left,right,left_label,right_label,choice\n"
                  "s,4,2,\x97\xd1\x8c\xe7,\x82\xe0\x82\xe0,left\n",
                  *w, IncompleteSubjects::Refused, &reading);
  // Stimuli are ordered by their numbers in the file, so the label numbered 2 becomes stimulus 1
  // and the label numbered 4 becomes stimulus 2.
  EXPECT_EQ(DescribeLongReading(reading),
            "read as Shift-JIS\n"
            "long format, header on line 1: subject in column 1, left_label in column 4, right_label in column 5, "
            "choice in column 6\n"
            "2 stimuli by their numbers in the left and right columns: 1 pair per subject\n"
            "stimulus 1 \"もも\": number 2 in the file, first on line 2\n"
            "stimulus 2 \"林檎\": number 4 in the file, first on line 2\n"
            "1 subject, 1 judgement\n");
  // The left label, stimulus 2, was chosen. It is the second of pair (1,2), so the code is 2.
  EXPECT_EQ(w->Responses(1, 1), 2) << "林檎 (stimulus 2) was chosen";
}

}  // namespace

}  // namespace kit::analysis
