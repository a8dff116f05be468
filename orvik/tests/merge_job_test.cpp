/*
 * Tests MergeResponseFiles, which combines response files written by ExperimentRun into one data
 * file that ReadDataContent loads into an AnalysisWorkspace. Subjects are run with seeded random
 * answers, merged, and read back to check that every response lands at its canonical pair
 * position. Parameterised suites cover subject and folder names holding carriage returns, slashes
 * or Ctrl-Z, and inputs or outputs the merge must refuse. On refusal the merge is expected to
 * throw KitError naming the file at fault and to leave the output as it was.
 */
#include "merge_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data_file.h"
#include "errors.h"
#include "experiment_run.h"
#include "shift_jis.h"
#include "test_files.h"
#include "workspace.h"

namespace {

using namespace test_files;

// Runs one subject through the experiment with seeded random answers and
// returns, for each canonical pair position, 1 when the pair's lower-numbered
// stimulus was preferred and 2 otherwise.
std::vector<int> RunSubject(const std::string& path, const std::string& name, unsigned seed) {
  ExperimentRun run;
  run.CreateResponseFile(path);
  run.Start(name);
  std::mt19937 random(seed);
  // Sized TrialCount + 1 so pair positions index it 1-based; index 0 stays 0.
  std::vector<int> expected(TrialCount + 1, 0);
  for (int t = 1; t <= TrialCount; ++t) {
    const TTrial pair = run.CurrentPair();
    // One random bit picks the right-hand stimulus; a given seed always yields the same answers.
    const bool right = random() % 2 == 1;
    const int preferred = right ? pair.Second : pair.First;
    const int other = right ? pair.First : pair.Second;
    // The position depends only on the pair, not on its order: First 5, Second 2 answered right
    // gives preferred 2 and other 5, so position (2, 5) gets 1.
    expected[CanonicalPairPosition(std::min(preferred, other), std::max(preferred, other))] =
        preferred < other ? 1 : 2;
    run.Respond(right);
  }
  run.CloseResponseFile();
  return expected;
}

std::string LabelOf(const ShortLabel& label) {
  return std::string(label.bytes.data(), static_cast<std::size_t>(label.length));
}

TEST(MergeResponseFiles, TheAnalysisReadsEveryResponseOfEverySubject) {
  TempDir dir;
  const std::vector<std::string> names = {"山田 花子", "", "3rd subject", "Café 🍎"};
  std::vector<std::string> inputs;
  std::vector<std::vector<int>> expected;
  for (std::size_t s = 0; s < names.size(); ++s) {
    inputs.push_back(dir / ("subject" + std::to_string(s + 1) + ".txt"));
    // A different seed per subject, 17 to 20, so the subjects' answers differ.
    expected.push_back(RunSubject(inputs.back(), names[s], 17 + static_cast<unsigned>(s)));
  }
  MergeResponseFiles(inputs, dir / "merged.txt");

  auto workspace = std::make_unique<AnalysisWorkspace>();
  ReadDataContent(Read(dir / "merged.txt"), *workspace);
  ASSERT_EQ(workspace->StimulusCount, 8);
  ASSERT_EQ(workspace->SubjectCount, 4);
  for (int s = 1; s <= 4; ++s) {
    // Subject labels are the zero-padded position, "01" to "04", not the names given.
    EXPECT_EQ(LabelOf(workspace->SubjectLabels(s)), (s < 10 ? "0" : "") + std::to_string(s));
    for (int k = 1; k <= TrialCount; ++k)
      EXPECT_EQ(workspace->Responses(s, k), expected[s - 1][k]) << "subject " << s << " pair " << k;
  }
  // Stimulus labels are the first two bytes of each stimulus name.
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(LabelOf(workspace->StimulusLabels(i)), StimulusNames(i).substr(0, 2));

  // The merged file is Shift-JIS with CRLF line ends; decoded, each subject line holds the number,
  // a space and the name, and an empty name still keeps its line.
  const std::string merged = FromShiftJis(Read(dir / "merged.txt"));
  EXPECT_NE(merged.find("\r\n01 山田 花子\r\n"), std::string::npos);
  EXPECT_NE(merged.find("\r\n02 \r\n"), std::string::npos) << "an empty name keeps its line";
  // A "/" line followed by "8 4", the same eight stimuli and four subjects asserted above.
  EXPECT_NE(merged.find("\r\n/\r\n8 4\r\n"), std::string::npos);
}

// Found by fuzzing: a name or a source's name in the data file ended its line
// early at a carriage return, or the whole content at Ctrl-Z, and the analysis
// read other responses than the files held, or no data file at all.
struct UnusualName {
  const char* name;
  std::string subjectName;  // Shift-JIS bytes, on lines 29 and 33
  std::string folder;       // the folder of the response file inside the test's folder
};

// A complete response file of `subjectName` (all answers for the left stimulus,
// as the golden file has them).
std::string ResponseFileOf(const std::string& subjectName) {
  // Split on CRLF, so any text after the last CRLF is dropped; the golden file must hold at least
  // 33 lines for the two replacements below.
  const std::string golden = Read(SourceDir() / "experiment/tests/golden/empty_name.response");
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = golden.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(golden.substr(start, end - start));
  // Zero-based: index 28 is the "Subject Name = " line and index 32 the bare name line.
  lines[28] = "Subject Name = " + subjectName;
  lines[32] = subjectName;
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  return file;
}

class MergeOfAnUnusualName : public ::testing::TestWithParam<UnusualName> {};

TEST_P(MergeOfAnUnusualName, ReadsBackEveryResponse) {
  const UnusualName& c = GetParam();
  TempDir dir;
  std::filesystem::create_directories(dir.path() / c.folder);
  const std::string input = (dir.path() / c.folder / "subject.txt").string();
  const std::string bytes = ResponseFileOf(c.subjectName);
  Write(input, bytes);
  // Expected answers come from parsing the very bytes written, so the test needs no knowledge of
  // the golden file's answers.
  const SubjectResponses expected = ReadResponseFile(bytes);
  MergeResponseFiles({input}, dir / "merged.txt");

  auto workspace = std::make_unique<AnalysisWorkspace>();
  // On failure the merged bytes are printed with escapes, so stray carriage returns and Ctrl-Z
  // show.
  ASSERT_NO_THROW(ReadDataContent(Read(dir / "merged.txt"), *workspace))
      << ::testing::PrintToString(Read(dir / "merged.txt"));
  ASSERT_EQ(workspace->SubjectCount, 1);
  // The label is the position "01" whatever the name holds.
  EXPECT_EQ(LabelOf(workspace->SubjectLabels(1)), "01");
  for (int k = 1; k <= TrialCount; ++k) EXPECT_EQ(workspace->Responses(1, k), expected.Responses(k)) << "pair " << k;
}

// The last case puts the carriage return in the source file's folder rather than in the subject
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeOfAnUnusualName,
    ::testing::Values(UnusualName{"CarriageReturnBeforeANumberInTheName", "\r1", "."},
                      UnusualName{"CtrlZInTheName", "a\x1a", "."},
                      UnusualName{"CarriageReturnAndSlashInTheName", "x\r/", "."},
                      UnusualName{"SourceInAFolderWhoseNameEndsInACarriageReturn", "?", "folder\r"}),
    [](const auto& info) { return std::string(info.param.name); });

