/*
 * Tests the response file that an ExperimentRun writes: CreateResponseFile opens it, Start writes
 * a 29-line head, Respond steps through TrialCount trials, the results follow the last trial, and
 * CloseResponseFile closes it. Whole runs are compared with golden files, and partial runs with
 * the first 29 lines of a golden file. The failure cases use the real platform: missing or
 * read-only folders, /dev/full, a file-size limit, and an exclusive flock held by another
 * descriptor or another run. Each case checks the error code and the RunPhase and
 * ResponseFileState left behind.
 */
#include "experiment/response_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>

#include <functional>

#include "experiment/experiment_run.h"
#include "experiment/response_file_reader.h"
#include "testing/error_code.h"
#include "testing/golden.h"
#include "testing/named_cases.h"
#include "testing/test_files.h"
#include "toolkit/errors.h"
#include "toolkit/shift_jis.h"
#include "toolkit/text_file.h"

namespace kit::experiment {

namespace {

using namespace test_support;

std::filesystem::path Golden(const std::string& name) {
  // The golden file for a case is its name plus ".response", under the source tree rather than the
  // build folder.
  return test_support::SourceDir() / "experiment/tests/golden" / (name + ".response");
}

using test_support::CodeOf;

// The first `count` lines (with their CR LF) of a text.
std::string FirstLines(const std::string& text, int count) {
  std::size_t end = 0;
  // Each search starts where the last line ended, so end lands just past the count-th CR LF; for
  // "a\r\nb\r\nc" and count 2, end goes 3 then 6 and "a\r\nb\r\n" is returned.
  for (int n = 0; n < count; ++n) end = text.find("\r\n", end) + 2;
  return text.substr(0, end);
}

void AnswerAll(ExperimentRun& run, bool right) {
  // Gives the same answer on every trial, so a whole run's file depends only on the name and this
  // one flag.
  for (int t = 1; t <= TrialCount; ++t) run.Respond(right);
}

// One golden case: name is both the test's name and the golden file's base name, subjectUtf8 is
// the name as typed, and allRight picks the answer for every trial.
struct GoldenRun {
  const char* name;
  const char* subjectUtf8;
  bool allRight;
};

class ResponseFileGolden : public test_support::NamedCaseTest<GoldenRun> {};

TEST_P(ResponseFileGolden, AWholeRunWritesTheExpectedFile) {
  const GoldenRun& c = GetParam();
  test_support::TempDir dir;
  ExperimentRun run;
  run.CreateResponseFile(dir / "subject.txt");
  run.Start(c.subjectUtf8);
  AnswerAll(run, c.allRight);
  run.CloseResponseFile();
  std::string written = Read(dir / "subject.txt");
  EXPECT_TRUE(test_support::MatchesGolden(written, Golden(c.name)));
  // The file grows by two bytes for each byte of the stored name, so an empty name gives exactly
  // 817 bytes; the size is taken from SubjectName, not from the typed UTF-8.
  EXPECT_EQ(written.size(), 817 + 2 * run.SubjectName().size()) << "name of " << run.SubjectName().size() << " bytes";
}

// Both answer sides with the same name, an empty name, a multibyte name, and a name the case calls
// outside Shift JIS.
INSTANTIATE_TEST_SUITE_P(
    Subjects, ResponseFileGolden,
    test_support::NamedCases({GoldenRun{"all_left_question_mark", "?", false},
                              GoldenRun{"all_right_question_mark", "?", true},
                              GoldenRun{"empty_name", "", false},
                              GoldenRun{"japanese_name", "山田 花子", false},
                              GoldenRun{"name_outside_shift_jis", "Café 🍎", false}}),
    test_support::CaseName);

// Each test gets a fresh scratch folder and an idle run; Path is the response file inside that
// folder.
class ResponseFileTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir_ / "subject.txt"; }
  std::string OnDisk() const { return Read(Path()); }

  test_support::TempDir dir_;
  ExperimentRun run_;
};

