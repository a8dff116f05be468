/*
 * Tests the merge end to end: simulated subjects run through ExperimentRun write real response
 * files, MergeResponseFiles joins them, and the analysis reads the merged data file back. What it
 * reads (responses, labels, counts, dominance, the first eigenvalue, a whole report) is compared
 * with what each subject was made to answer. The two runner helpers return the expected responses
 * indexed by 1-based canonical pair position, with index 0 unused. Parameterised suites cover
 * study sizes, unusual subject names, control bytes in stimulus names and refused inputs; each
 * case works in a TempDir of its own.
 */
#include "study/merge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/data_file.h"
#include "analysis/long_format.h"
#include "analysis/report.h"
#include "analysis/dual_scaling.h"
#include "analysis/workspace.h"
#include "experiment/balanced_schedule.h"
#include "experiment/experiment_run.h"
#include "testing/named_cases.h"
#include "testing/test_files.h"
#include "toolkit/errors.h"
#include "toolkit/shift_jis.h"

namespace kit::study {

namespace {

using namespace test_support;

// Runs one subject through the experiment with seeded random answers and
// returns, for each canonical pair position, 1 when the pair's lower-numbered
// stimulus was preferred and 2 otherwise.
std::vector<int> RunSubject(const std::string& path, const std::string& name, unsigned seed) {
  // With no UseStudy call the run takes its default study, which the first test reads back as 8
  // stimuli and experiment::TrialCount pairs.
  experiment::ExperimentRun run;
  run.CreateResponseFile(path);
  run.Start(name);
  std::mt19937 random(seed);
  // Sized TrialCount + 1 so that index k is pair position k; index 0 stays 0 and is never
  // compared.
  std::vector<int> expected(experiment::TrialCount + 1, 0);
  for (int t = 1; t <= experiment::TrialCount; ++t) {
    const experiment::TTrial pair = run.CurrentPair();
    // `right` means the second stimulus shown is preferred; the seeded generator makes every run
    // of the test give the same answers.
    const bool right = random() % 2 == 1;
    const int preferred = right ? pair.Second : pair.First;
    const int other = right ? pair.First : pair.Second;
    // A pair may be shown either way round, so the position is looked up by the lower and higher
    // numbers. Example: shown (5, 2) and answered left, so 5 is preferred; position (2, 5) gets 2,
    // because the higher-numbered stimulus won.
    expected[experiment::CanonicalPairPosition(std::min(preferred, other), std::max(preferred, other))] =
        preferred < other ? 1 : 2;
    run.Respond(right);
  }
  // Closing completes the file; a file closed before every trial is answered is refused (the
  // IncompleteFile case below).
  run.CloseResponseFile();
  return expected;
}

// Five two-byte Shift-JIS names; each label the analysis keeps is one whole character, so the
// labels equal the names.
experiment::StimulusSet FiveColours() {
  experiment::StimulusSet set;
  set.Count = 5;
  const char* names[] = {"赤", "青", "緑", "黄", "白"};
  for (int s = 1; s <= 5; ++s) set.Names(s) = toolkit::ToShiftJis(names[s - 1]);
  return set;
}

// One subject of a study in the order of `seed`, choosing by `prefers(a, b)`
// (a preferred to b); returns the responses in canonical pair order.
std::vector<int> RunStudySubject(const std::string& path, const experiment::StimulusSet& stimuli, std::uint64_t seed,
                                 const std::function<bool(int, int)>& prefers) {
  experiment::ExperimentRun run;
  // The schedule's seed gives each subject its own order of pairs, as in a counterbalanced study.
  run.UseStudy(stimuli, experiment::BalancedSchedule(stimuli.Count, seed));
  run.CreateResponseFile(path);
  run.Start("s" + std::to_string(seed));
  std::vector<int> expected(static_cast<std::size_t>(experiment::TrialCountFor(stimuli.Count)) + 1, 0);
  for (int t = 1; t <= run.TrialTotal(); ++t) {
    const experiment::TTrial pair = run.CurrentPair();
    // Asks whether the second stimulus shown beats the first, so a true answer is a response for
    // the right one.
    const bool right = prefers(pair.Second, pair.First);
    const int preferred = right ? pair.Second : pair.First;
    const int i = std::min(pair.First, pair.Second), j = std::max(pair.First, pair.Second);
    // The position takes the stimulus count here, since these studies are not all of the default
    // size.
    expected[static_cast<std::size_t>(experiment::CanonicalPairPosition(i, j, stimuli.Count))] = preferred == i ? 1 : 2;
    run.Respond(right);
  }
  run.CloseResponseFile();
  return expected;
}

TEST(MergeResponseFiles, TheAnalysisReadsEveryResponseOfEverySubject) {
  test_support::TempDir dir;
  // The names mix Japanese, an empty name and characters beyond ASCII; the checks below look only
  // at the two-digit number the merge puts in front of each.
  const std::vector<std::string> names = {"山田 花子", "", "3rd subject", "Café 🍎"};
  std::vector<std::string> inputs;
  std::vector<std::vector<int>> expected;
  for (std::size_t s = 0; s < names.size(); ++s) {
    inputs.push_back(dir / ("subject" + std::to_string(s + 1) + ".txt"));
    // Seeds 17 to 20, one per subject, so the subjects answer differently.
    expected.push_back(RunSubject(inputs.back(), names[s], 17 + static_cast<unsigned>(s)));
  }
  MergeResponseFiles(inputs, dir / "merged.txt");

  auto workspace = std::make_unique<analysis::AnalysisWorkspace>();
  analysis::ReadDataContent(Read(dir / "merged.txt"), *workspace);
  // The stimulus count comes from the default study the subjects ran, not from the merge.
  ASSERT_EQ(workspace->StimulusCount, 8);
  ASSERT_EQ(workspace->SubjectCount, 4);
  for (int s = 1; s <= 4; ++s) {
    // The label is the first two bytes of the label line, "01" to "04" here.
    EXPECT_EQ(workspace->SubjectLabels(s).Bytes(), (s < 10 ? "0" : "") + std::to_string(s));
    for (int k = 1; k <= experiment::TrialCount; ++k)
      EXPECT_EQ(workspace->Responses(s, k), expected[s - 1][k]) << "subject " << s << " pair " << k;
  }
  for (int i = 1; i <= 8; ++i)
    EXPECT_EQ(workspace->StimulusLabels(i).Bytes(), experiment::StimulusNames(i).substr(0, 2));

  // Converted from Shift-JIS so the UTF-8 literals below can be searched for.
  const std::string merged = toolkit::FromShiftJis(Read(dir / "merged.txt"));
  EXPECT_NE(merged.find("\r\n01 山田 花子\r\n"), std::string::npos);
  EXPECT_NE(merged.find("\r\n02 \r\n"), std::string::npos) << "an empty name keeps its line";
  // The "/" line is followed by the counts: 8 stimuli, then 4 subjects.
  EXPECT_NE(merged.find("\r\n/\r\n8 4\r\n"), std::string::npos);
}

// Subjects in counterbalanced orders answering at random: the analysis reads
// every response at its pair, and the dominance of each subject and stimulus
// is its wins less its losses.
TEST(MergeResponseFiles, FiveStimulusFilesInDifferentOrdersGiveEachSubjectsWinsAndLosses) {
  test_support::TempDir dir;
  std::vector<std::string> inputs;
  std::vector<std::vector<int>> expected;
  std::vector<std::vector<int>> wins;
  // Each seed serves twice: for the pair order of the schedule and for the subject's answers.
  for (std::uint64_t seed : {11u, 12u, 13u, 14u}) {
    inputs.push_back(dir / ("s" + std::to_string(seed) + ".txt"));
    std::mt19937 random(static_cast<unsigned>(seed));
    // Indexed by stimulus number 1 to 5; index 0 is unused.
    std::vector<int> score(6, 0);
    expected.push_back(RunStudySubject(inputs.back(), FiveColours(), seed, [&](int a, int b) {
      const bool aWins = random() % 2 == 1;
      // The winner gains one and the loser loses one, so each entry ends as wins less losses, the
      // figure Dominance is compared with.
      score[static_cast<std::size_t>(aWins ? a : b)] += 1;
      score[static_cast<std::size_t>(aWins ? b : a)] -= 1;
      return aWins;
    }));
    wins.push_back(score);
  }
  MergeResponseFiles(inputs, dir / "merged.txt");

  auto workspace = std::make_unique<analysis::AnalysisWorkspace>();
  analysis::ReadDataContent(Read(dir / "merged.txt"), *workspace);
  ASSERT_EQ(workspace->StimulusCount, 5);
  ASSERT_EQ(workspace->SubjectCount, 4);
  ASSERT_EQ(workspace->PairCount, 10);
  for (int s = 1; s <= 4; ++s)
    for (int k = 1; k <= 10; ++k)
      EXPECT_EQ(workspace->Responses(s, k), expected[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(k)])
          << "subject " << s << " pair " << k;
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(workspace->StimulusLabels(i).Bytes(), FiveColours().Names(i));
  // Recoding and design come before dominance; dominance is computed from the recoded responses.
  analysis::RecodeAndDesign(*workspace);
  analysis::ComputeDominance(*workspace);
  for (int s = 1; s <= 4; ++s)
    for (int i = 1; i <= 5; ++i)
      EXPECT_EQ(workspace->Dominance(s, i), wins[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(i)])
          << "subject " << s << " stimulus " << i;
  // After the counts "5 4" comes the first note, which begins "Subject lines".
  EXPECT_NE(toolkit::FromShiftJis(Read(dir / "merged.txt")).find("\r\n/\r\n5 4\r\nSubject lines"), std::string::npos);
}

// Seeded subjects of a study of its own, each in an order of its own, with
// their response-time logs: the logs joined with `cat` and read as the long
// format give the report of the data file merged from their response files.
// The logs' stimuli are numbered by their `left` and `right` columns, not by
// where the first subject happened to meet them.
TEST(MergeResponseFiles, GivesTheReportOfTheSubjectsJoinedLogs) {
  test_support::TempDir dir;
  const experiment::StimulusSet stimuli = FiveColours();
  std::vector<std::string> inputs;
  std::string joined;
  for (std::uint64_t seed : {21u, 22u, 23u, 24u, 25u}) {
    // Each subject writes both a response-time log and a response file from the same run, so the
    // two paths hold the same answers.
    const std::string log = dir / ("s" + std::to_string(seed) + ".csv");
    inputs.push_back(dir / ("s" + std::to_string(seed) + ".txt"));
    experiment::ExperimentRun run;
    run.UseStudy(stimuli, experiment::BalancedSchedule(stimuli.Count, seed));
    run.UseLog(log, seed);
    run.CreateResponseFile(inputs.back());
    run.Start("subject " + std::to_string(seed));
    std::mt19937 random(static_cast<unsigned>(seed));
    // Answers without looking at the pair: right on one trial in three, from the seed.
    for (int t = 1; t <= run.TrialTotal(); ++t) run.Respond(random() % 3 == 0);
    run.CloseResponseFile();
    // Each log keeps its own header line, so the joined file holds five headers, four of them
    // repeats (checked below).
    joined += Read(log);
  }
  Write(dir / "joined.csv", joined);
  MergeResponseFiles(inputs, dir / "merged.txt");
  // Skips the header and takes the start of the first data row, enough to see the subject, trial,
  // left and right columns.
  const std::string firstRow = joined.substr(joined.find('\n') + 1, 40);
  // Guards the test's point: if the first subject's first pair were stimuli 1 and 2, numbering by
  // first meeting would match the left/right numbers and the check would prove nothing.
  ASSERT_FALSE(firstRow.starts_with("subject 21,1,1,2,") || firstRow.starts_with("subject 21,1,2,1,"))
      << "the first subject meets the stimuli in an order other than their numbers: " << firstRow;

  auto fromData = std::make_unique<analysis::AnalysisWorkspace>();
  // The default reader takes the merged file as a paired-comparison data file.
  analysis::RunAnalysis(*fromData, toolkit::FileSpec::Named(dir / "merged.txt"),
                        toolkit::FileSpec::Named(dir / "data.report"), analysis::ReportStyle{});
  auto fromLogs = std::make_unique<analysis::AnalysisWorkspace>();
  analysis::LongFormatReading reading;
  // The same analysis with a reader that takes the joined logs as the long format; `reading`
  // records what it found.
  analysis::RunAnalysis(*fromLogs, toolkit::FileSpec::Named(dir / "joined.csv"),
                        toolkit::FileSpec::Named(dir / "logs.report"), analysis::ReportStyle{},
                        [&](toolkit::TextInput& input, analysis::AnalysisWorkspace& w) {
                          analysis::ReadLongFormat(input, w, analysis::IncompleteSubjects::Refused, &reading);
                        });
  EXPECT_EQ(reading.stimuli, (std::vector<std::string>{"赤", "青", "緑", "黄", "白"}));
  // Stimuli are numbered by the logs' left and right columns, 1 to 5, whatever order the first
  // subject met them in.
  EXPECT_EQ(reading.stimulusNumbers, (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(reading.repeatedHeaders, 4);
  // Each report is compared from its first CRLF on, so only the first lines may differ.
  auto body = [](const std::string& report) { return report.substr(report.find("\r\n")); };
  const std::string dataReport = Read(dir / "data.report");
  const std::string logsReport = Read(dir / "logs.report");
  EXPECT_EQ(body(logsReport), body(dataReport));
}

// The smallest and the largest studies reach the analysis whole: the data
// file's counts, every response and the line that lists the pairs.
struct StudySize {
  // The case name shown by the test runner.
  const char* name;
  int stimuli;
};

// A case is a study size; each case merges two subjects.
class MergeOfStudySize : public test_support::NamedCaseTest<StudySize> {};

TEST_P(MergeOfStudySize, TheAnalysisReadsEveryResponse) {
  const int n = GetParam().stimuli;
  test_support::TempDir dir;
  experiment::StimulusSet stimuli;
  stimuli.Count = n;
  // Short ASCII names, so nothing of the encoding gets in the way.
  for (int s = 1; s <= n; ++s) stimuli.Names(s) = "S" + std::to_string(s);
  std::vector<std::string> inputs;
  std::vector<std::vector<int>> expected;
  for (std::uint64_t seed : {5u, 6u}) {
    inputs.push_back(dir / ("s" + std::to_string(seed) + ".txt"));
    // Answers by the parity of the two stimulus numbers and the seed, so the two subjects differ
    // in a known way.
    expected.push_back(RunStudySubject(inputs.back(), stimuli, seed, [&](int a, int b) { return (a + b + seed) % 2 == 0; }));
  }
  MergeResponseFiles(inputs, dir / "merged.txt");
  const std::string merged = Read(dir / "merged.txt");
  auto workspace = std::make_unique<analysis::AnalysisWorkspace>();
  analysis::ReadDataContent(merged, *workspace);
  ASSERT_EQ(workspace->StimulusCount, n);
  ASSERT_EQ(workspace->SubjectCount, 2);
  // n(n - 1)/2 pairs: 1 for 2 stimuli, 3 for 3, 190 for 20.
  ASSERT_EQ(workspace->PairCount, n * (n - 1) / 2);
  for (int s = 1; s <= 2; ++s)
    for (int k = 1; k <= workspace->PairCount; ++k)
      EXPECT_EQ(workspace->Responses(s, k), expected[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(k)])
          << "subject " << s << " pair " << k;
  // Up to three stimuli the notes list every pair; above that only the first two and the last, as
  // PairsText writes them.
  const char* pairs = n == 2 ? "pairs (1,2);" : n == 3 ? "pairs (1,2) (1,3) (2,3);" : "pairs (1,2) (1,3) ... (19,20);";
  EXPECT_NE(merged.find(pairs), std::string::npos) << merged.substr(0, 400);
}

// Two and twenty stimuli are the limits the merge accepts; three is the largest study whose pairs
// are all listed.
INSTANTIATE_TEST_SUITE_P(Stimuli, MergeOfStudySize,
                         test_support::NamedCases({StudySize{"2Stimuli", 2}, StudySize{"3Stimuli", 3},
                                                   StudySize{"20Stimuli", 20}}),
                         test_support::CaseName);

// Subjects who all rank the stimuli the same way give one solution with
// eta squared (n + 1) / (3(n - 1)) = 1/2 for n = 5, and stimulus scores in the
// order of the ranking.
TEST(MergeResponseFiles, FiveStimuliRankedAlikeByEverySubjectGiveTheRankingOnTheFirstSolution) {
  test_support::TempDir dir;
  // Indexed by stimulus number, index 0 unused; a lower rank wins, so stimulus 3 (rank 1) beats
  // every other.
  const int rank[6] = {0, 2, 5, 1, 4, 3};  // stimulus 3 best, then 1, 5, 4, 2
  std::vector<std::string> inputs;
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    inputs.push_back(dir / ("s" + std::to_string(seed) + ".txt"));
    // Every subject follows the same ranking, whatever order the schedule shows the pairs in.
    RunStudySubject(inputs.back(), FiveColours(), seed, [&](int a, int b) { return rank[a] < rank[b]; });
  }
  MergeResponseFiles(inputs, dir / "merged.txt");

  auto workspace = std::make_unique<analysis::AnalysisWorkspace>();
  analysis::ReadDataContent(Read(dir / "merged.txt"), *workspace);
  analysis::RecodeAndDesign(*workspace);
  analysis::ComputeDominance(*workspace);
  // Solutions need the dominance matrix, and scores need the solutions, so the steps run in this
  // order.
  analysis::ComputeSolutions(*workspace);
  analysis::ComputeScores(*workspace);
  ASSERT_GE(workspace->SolutionCount, 1);
  // For n = 5, (n + 1) / (3(n - 1)) = 6 / 12 = 0.5.
  EXPECT_NEAR(static_cast<double>(workspace->Eigenvalues(1)), 0.5, 1e-15);
  // Scores fall with the rank (or all rise: the sign of a solution is arbitrary).
  const long double sign = workspace->StimulusScores(3, 1) > 0 ? 1 : -1;
  const int byRank[] = {3, 1, 5, 4, 2};
  // Compares neighbours in rank order, so every score must be strictly above the next rank's.
  for (int r = 0; r + 1 < 5; ++r)
    EXPECT_GT(sign * workspace->StimulusScores(byRank[r], 1), sign * workspace->StimulusScores(byRank[r + 1], 1))
        << "stimulus " << byRank[r] << " against " << byRank[r + 1];
}

// Found by fuzzing: a name or a source's name in the data file ended its line
// early at a carriage return, or the whole content at Ctrl-Z, and the analysis
// read other responses than the files held, or no data file at all.
struct UnusualName {
  const char* name;
  // Placed on both the "Subject Name = " line and the bare name line of the golden file.
  std::string subjectName;  // Shift-JIS bytes, on lines 29 and 33
  std::string folder;       // the folder of the response file inside the test's folder
};

// A complete response file of `subjectName` (all answers for the left stimulus,
// as the golden file has them).
std::string ResponseFileOf(const std::string& subjectName) {
  const std::string golden = Read(test_support::SourceDir() / "experiment/tests/golden/empty_name.response");
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = golden.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(golden.substr(start, end - start));
  // Zero-based indices; the file is rejoined with CRLF after every line, so a CR or LF in the name
  // ends up inside those lines' bytes.
  lines[28] = "Subject Name = " + subjectName;
  lines[32] = subjectName;
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  return file;
}

// Each case writes one response file with the given name into the given folder and merges it
// alone.
class MergeOfAnUnusualName : public test_support::NamedCaseTest<UnusualName> {};

TEST_P(MergeOfAnUnusualName, ReadsBackEveryResponse) {
  const UnusualName& c = GetParam();
  test_support::TempDir dir;
  // The folder is created first; its name may hold a carriage return, which then appears in the
  // source name on the data file's head line.
  std::filesystem::create_directories(dir.path() / c.folder);
  const std::string input = (dir.path() / c.folder / "subject.txt").string();
  const std::string bytes = ResponseFileOf(c.subjectName);
  Write(input, bytes);
  // The expected responses are read from the same bytes by the response file reader, independently
  // of the merge.
  const experiment::SubjectResponses expected = experiment::ReadResponseFile(bytes);
  MergeResponseFiles({input}, dir / "merged.txt");

  auto workspace = std::make_unique<analysis::AnalysisWorkspace>();
  analysis::DataFileReading reading;
  // On failure the whole merged file is printed, control bytes escaped.
  ASSERT_NO_THROW(analysis::ReadDataContent(Read(dir / "merged.txt"), *workspace, &reading))
      << ::testing::PrintToString(Read(dir / "merged.txt"));
  std::vector<std::string> warnings;
  for (const analysis::DataFileWarning& warning : reading.warnings) warnings.push_back(DescribeWarning(warning));
  // Any warning here would mean a label line the merge wrote was read as something else.
  EXPECT_EQ(warnings, std::vector<std::string>{}) << "a label line the merge wrote";
  ASSERT_EQ(workspace->SubjectCount, 1);
  // The label is the number the merge writes first, whatever the name holds.
  EXPECT_EQ(workspace->SubjectLabels(1).Bytes(), "01");
  for (int k = 1; k <= experiment::TrialCount; ++k)
    EXPECT_EQ(workspace->Responses(1, k), expected.Responses(k)) << "pair " << k;
}

// Names with CR, LF, Ctrl-Z, digits or a slash could pass for a line ending or a data line; the
// last case puts a CR in the folder of the source.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeOfAnUnusualName,
    test_support::NamedCases({UnusualName{"CarriageReturnBeforeANumberInTheName", "\r1", "."},
                              UnusualName{"CtrlZInTheName", "a\x1a", "."},
                              UnusualName{"CarriageReturnAndSlashInTheName", "x\r/", "."},
                              UnusualName{"SourceInAFolderWhoseNameEndsInACarriageReturn", "?", "folder\r"},
                              UnusualName{"ParticipantNumberAsTheName", "7", "."},
                              UnusualName{"NumbersAsTheName", "103 2 1", "."},
                              UnusualName{"LineFeedInTheName", "a\nb", "."}}),
    test_support::CaseName);

// A response file whose stimulus names hold a control byte (written by hand,
// or by a wendro that took such a stimulus file): the data file names each
// with "?" in its place, so every label stays on its own line and the
// analysis reads the labels and the responses the files hold.
struct ControlInAName {
  const char* name;
  // The name given to stimulus 2, with its control byte.
  std::string stimulusName;  // of stimulus 2 of 4
  // The line expected in the data file, with "?" for each control byte.
  std::string labelLine;     // its label line in the data file
};

// Each case runs two subjects over four stimuli, only stimulus 2's name varying.
class MergeOfAStimulusNameWithAControlByte : public test_support::NamedCaseTest<ControlInAName> {};

TEST_P(MergeOfAStimulusNameWithAControlByte, WritesItAsAQuestionMarkAndReadsBackEveryLabel) {
  const ControlInAName& c = GetParam();
  test_support::TempDir dir;
  experiment::StimulusSet stimuli;
  stimuli.Count = 4;
  // Stimuli 1 and 4 are two ASCII bytes and stimulus 3 two double-byte characters, so each
  // neighbour's label shows whether the lines stayed in step.
  stimuli.Names(1) = "AA";
  stimuli.Names(2) = c.stimulusName;
  stimuli.Names(3) = toolkit::ToShiftJis("林檎");
  stimuli.Names(4) = "DD";
  std::vector<std::string> inputs;
  std::vector<std::vector<int>> expected;
  for (std::uint64_t seed : {3u, 4u}) {
    inputs.push_back(dir / ("s" + std::to_string(seed) + ".txt"));
    // Answers by a rule on the two numbers and the seed, so each subject's responses are known
    // ahead.
    expected.push_back(RunStudySubject(inputs.back(), stimuli, seed, [&](int a, int b) { return (a * b + seed) % 3 == 0; }));
  }
  MergeResponseFiles(inputs, dir / "merged.txt");
  const std::string merged = Read(dir / "merged.txt");

  // The stimulus label lines close the file, each ending in CRLF.
  const std::string labels = "AA\r\n" + c.labelLine + "\r\n" + toolkit::ToShiftJis("林檎") + "\r\nDD\r\n";
  ASSERT_TRUE(merged.ends_with(labels)) << ::testing::PrintToString(merged.substr(merged.size() - 30));
  auto workspace = std::make_unique<analysis::AnalysisWorkspace>();
  analysis::DataFileReading reading;
  ASSERT_NO_THROW(analysis::ReadDataContent(merged, *workspace, &reading)) << ::testing::PrintToString(merged);
  EXPECT_TRUE(reading.warnings.empty()) << analysis::DescribeWarning(reading.warnings.front());
  ASSERT_EQ(workspace->StimulusCount, 4);
  ASSERT_EQ(workspace->SubjectCount, 2);
  EXPECT_EQ(workspace->StimulusLabels(1).Bytes(), "AA");
  // Two bytes of the written line, for example "B?" from "B?B".
  EXPECT_EQ(workspace->StimulusLabels(2).Bytes(), c.labelLine.substr(0, 2));
  EXPECT_EQ(workspace->StimulusLabels(3).Bytes(), toolkit::ToShiftJis("林"));
  EXPECT_EQ(workspace->StimulusLabels(4).Bytes(), "DD");
  for (int s = 1; s <= 2; ++s)
    for (int k = 1; k <= workspace->PairCount; ++k)
      EXPECT_EQ(workspace->Responses(s, k), expected[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(k)])
          << "subject " << s << " pair " << k;
}

// The NUL case is built with its length, three bytes; the last case puts a control byte right
// after a double-byte character.
INSTANTIATE_TEST_SUITE_P(
    Names, MergeOfAStimulusNameWithAControlByte,
    test_support::NamedCases({ControlInAName{"CarriageReturnInside", "B\rB", "B?B"},
                              ControlInAName{"CarriageReturnFirst", "\rBB", "?BB"},
                              ControlInAName{"CtrlZ", "B\x1a", "B?"},
                              ControlInAName{"Nul", std::string("B\0B", 3), "B?B"},
                              ControlInAName{"LineFeedFirst", "\nBB", "?BB"},
                              ControlInAName{"TabAndEscape", "\tB\x1b", "?B?"},
                              ControlInAName{"Delete", "\x7f\x7f", "??"},
                              ControlInAName{"AfterADoubleByteCharacter", toolkit::ToShiftJis("ソ") + "\x01",
                                             toolkit::ToShiftJis("ソ") + "?"}}),
    test_support::CaseName);

// What an input is, written into the folder; and the start of the message.
struct Rejected {
  // Shown as the case's name in the test runner.
  const char* name;
  // Functions of the folder, so each case builds its files inside its own TempDir.
  std::function<std::vector<std::string>(const test_support::TempDir&)> inputs;
  std::function<std::string(const test_support::TempDir&)> output;
  // A piece of the expected error text, with the folder prefix removed.
  std::string message;
};

// Runs a subject only when the file is not there yet, so one name used twice in a case stays one
// file.
std::string Complete(const test_support::TempDir& dir, const std::string& name) {
  const std::string path = dir / name;
  if (!std::filesystem::exists(path)) RunSubject(path, "?", 1);
  return path;
}

std::vector<Rejected> RejectedCases() {
  return {
      {"IncompleteFile",
       [](const test_support::TempDir& d) {
         // Started and closed at once, so the file has no responses and is incomplete.
         const std::string path = d / "early.txt";
         experiment::ExperimentRun run;
         run.CreateResponseFile(path);
         run.Start("?");
         run.CloseResponseFile();
         return std::vector<std::string>{Complete(d, "a.txt"), path};
       },
       [](const test_support::TempDir& d) { return d / "out.txt"; }, "response file \"early.txt\""},
      {"NotAResponseFile",
       [](const test_support::TempDir& d) {
         // A text file that does not read as a response file.
         Write(d / "notes.txt", "hello\r\n");
         return std::vector<std::string>{d / "notes.txt"};
       },
       [](const test_support::TempDir& d) { return d / "out.txt"; }, "response file \"notes.txt\""},
      {"MissingFile", [](const test_support::TempDir& d) { return std::vector<std::string>{d / "missing.txt"}; },
       [](const test_support::TempDir& d) { return d / "out.txt"; },
       "ファイルが見つかりません. (response file \"missing.txt\""},
      {"FiftyOneSubjects",
       [](const test_support::TempDir& d) {
         // Fifty entries name one file; the count is checked before the duplicates, so the count
         // error is the one raised, naming the 51st entry.
         std::vector<std::string> inputs(51, Complete(d, "a.txt"));
         inputs[50] = d / "the51st.txt";
         return inputs;
       },
       [](const test_support::TempDir& d) { return d / "out.txt"; }, "the analysis takes at most 50 subjects; \""},
      {"EightAndFiveStimuli",
       [](const test_support::TempDir& d) {
         // Five stimuli against the default study's eight.
         RunStudySubject(d / "five.txt", FiveColours(), 1, [](int a, int b) { return a < b; });
         return std::vector<std::string>{Complete(d, "a.txt"), d / "five.txt"};
       },
       [](const test_support::TempDir& d) { return d / "out.txt"; },
       "not of one stimulus set. (response file \"five.txt\": it has 5 stimuli, \"a.txt\" has 8"},
      {"FiveStimuliOfOtherNames",
       [](const test_support::TempDir& d) {
         // Same count, but stimulus 4 named differently, so the check compares names too.
         experiment::StimulusSet other = FiveColours();
         other.Names(4) = toolkit::ToShiftJis("紫");
         RunStudySubject(d / "a.txt", FiveColours(), 1, [](int a, int b) { return a < b; });
         RunStudySubject(d / "b.txt", other, 2, [](int a, int b) { return a < b; });
         return std::vector<std::string>{d / "a.txt", d / "b.txt"};
       },
       [](const test_support::TempDir& d) { return d / "out.txt"; },
       "(response file \"b.txt\": its stimulus 4 is \"紫\", that of \"a.txt\" is \"黄\""},
      {"OutputInAFolderThatDoesNotExist",
       [](const test_support::TempDir& d) { return std::vector<std::string>{Complete(d, "a.txt")}; },
       [](const test_support::TempDir& d) { return d / "no/such/folder/out.txt"; },
       "data file \"no/such/folder/out.txt\""},
      {"AFileGivenTwice",
       [](const test_support::TempDir& d) {
         // Another spelling of a.txt's path; the duplicate check compares files, not names.
         std::filesystem::create_directory(d / "sub");
         return std::vector<std::string>{Complete(d, "a.txt"), Complete(d, "b.txt"), d / "sub/../a.txt"};
       },
       [](const test_support::TempDir& d) { return d / "out.txt"; },
       "a response file is given twice. (response file \"sub/../a.txt\": it is response file 1, \"a.txt\"; give "
       "each subject's file once"},
      {"AFileGivenTwiceByASymbolicLink",
       [](const test_support::TempDir& d) {
         // A symbolic link to a.txt counts as a.txt.
         std::filesystem::create_symlink(Complete(d, "a.txt"), d / "link.txt");
         return std::vector<std::string>{Complete(d, "a.txt"), Complete(d, "b.txt"), d / "link.txt"};
       },
       [](const test_support::TempDir& d) { return d / "out.txt"; },
       "a response file is given twice. (response file \"link.txt\": it is response file 1, \"a.txt\""},
      {"AFileGivenTwiceByAHardLink",
       [](const test_support::TempDir& d) {
         // A hard link is the same file as b.txt, found by its identity.
         std::filesystem::create_hard_link(Complete(d, "b.txt"), d / "hard.txt");
         return std::vector<std::string>{Complete(d, "a.txt"), Complete(d, "b.txt"), d / "hard.txt"};
       },
       [](const test_support::TempDir& d) { return d / "out.txt"; },
       "a response file is given twice. (response file \"hard.txt\": it is response file 2, \"b.txt\""},
      {"TwoFilesGivenTwiceNameTheFirstRepeatAndItsFirstMention",
       [](const test_support::TempDir& d) {
         // Of the two repeats, the earliest one in the list is reported, together with the first
         // place its file appeared.
         std::filesystem::create_directory(d / "sub");
         return std::vector<std::string>{Complete(d, "a.txt"), Complete(d, "b.txt"), d / "sub/../b.txt",
                                         d / "sub/../a.txt"};
       },
       [](const test_support::TempDir& d) { return d / "out.txt"; },
       "a response file is given twice. (response file \"sub/../b.txt\": it is response file 2, \"b.txt\""},
      {"AMissingFileGivenTwiceBeforeItIsOpened",
       [](const test_support::TempDir& d) {
         // Both names resolve to one missing file; the duplicate check runs before any file is
         // opened, so this is reported rather than the file being missing.
         std::filesystem::create_directory(d / "sub");
         return std::vector<std::string>{Complete(d, "a.txt"), d / "missing.txt", d / "sub/../missing.txt"};
       },
       [](const test_support::TempDir& d) { return d / "out.txt"; },
       "a response file is given twice. (response file \"sub/../missing.txt\": it is response file 2, "
       "\"missing.txt\""},
      {"AMissingFileAndAnotherNameAreNotTheSame",
       [](const test_support::TempDir& d) {
         // Two different missing names are not taken as one file, so opening the first fails.
         return std::vector<std::string>{Complete(d, "a.txt"), d / "missing.txt", d / "missing2.txt"};
       },
       [](const test_support::TempDir& d) { return d / "out.txt"; },
       "ファイルが見つかりません. (response file \"missing.txt\""},
      {"OutputIsAResponseFileLeftOut",
       [](const test_support::TempDir& d) {
         // The output is a complete response file that is not among the inputs; the merge refuses
         // to write over it.
         return std::vector<std::string>{Complete(d, "a.txt"), Complete(d, "b.txt")};
       },
       [](const test_support::TempDir& d) { return Complete(d, "c.txt"); },
       "the data file to write is a response file of the experiment. (data file \"c.txt\": it holds a subject's "
       "responses; name another data file"},
      {"OutputIsAnInput",
       [](const test_support::TempDir& d) {
         // The output is one of the inputs, found while that input is being opened.
         return std::vector<std::string>{Complete(d, "a.txt"), Complete(d, "b.txt")};
       },
       [](const test_support::TempDir& d) { return d / "b.txt"; },
       "one of the response files. (response file \"b.txt\""},
      {"OutputIsAnInputByASymbolicLink",
       [](const test_support::TempDir& d) {
         // The output is a symbolic link to an input, so it is the same file.
         std::filesystem::create_symlink(Complete(d, "b.txt"), d / "out.txt");
         return std::vector<std::string>{Complete(d, "a.txt"), Complete(d, "b.txt")};
       },
       [](const test_support::TempDir& d) { return d / "out.txt"; },
       "one of the response files. (response file \"b.txt\""},
  };
}

// Each case sets up its inputs and output, then expects the merge to refuse.
class MergeRefuses : public test_support::NamedCaseTest<Rejected> {};

TEST_P(MergeRefuses, NamesTheFileAndWritesNothing) {
  const Rejected& c = GetParam();
  test_support::TempDir dir;
  const std::vector<std::string> inputs = c.inputs(dir);
  const std::string output = c.output(dir);
  // Records whether the output existed and its bytes, to show that a refused merge neither changes
  // nor creates it.
  const bool outputExisted = std::filesystem::exists(output);
  const std::string before = outputExisted ? Read(output) : std::string();
  try {
    // Any merge that returns without throwing fails the case.
    MergeResponseFiles(inputs, output);
    FAIL() << "merged";
  } catch (const toolkit::KitError& error) {
    // The message and its detail joined, so one search covers both the reason and the named file.
    std::string text = error.Text() + " (" + error.Detail() + ")";
    // File names appear as given; compare without the folder.
    for (std::string::size_type at; (at = text.find(dir.path().string() + "/")) != std::string::npos;)
      text.erase(at, dir.path().string().size() + 1);
    // A substring match, so cases need only state the part that names the reason and the file.
    EXPECT_NE(text.find(c.message), std::string::npos) << "message: " << text << "\nexpected to hold: " << c.message;
  }
  // An existing output must keep its bytes; a new one must not appear at all.
  if (outputExisted) EXPECT_EQ(Read(output), before) << "the existing output is untouched";
  else EXPECT_FALSE(std::filesystem::exists(output)) << "no output written";
}

// Each case of RejectedCases becomes a test named after it.
INSTANTIATE_TEST_SUITE_P(Inputs, MergeRefuses, test_support::NamedCases(RejectedCases()), test_support::CaseName);

}  // namespace

}  // namespace kit::study
