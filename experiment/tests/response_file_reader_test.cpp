/*
 * Tests the reading of response files: golden files are accepted, a file that ExperimentRun wrote
 * reads back to the answers given, and copies of one golden file altered line by line are refused
 * with a reason and the first line that does not fit. The expected responses are worked out from
 * TrialSchedule alone, not from the reader. Rejected files are built by splitting the golden file
 * at each CR LF, replacing or cutting lines, and joining them again, so each case differs from a
 * valid file in one place.
 */
#include "experiment/response_file_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "experiment/experiment_run.h"
#include "testing/golden.h"
#include "testing/named_cases.h"
#include "testing/test_files.h"
#include "toolkit/shift_jis.h"

namespace kit::experiment {

namespace {

using namespace test_support;
using Reason = ResponseFileError::Reason;

std::string GoldenBytes(const std::string& name) {
  return Read(test_support::SourceDir() / "experiment/tests/golden" / (name + ".response"));
}

// The responses in pair order that a subject gives who answers trial t with the
// right stimulus when rightChosen[t - 1], worked out from the schedule alone.
std::vector<int> ExpectedResponses(const std::vector<bool>& rightChosen) {
  // One response per pair, indexed by canonical pair position rather than by trial.
  std::vector<int> responses(TrialCount);
  for (int t = 1; t <= TrialCount; ++t) {
    auto [left, right] = TrialSchedule(t);
    int preferred = rightChosen[static_cast<std::size_t>(t - 1)] ? right : left;
    int i = std::min(left, right), j = std::max(left, right);
    // A response is 1 when the lower-numbered stimulus of the pair was preferred and 2 otherwise.
    // For example, trial 2 shows {8, 4}; choosing the left gives 8, with i = 4 and j = 8 the
    // position is 3 * 12 / 2 + 4 = 22, and the response there is 2.
    responses[static_cast<std::size_t>(CanonicalPairPosition(i, j) - 1)] = preferred == i ? 1 : 2;
  }
  return responses;
}

std::vector<int> ResponsesOf(const SubjectResponses& read) {
  // Only the first TrialCount entries are compared; whatever follows them is not part of the
  // eight-fruit file.
  return std::vector<int>(read.Responses.element.begin(), read.Responses.element.begin() + TrialCount);
}

// allRight says whether the subject of that golden file chose the right-hand stimulus on every
// trial rather than the left.
struct Accepted {
  const char* name;  // of the file, tests/golden/NAME.response
  const char* nameUtf8;
  bool allRight;
};

class ReadResponseFileAccepts : public test_support::NamedCaseTest<Accepted> {};

TEST_P(ReadResponseFileAccepts, TheNameAndTheResponsesInPairOrder) {
  const Accepted& c = GetParam();
  SubjectResponses read = ReadResponseFile(GoldenBytes(c.name));
  EXPECT_EQ(read.SubjectName, toolkit::ToShiftJis(c.nameUtf8));
  EXPECT_EQ(ResponsesOf(read), ExpectedResponses(std::vector<bool>(TrialCount, c.allRight)));
}

INSTANTIATE_TEST_SUITE_P(GoldenFiles, ReadResponseFileAccepts,
                         test_support::NamedCases({Accepted{"all_left_question_mark", "?", false},
                                                   Accepted{"all_right_question_mark", "?", true},
                                                   Accepted{"empty_name", "", false},
                                                   Accepted{"japanese_name", "山田 花子", false},
                                                   Accepted{"name_outside_shift_jis", "Caf? ?", false}}),
                         test_support::CaseName);

TEST(ReadResponseFile, ReadsBackWhatARunWrote) {
  // Each seed yields a different mix of left and right choices; the file goes through the real
  // writer and then the reader, so the two must agree on the format.
  for (unsigned seed : {1u, 5u, 99u}) {
    std::mt19937 random(seed);
    std::vector<bool> rightChosen(TrialCount);
    test_support::TempDir dir;
    ExperimentRun run;
    run.CreateResponseFile(dir / "s.txt");
    run.Start("被験者 7");
    for (int t = 1; t <= TrialCount; ++t) {
      // The low bit of the generator decides the side, and the same choice is both recorded here
      // and given to Respond.
      rightChosen[static_cast<std::size_t>(t - 1)] = random() % 2;
      run.Respond(rightChosen[static_cast<std::size_t>(t - 1)]);
    }
    run.CloseResponseFile();
    SubjectResponses read = ReadResponseFile(Read(dir / "s.txt"));
    EXPECT_EQ(read.SubjectName, toolkit::ToShiftJis("被験者 7")) << "seed " << seed;
    EXPECT_EQ(ResponsesOf(read), ExpectedResponses(rightChosen)) << "seed " << seed;
  }
}

// The example file as lines without their CR LF, changed, and joined again.
using Lines = std::vector<std::string>;

Lines ExampleLines() {
  std::string bytes = GoldenBytes("all_left_question_mark");
  Lines lines;
  // Lines are split at CR LF only, so the golden file yields its 44 lines, the last of them empty;
  // a tail without CR LF would be dropped.
  for (std::size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  return lines;
}

// CR LF by default, as the experiment writes; LF is passed only to build files with other line
// ends.
std::string Joined(const Lines& lines, const char* lineEnd = "\r\n") {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + lineEnd;
  return bytes;
}

struct Rejected {
  const char* name;
  std::function<std::string()> bytes;
  Reason reason;
  int line;
};

std::string Changed(int n, const std::string& text) {
  Lines lines = ExampleLines();
  // n is a 1-based line number, as the reader reports it.
  lines[static_cast<std::size_t>(n - 1)] = text;
  return Joined(lines);
}

std::string FirstLines(int count) {
  Lines lines = ExampleLines();
  // The kept lines each still end with CR LF, so the file looks like a run closed after that line.
  lines.resize(static_cast<std::size_t>(count));
  return Joined(lines);
}

// Reasons are compared as text, so a failing case prints a readable name instead of an enum value.
const char* ReasonName(Reason reason) {
  switch (reason) {
    case Reason::NotAResponseFile: return "not a response file";
    case Reason::Incomplete: return "incomplete";
    case Reason::DifferentSchedule: return "different schedule";
    case Reason::DifferentStimulusSet: return "different stimulus set";
  }
  return "?";
}

class ReadResponseFileRejects : public test_support::NamedCaseTest<Rejected> {};

TEST_P(ReadResponseFileRejects, WithTheReasonAndTheFirstLineThatDoesNotFit) {
  const Rejected& c = GetParam();
  try {
    // The bytes are built only when the case runs, from a fresh read of the golden file each time.
    ReadResponseFile(c.bytes());
    ADD_FAILURE() << "accepted";
  } catch (const ResponseFileError& error) {
    EXPECT_STREQ(ReasonName(error.Why()), ReasonName(c.reason)) << error.Text();
    // A refusal must carry a place; without one the line check below cannot run.
    ASSERT_TRUE(error.Where());
    EXPECT_EQ(error.Where()->line, c.line) << error.Text();
    EXPECT_FALSE(error.Text().empty());
  }
}

// A file refused that holds other line ends than CR LF says so, with the
// count of each kind; one of CR LF alone has no such note.
TEST(ReadResponseFile, ARefusedFileWithOtherLineEndsSaysSo) {
  try {
    // Every one of the 44 line ends becomes LF alone, the count the note must give.
    ReadResponseFile(Joined(ExampleLines(), "\n"));
    ADD_FAILURE() << "accepted";
  } catch (const ResponseFileError& error) {
    EXPECT_EQ(error.Note(),
              "not every line ends with CR LF as the experiment writes them (44 lines end with LF alone); line "
              "numbers count every line end");
  }
  try {
    // A file cut short but ending in CR LF is still refused, yet its note is empty because no
    // other line end occurs.
    ReadResponseFile(FirstLines(29));
    ADD_FAILURE() << "accepted";
  } catch (const ResponseFileError& error) {
    EXPECT_EQ(error.Note(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadResponseFileRejects,
    test_support::NamedCases({
        Rejected{"EmptyFileOfARunThatNeverStarted", [] { return std::string(); }, Reason::Incomplete, 1},
        Rejected{"HeadOnlyOfARunClosedEarly", [] { return FirstLines(29); }, Reason::Incomplete, 30},
        Rejected{"CutInsideTheResponses", [] { return FirstLines(33) + ExampleLines()[33].substr(0, 40); },
                 Reason::Incomplete, 34},
        Rejected{"CutBetweenCrAndLf", [] { return FirstLines(35) + ExampleLines()[35] + "\r"; }, Reason::Incomplete,
                 36},
        Rejected{"LastEmptyLineMissing", [] { return FirstLines(43); }, Reason::Incomplete, 44},
        Rejected{"OtherPairInTrial2", [] { return Changed(2, "    4         8"); }, Reason::DifferentSchedule, 2},
        Rejected{"TrialNumbersBeyondEight", [] { return Changed(1, "   12         9"); }, Reason::DifferentSchedule, 1},
        Rejected{"ALongerSchedule", [] { return Changed(29, "    9         1"); }, Reason::DifferentSchedule, 29},
        Rejected{"OtherSecondStimulus", [] { return Changed(37, toolkit::ToShiftJis("みかん")); },
                 Reason::DifferentStimulusSet, 37},
        Rejected{"ANinthStimulus", [] { return Changed(44, toolkit::ToShiftJis("なし")) + "\r\n"; },
                 Reason::DifferentStimulusSet, 44},
        Rejected{"ConvertedToUtf8", [] { return toolkit::FromShiftJis(GoldenBytes("all_left_question_mark")); },
                 Reason::DifferentStimulusSet, 36},
        Rejected{"LineFeedsOnly", [] { return Joined(ExampleLines(), "\n"); }, Reason::NotAResponseFile, 1},
        // Lines as an editor counts them: the name's line feed ends a line there.
        Rejected{"LineNumbersCountALineFeedAloneAsAnEditorDoes",
                 [] {
                   Lines lines = ExampleLines();
                   lines[28] = "Subject Name = a\nb";
                   lines[32] = "a\nb";
                   lines[36] = toolkit::ToShiftJis("みかん");
                   return Joined(lines);
                 },
                 Reason::DifferentStimulusSet, 39},
        Rejected{"PlainText", [] { return std::string("hello"); }, Reason::NotAResponseFile, 1},
        Rejected{"NameLabelMissing", [] { return Changed(29, "Name = ?"); }, Reason::NotAResponseFile, 29},
        Rejected{"Line30NotEmpty", [] { return Changed(30, " "); }, Reason::NotAResponseFile, 30},
        Rejected{"PairsNotInOrder",
                 [] {
                   Lines lines = ExampleLines();
                   // The 28 pairs take three characters each, so the last field starts at 27 * 3 =
                   // 81; swapping the first and last fields breaks the canonical pair order.
                   lines[31].replace(0, 3, "  8").replace(81, 3, "  2");  // (1,8) first, (7,2) last
                   return Joined(lines);
                 },
                 Reason::NotAResponseFile, 32},
        Rejected{"NamesOnLines29And33Differ", [] { return Changed(33, "!"); }, Reason::NotAResponseFile, 33},
        Rejected{"AResponseOfThree", [] { return Changed(34, ExampleLines()[33].replace(81, 3, "  3")); },
                 Reason::NotAResponseFile, 34},
        Rejected{"TwentySevenResponses", [] { return Changed(34, ExampleLines()[33].substr(0, 81)); },
                 Reason::NotAResponseFile, 34},
        Rejected{"TextAfterLine44", [] { return GoldenBytes("all_left_question_mark") + "x"; },
                 Reason::NotAResponseFile, 45},
        Rejected{"AnotherFileAfterIt",
                 [] { return GoldenBytes("all_left_question_mark") + GoldenBytes("all_left_question_mark"); },
                 Reason::NotAResponseFile, 45}}),
    test_support::CaseName);

}  // namespace

}  // namespace kit::experiment