TEST_F(ResponseFileTest, TheRunStepsThroughTheScheduleAndCompletesAfterTheLastTrial) {
  run_.CreateResponseFile(Path());
  EXPECT_EQ(run_.Phase(), RunPhase::Idle);
  EXPECT_EQ(run_.FileState(), ResponseFileState::Open);
  run_.Start("?");
  for (int t = 1; t <= TrialCount; ++t) {
    ASSERT_EQ(run_.Phase(), RunPhase::Trials);
    ASSERT_EQ(run_.CurrentTrial(), t);
    EXPECT_EQ(run_.CurrentPair().First, TrialSchedule(t).Left) << "trial " << t;
    EXPECT_EQ(run_.CurrentPair().Second, TrialSchedule(t).Right) << "trial " << t;
    // Answers alternate sides by t % 2, and every trial but the last returns NextTrial, so
    // RunComplete comes exactly on trial TrialCount.
    EXPECT_EQ(run_.Respond(t % 2 == 0), t < TrialCount ? AfterResponse::NextTrial : AfterResponse::RunComplete)
        << "trial " << t;
  }
  EXPECT_EQ(run_.Phase(), RunPhase::Finished);
  EXPECT_EQ(run_.FileState(), ResponseFileState::Complete);
  run_.CloseResponseFile();
  EXPECT_EQ(run_.FileState(), ResponseFileState::NoFile);
}

TEST_F(ResponseFileTest, EachBlockIsOnDiskAsSoonAsItIsWritten) {
  std::string golden = Read(Golden("all_left_question_mark"));
  run_.CreateResponseFile(Path());
  // Creating the file writes nothing; it stays empty until Start.
  EXPECT_EQ(OnDisk(), "");
  run_.Start("?");
  // The head is on disk as soon as Start returns, before any answer, so a crash after Start still
  // leaves those 29 lines.
  EXPECT_EQ(OnDisk(), FirstLines(golden, 29));
  AnswerAll(run_, false);
  EXPECT_EQ(OnDisk(), golden);
}

TEST_F(ResponseFileTest, ClosingAfterTheHeadLeavesExactlyTheTwentyNineHeadLines) {
  std::string golden = Read(Golden("all_left_question_mark"));
  run_.CreateResponseFile(Path());
  run_.Start("?");
  // Ten answers are fewer than TrialCount, so the run never completes and the results part is
  // never written.
  for (int t = 1; t <= 10; ++t) run_.Respond(false);
  run_.CloseResponseFile();
  EXPECT_EQ(OnDisk(), FirstLines(golden, 29));
  EXPECT_EQ(run_.FileState(), ResponseFileState::NoFile);
  // A second close finds no file and must not throw.
  run_.CloseResponseFile();  // closing again does nothing
}

TEST_F(ResponseFileTest, AnExistingFileIsEmptiedWithoutQuestion) {
  // A file larger than anything a run writes, to show that creating truncates it to zero rather
  // than overwriting from the start.
  Write(Path(), std::string(5000, 'x'));
  run_.CreateResponseFile(Path());
  EXPECT_EQ(OnDisk(), "");
  run_.CloseResponseFile();
  EXPECT_EQ(OnDisk(), "");
}

TEST_F(ResponseFileTest, TheNameKeepsAtMost255Characters) {
  struct Case {
    std::string typed;
    std::size_t bytes;
  } cases[] = {
      {std::string(300, 'a'), 255},
      {std::string(255, 'a'), 255},
      {[] { std::string s; for (int i = 0; i < 300; ++i) s += "あ"; return s; }(), 510},
      {std::string(254, 'a') + "🍎🍎", 255},  // the 255th becomes "?", the rest goes
  };
  // A new run for each case, because Start is called once per run; the name limit counts
  // characters, so 300 two-byte characters keep 510 bytes.
  for (const Case& c : cases) {
    ExperimentRun run;
    run.CreateResponseFile(Path());
    run.Start(c.typed);
    EXPECT_EQ(run.SubjectName().size(), c.bytes) << c.typed.size() << " bytes typed";
    run.CloseResponseFile();
  }
}