// What an input is, written into the folder; and the start of the message.
struct Rejected {
  const char* name;
  // Built from each test's own folder, so every instance creates its files fresh.
  std::function<std::vector<std::string>(const TempDir&)> inputs;
  std::function<std::string(const TempDir&)> output;
  // Only the message's start is compared, after the folder is removed from it.
  std::string message;
};

// Runs a subject only when the file is missing, so repeated calls for one name reuse one file.
std::string Complete(const TempDir& dir, const std::string& name) {
  const std::string path = dir / name;
  if (!std::filesystem::exists(path)) RunSubject(path, "?", 1);
  return path;
}

std::vector<Rejected> RejectedCases() {
  return {
      {"IncompleteFile",
       [](const TempDir& d) {
         const std::string path = d / "early.txt";
         ExperimentRun run;
         run.CreateResponseFile(path);
         run.Start("?");
         // Closed right after Start, before any response, which leaves the file incomplete.
         run.CloseResponseFile();
         return std::vector<std::string>{Complete(d, "a.txt"), path};
       },
       [](const TempDir& d) { return d / "out.txt"; }, "response file \"early.txt\""},
      {"NotAResponseFile",
       [](const TempDir& d) {
         Write(d / "notes.txt", "hello\r\n");
         return std::vector<std::string>{d / "notes.txt"};
       },
       [](const TempDir& d) { return d / "out.txt"; }, "response file \"notes.txt\""},
      {"MissingFile", [](const TempDir& d) { return std::vector<std::string>{d / "missing.txt"}; },
       [](const TempDir& d) { return d / "out.txt"; }, "response file \"missing.txt\": ファイルが見つかりません."},
      {"FiftyOneSubjects",
       [](const TempDir& d) {
         // Fifty copies of one complete file and a 51st name that does not exist: the limit must
         // be reported before the missing file.
         std::vector<std::string> inputs(51, Complete(d, "a.txt"));
         inputs[50] = d / "the51st.txt";
         return inputs;
       },
       [](const TempDir& d) { return d / "out.txt"; }, "the analysis takes at most 50 subjects; \""},
      {"OutputInAFolderThatDoesNotExist",
       [](const TempDir& d) { return std::vector<std::string>{Complete(d, "a.txt")}; },
       [](const TempDir& d) { return d / "no/such/folder/out.txt"; }, "data file \""},
      {"OutputIsAnInput",
       [](const TempDir& d) { return std::vector<std::string>{Complete(d, "a.txt"), Complete(d, "b.txt")}; },
       [](const TempDir& d) { return d / "b.txt"; }, "response file \""},
  };
}

class MergeRefuses : public ::testing::TestWithParam<Rejected> {};

TEST_P(MergeRefuses, NamesTheFileAndWritesNothing) {
  const Rejected& c = GetParam();
  TempDir dir;
  const std::vector<std::string> inputs = c.inputs(dir);
  const std::string output = c.output(dir);
  // Records whether the output existed, as b.txt does when it is also an input, so the last check
  // can ask for unchanged content or for no file at all.
  const bool outputExisted = std::filesystem::exists(output);
  const std::string before = outputExisted ? Read(output) : std::string();
  try {
    MergeResponseFiles(inputs, output);
    FAIL() << "merged";
  } catch (const KitError& error) {
    // Names in the message carry the test's folder; removing every "folder/" lets the expected
    // prefixes use bare names.
    std::string text = error.Text();
    // File names appear as given; compare without the folder.
    for (std::string::size_type at; (at = text.find(dir.path().string() + "/")) != std::string::npos;)
      text.erase(at, dir.path().string().size() + 1);
    EXPECT_EQ(text.substr(0, c.message.size()), c.message) << "message: " << text;
  }
  if (outputExisted) EXPECT_EQ(Read(output), before) << "the existing output is untouched";
  else EXPECT_FALSE(std::filesystem::exists(output)) << "no output written";
}

INSTANTIATE_TEST_SUITE_P(Inputs, MergeRefuses, ::testing::ValuesIn(RejectedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