// Found by fuzzing: a line break in the name gave the response file an extra
// line, so the check, and with it the merge, refused the experiment's own file.
TEST_F(ResponseFileTest, ANameWithALineBreakKeepsItsFirstLineAndTheFileReadsBack) {
  struct Case {
    std::string typed;
    std::string kept;
  } cases[] = {
      {"Yamada\r\nHanako", "Yamada"},
      {"line feed\nsecond", "line feed"},
      {"carriage return\rsecond", "carriage return"},
      {"\r\nname on the second line", ""},
  };
  for (const Case& c : cases) {
    ExperimentRun run;
    run.CreateResponseFile(Path());
    run.Start(c.typed);
    AnswerAll(run, false);
    run.CloseResponseFile();
    EXPECT_EQ(run.SubjectName(), c.kept) << "typed " << ::testing::PrintToString(c.typed);
    // The reader throws KitError when it refuses a file; catching it lets the failure name the
    // typed string and the reader's message and place, and the loop goes on with the next case.
    try {
      EXPECT_EQ(ReadResponseFile(OnDisk()).SubjectName, c.kept) << "typed " << ::testing::PrintToString(c.typed);
    } catch (const toolkit::KitError& error) {
      ADD_FAILURE() << "typed " << ::testing::PrintToString(c.typed) << ": the check refuses the file: "
                    << error.Text() << " (" << error.WhereText() << ")";
    }
  }
}

// A path built inside the case's scratch folder, and the error code creating a file there must
// give.
struct CreateFailure {
  const char* name;
  std::function<std::string(const test_support::TempDir&)> path;
  int code;
};

class CreateFailureTest : public test_support::NamedCaseTest<CreateFailure> {};

TEST_P(CreateFailureTest, LeavesNoFileOpenAndTheRunIdle) {
  test_support::TempDir dir;
  ExperimentRun run;
  std::string path = GetParam().path(dir);
  // CodeOf runs the call and gives the code of the error it throws; a call that throws nothing
  // gives 0, as the disk-full close below shows.
  EXPECT_EQ(test_support::CodeOf([&] { run.CreateResponseFile(path); }), GetParam().code) << path;
  EXPECT_EQ(run.FileState(), ResponseFileState::NoFile);
  EXPECT_EQ(run.Phase(), RunPhase::Idle);
  // Closing when nothing was opened must not throw.
  run.CloseResponseFile();
}

// A folder that does not exist, a path that is a folder, and an empty path each map to their own
// io_code.
INSTANTIATE_TEST_SUITE_P(
    Paths, CreateFailureTest,
    test_support::NamedCases({CreateFailure{"FolderThatDoesNotExist",
                                            [](const test_support::TempDir& d) { return d / "none/subject.txt"; },
                                            toolkit::io_code::PathNotFound},
                              CreateFailure{"AFolderItself",
                                            [](const test_support::TempDir& d) { return d.path().string(); },
                                            toolkit::io_code::AccessDenied},
                              CreateFailure{"EmptyName", [](const test_support::TempDir&) { return std::string(); },
                                            toolkit::io_code::NotOpenForOutput}}),
    test_support::CaseName);

TEST(ResponseFileAccess, AFolderWithoutWriteAccessIsAccessDenied) {
  // Root ignores permission bits, so the folder below would not refuse it.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into every folder";
  test_support::TempDir dir;
  std::filesystem::create_directory(dir / "locked");
  // Read and search only, with no write permission, so a new file cannot be created in it.
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  ExperimentRun run;
  EXPECT_EQ(test_support::CodeOf([&] { run.CreateResponseFile(dir / "locked/subject.txt"); }),
            toolkit::io_code::AccessDenied);
  EXPECT_EQ(run.FileState(), ResponseFileState::NoFile);
}

// On a full disk the head fails when it is forced out; the run does not start,
// the file stays open, closing retries the rest once and the next close closes.
TEST(ResponseFileDiskFull, TheHeadFailsAndTheFileClosesOnTheSecondAttempt) {
  ExperimentRun run;
  // Every write to /dev/full fails with a full-disk error, yet opening it succeeds, so only the
  // forced write of the head fails.
  run.CreateResponseFile("/dev/full");
  EXPECT_EQ(test_support::CodeOf([&] { run.Start("?"); }), toolkit::io_code::DiskFull);
  EXPECT_EQ(run.Phase(), RunPhase::Idle);
  EXPECT_EQ(run.FileState(), ResponseFileState::Open);
  // The first close retries the unwritten data once and fails again, so the file stays Open; the
  // second close gives up on it and succeeds.
  EXPECT_EQ(test_support::CodeOf([&] { run.CloseResponseFile(); }), toolkit::io_code::DiskFull);
  EXPECT_EQ(run.FileState(), ResponseFileState::Open);
  EXPECT_EQ(test_support::CodeOf([&] { run.CloseResponseFile(); }), 0);
  EXPECT_EQ(run.FileState(), ResponseFileState::NoFile);
}

TEST(ResponseFileDiskFull, GoAgainAfterAFailedHeadClosesTheOldFileFirst) {
  test_support::TempDir dir;
  ExperimentRun run;
  run.CreateResponseFile("/dev/full");
  EXPECT_EQ(test_support::CodeOf([&] { run.Start("?"); }), toolkit::io_code::DiskFull);
  // The old file's rest fails once more and nothing new is created ...
  EXPECT_EQ(test_support::CodeOf([&] { run.CreateResponseFile(dir / "subject.txt"); }), toolkit::io_code::DiskFull);
  // The failed call must not have created the new file before the old one was let go.
  EXPECT_FALSE(std::filesystem::exists(dir / "subject.txt"));
  // ... then the old file is let go and the run goes ahead.
  run.CreateResponseFile(dir / "subject.txt");
  run.Start("?");
  AnswerAll(run, false);
  run.CloseResponseFile();
  EXPECT_TRUE(test_support::MatchesGolden(Read(dir / "subject.txt"), Golden("all_left_question_mark")));
}

// The results cannot be written (the file may not grow past the head): the run is
// Finished, the file keeps its head and closes normally.
TEST(ResponseFileResultsFailure, LeavesTheRunFinishedWithTheHeadOnDisk) {
  test_support::TempDir dir;
  std::string golden = Read(Golden("all_left_question_mark"));
  std::string head = FirstLines(golden, 29);
  ExperimentRun run;
  run.CreateResponseFile(dir / "subject.txt");
  run.Start("?");
  // The limit is set after Start, so the head is already written and the file cannot grow past its
  // size.
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit limit = previous;
  limit.rlim_cur = head.size();
  // SIGXFSZ is ignored, so an oversized write fails with EFBIG instead of ending the test process.
  auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  // The answers before the last write nothing, so only the last, which writes the results, meets
  // the limit.
  for (int t = 1; t < TrialCount; ++t) run.Respond(false);
  int code = test_support::CodeOf([&] { run.Respond(false); });
  // The limit and the handler are restored before any check, so a failed expectation cannot leave
  // them set and the close below has room.
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(code, EFBIG);
  EXPECT_EQ(run.Phase(), RunPhase::Finished);
  EXPECT_EQ(run.FileState(), ResponseFileState::HeadWritten);
  // The rest that failed is tried once more at the close, now with room.
  run.CloseResponseFile();
  EXPECT_EQ(Read(dir / "subject.txt"), golden);
}

class ResponseFileLock : public ::testing::Test {
 protected:
  std::string Path() const { return dir_ / "subject.txt"; }
  test_support::TempDir dir_;
};

TEST_F(ResponseFileLock, AFileLockedByAnotherWriterFailsWith32AndKeepsItsContent) {
  const std::string theirs = "another run's head\r\n";
  Write(Path(), theirs);
  // A second descriptor on the same file takes an exclusive flock without blocking, standing in
  // for another writer.
  int fd = open(Path().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  ExperimentRun run;
  EXPECT_EQ(test_support::CodeOf([&] { run.CreateResponseFile(Path()); }), toolkit::io_code::SharingViolation);
  EXPECT_EQ(run.FileState(), ResponseFileState::NoFile);
  // The refused create must not have truncated the other writer's content.
  EXPECT_EQ(Read(Path()), theirs);
  close(fd);
}

TEST_F(ResponseFileLock, ASecondRunCannotTakeTheFileUntilTheFirstClosesIt) {
  std::string golden = Read(Golden("all_left_question_mark"));
  ExperimentRun first, second;
  first.CreateResponseFile(Path());
  first.Start("?");
  EXPECT_EQ(test_support::CodeOf([&] { second.CreateResponseFile(Path()); }), toolkit::io_code::SharingViolation);
  EXPECT_EQ(Read(Path()), FirstLines(golden, 29));
  // Others may read it meanwhile.
  toolkit::TextInput reader(toolkit::FileSpec::Named(Path()));
  EXPECT_EQ(reader.ReadAll(1 << 20), FirstLines(golden, 29));
  first.CloseResponseFile();
  // Once the first run closes, the lock is gone; the second run takes the file and empties it.
  second.CreateResponseFile(Path());
  EXPECT_EQ(Read(Path()), "");
}

}  // namespace

}  // namespace kit::experiment
