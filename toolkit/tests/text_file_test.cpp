/*
 * Tests TextInput, TextOutput, OutputGroup and the file identity helpers against real files in a
 * temporary folder. Inputs must return bytes unchanged, stop one byte past a size limit, and
 * report the share read to a Progress. Outputs either write straight into the file or, with
 * Replacement::WhenComplete, write a new file beside the target and rename it over on Close. That
 * path keeps the target's mode and links, and leaves nothing behind when the output is abandoned
 * or fails. An OutputGroup holds several such files until a single Commit. Errors are checked by
 * numeric code through CodeOf, and by their full text and detail through Said.
 */
#include "toolkit/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <thread>
#include <vector>

#include "testing/error_code.h"
#include "testing/test_files.h"
#include "toolkit/errors.h"
#include "toolkit/progress.h"

namespace kit::toolkit {

namespace fs = std::filesystem;

namespace {

class TextFileTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return temp_ / name; }
  std::string Write(const std::string& name, const std::string& content) const {
    test_support::Write(PathOf(name), content);
    return PathOf(name);
  }
  static std::string Read(const std::string& path) { return test_support::Read(path); }

  test_support::TempDir temp_;
  // This refers into temp_, which is declared first and lives as long as the fixture.
  const fs::path& dir_ = temp_.path();
};

using test_support::CodeOf;

}  // namespace

TEST_F(TextFileTest, ReadsBytesUnchanged) {
  // The content holds CR LF, a 0x1A byte, a zero byte and two bytes above 0x7F. The explicit
  // length of 9 keeps everything past the zero byte.
  std::string content("a\r\nb\x1a\x82\xa0\0z", 9);
  TextInput input(FileSpec::Named(Write("in.txt", content)));
  EXPECT_EQ(input.ReadAll(1 << 20), content);
  input.Close();
}

// A file is read up to its limit: one byte past it stops the reading with a
// message naming the file, its role and the limit; a device that never ends
// stops there too.
// What an input told its progress.
struct RecordedProgress : Progress {
  std::vector<std::pair<std::string, double>> reports;
  void Report(std::string_view phase, double fraction) override { reports.emplace_back(phase, fraction); }
  void Done() override {}
};

TEST_F(TextFileTest, AnInputTellsItsProgressTheShareOfTheFileRead) {
  const std::string path = Write("ten.txt", "0123456789");
  RecordedProgress progress;
  {
    TextInput input(FileSpec::Named(path));
    char buffer[4];
    ASSERT_EQ(input.Read(buffer, 2), 2u);  // before the progress: not counted
    // Attaching reports 0 at once.
    input.ReportProgress(&progress, "reading");
    while (input.Read(buffer, sizeof buffer) > 0) {
    }
    // Passing nullptr detaches the progress, so the Close that follows reports nothing more.
    input.ReportProgress(nullptr, {});
    input.Close();
  }
  // From where the input stood: 8 bytes, read 4, 4 and then none.
  const std::vector<std::pair<std::string, double>> expected = {
      {"reading", 0}, {"reading", 0.5}, {"reading", 1}, {"reading", 1}};
  EXPECT_EQ(progress.reports, expected);

  // ReadAll on a fresh input must end its reports at 1.0. How many reports come before that is
  // left open.
  RecordedProgress whole;
  TextInput input(FileSpec::Named(path));
  input.ReportProgress(&whole, "all");
  EXPECT_EQ(input.ReadAll(100), "0123456789");
  ASSERT_FALSE(whole.reports.empty());
  EXPECT_EQ(whole.reports.back(), std::make_pair(std::string("all"), 1.0));
}

TEST_F(TextFileTest, AnInputOfUnknownOrNoSizeTellsNoProgress) {
  RecordedProgress progress;
  int ends[2];
  // A pipe has no size to take a share of, and an empty file has a size of zero, so neither may
  // report at all. The write end is closed first so that ReadAll sees end of file after "abc".
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "abc", 3), 3);
  close(ends[1]);
  const int saved = dup(STDIN_FILENO);
  // Standard input becomes the pipe's read end, and is restored from the saved copy afterwards.
  dup2(ends[0], STDIN_FILENO);
  close(ends[0]);
  {
    TextInput input(FileSpec::Standard("-"));
    input.ReportProgress(&progress, "a pipe");
    EXPECT_EQ(input.ReadAll(100), "abc");
  }
  dup2(saved, STDIN_FILENO);
  close(saved);
  {
    TextInput input(FileSpec::Named(Write("empty.txt", "")));
    input.ReportProgress(&progress, "an empty file");
    EXPECT_EQ(input.ReadAll(100), "");
  }
  EXPECT_TRUE(progress.reports.empty()) << progress.reports.front().first;
}

TEST_F(TextFileTest, ReadingStopsOneBytePastTheLimit) {
  const std::string content(100000, 'x');
  const std::string name = Write("in.txt", content);
  // Reading exactly the limit succeeds; one byte more fails. /dev/zero never ends, so the reading
  // must stop at its limit of 1 MiB instead of running on.
  EXPECT_EQ(TextInput(FileSpec::Named(name)).ReadAll(content.size()), content) << "exactly the limit";
  for (const auto& [file, limit, size] :
       {std::tuple{name, content.size() - 1, std::string("99999 bytes")},
        std::tuple{std::string("/dev/zero"), std::size_t{1} << 20, std::string("1 MiB")}}) {
    try {
      TextInput(FileSpec::Named(file).As("data file")).ReadAll(limit);
      ADD_FAILURE() << file << " read whole";
    } catch (const KitError& error) {
      EXPECT_EQ(error.Text() + " (" + error.Detail() + ")",
                "the file is too large. (data file \"" + file + "\": it holds more than " + size +
                    ", the most a data file is read to)");
    }
  }
}

// Expected codes: 2 for a missing file, 3 for a missing folder or a file used as a folder, 5 for a
// folder, and 105 for an empty output name at opening. An empty input name gives 6, but only at
// the first read. A full disk gives 101 by the time of Close.
TEST_F(TextFileTest, OpenFailuresCarryTheirCodes) {
  std::string existing = Write("in.txt", "x");
  struct Case {
    const char* name;
    std::function<void()> action;
    int code;
  } cases[] = {
      {"missing input file", [&] { TextInput in(FileSpec::Named(PathOf("none.txt"))); }, 2},
      {"missing folder of input", [&] { TextInput in(FileSpec::Named(PathOf("no/in.txt"))); }, 3},
      {"a file used as a folder", [&] { TextInput in(FileSpec::Named(existing + "/x")); }, 3},
      {"a folder as input", [&] { TextInput in(FileSpec::Named(dir_.string())); }, 5},
      {"missing folder of output",
       [&] { TextOutput out(FileSpec::Named(PathOf("no/out.txt")), nullptr); }, 3},
      {"empty output name", [&] { TextOutput out(FileSpec::Named(""), nullptr); }, 105},
      {"empty input name fails at the first read",
       [&] {
         TextInput in(FileSpec::Named(""));
         in.ReadAll(1 << 20);
       },
       6},
      {"disk full", [&] {
         TextOutput out(FileSpec::Named("/dev/full"), nullptr);
         out.Write("report");
         out.Close();
       },
       101},
  };
  for (const Case& c : cases) EXPECT_EQ(test_support::CodeOf(c.action), c.code) << c.name;
}

TEST_F(TextFileTest, AccessDeniedForAnUnreadableFile) {
  // With no permission bits an ordinary user cannot open the file and gets 5. Root could open it,
  // so the test is skipped there.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  std::string path = Write("secret.txt", "x");
  fs::permissions(path, fs::perms::none);
  EXPECT_EQ(test_support::CodeOf([&] { TextInput in(FileSpec::Named(path)); }), 5);
}

TEST_F(TextFileTest, TheFileHeldOpenCannotBeReplacedByAnySpelling) {
  const std::string content = "keep me\r\n";
  std::string path = Write("data.txt", content);
  fs::create_symlink(path, PathOf("link.txt"));
  fs::create_hard_link(path, PathOf("hard.txt"));
  fs::create_directories(PathOf("sub"));
  TextInput input(FileSpec::Named(path));
  // However the held file is spelled (directly, through a symbolic or hard link, or with .. and
  // doubled slashes), an output on it must fail with 32. It must fail before emptying the file, so
  // the input can still read it whole afterwards.
  for (std::string other : {path, PathOf("link.txt"), PathOf("hard.txt"), PathOf("sub/../data.txt"),
                            PathOf(".//data.txt")}) {
    EXPECT_EQ(test_support::CodeOf([&] { TextOutput out(FileSpec::Named(other), &input); }), 32) << other;
  }
  EXPECT_EQ(Read(path), content);
  EXPECT_EQ(input.ReadAll(1 << 20), content);
}

TEST_F(TextFileTest, SameFileKnowsAFileByAnySpellingAndANewFileByItsPath) {
  const std::string path = Write("data.txt", "x");
  fs::create_symlink(path, PathOf("link.txt"));
  fs::create_hard_link(path, PathOf("hard.txt"));
  fs::create_directories(PathOf("sub"));
  fs::create_symlink(PathOf("sub"), PathOf("sublink"));
  Write("other.txt", "x");
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  // An existing file is matched by what it is, whatever name reaches it. A file not there yet is
  // matched by its path, resolved through .. and through a linked folder. Each pair is also
  // checked in reverse order, so the answer must be symmetric.
  const Case cases[] = {
      {path, path, true},
      {path, PathOf("link.txt"), true},
      {path, PathOf("hard.txt"), true},
      {path, PathOf("sub/../data.txt"), true},
      {path, PathOf(".//data.txt"), true},
      {path, PathOf("other.txt"), false},
      {PathOf("new.txt"), PathOf("sub/../new.txt"), true},
      {PathOf("sub/new.txt"), PathOf("sublink/new.txt"), true},
      {PathOf("new.txt"), PathOf("new2.txt"), false},
      {path, PathOf("new.txt"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " and " << c.b;
    EXPECT_EQ(SameFile(c.b, c.a), c.same) << c.b << " and " << c.a;
    EXPECT_EQ(FileIdentity(c.a).SameAs(FileIdentity(c.b)), c.same) << "identities of " << c.a << " and " << c.b;
    EXPECT_EQ(FileIdentity(c.b).SameAs(FileIdentity(c.a)), c.same) << "identities of " << c.b << " and " << c.a;
  }
}

TEST_F(TextFileTest, OutputReplacesAFileAndKeepsWhatWasWrittenWhenAbandoned) {
  // Without a Replacement argument, opening drops the old, longer content.
  std::string path = Write("out.txt", "old content that is longer");
  {
    TextOutput out(FileSpec::Named(path), nullptr);
    out.Write("first line");
    out.EndLine();
    // An output destroyed without Close still leaves its buffered text in the file, and EndLine
    // writes CR LF.
    out.Write("second");
    // Leaving without Close(), as a failed run does.
  }
  EXPECT_EQ(Read(path), "first line\r\nsecond");

  // A write spanning several 65536-byte blocks plus a remainder must arrive whole.
  std::string big(3 * 65536 + 17, 'x');
  {
    TextOutput out(FileSpec::Named(path), nullptr);
    out.Write(big);
    out.Close();
  }
  EXPECT_EQ(Read(path), big);
}

TEST_F(TextFileTest, AnExclusiveOutputRefusesAFileLockedByAnotherWriterWithoutEmptyingIt) {
  const std::string theirs = "written by the other one\r\n";
  std::string path = Write("held.txt", theirs);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The other writer holds an exclusive flock on its own descriptor. An exclusive output must fail
  // with 32 and must not truncate the file while finding that out.
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(test_support::CodeOf([&] { TextOutput out(FileSpec::Named(path), nullptr, {.exclusive = true}); }), 32);
  EXPECT_EQ(Read(path), theirs);
  close(fd);
}

TEST_F(TextFileTest, AnExclusiveOutputKeepsWritersOutAndLetsReadersInUntilClosed) {
  std::string path = PathOf("out.txt");
  OutputOptions exclusive{.exclusive = true};
  TextOutput first(FileSpec::Named(path), nullptr, exclusive);
  first.Write("head");
  first.Flush();
  // While first holds the file, a second exclusive output is refused, but a plain reader still
  // sees the flushed "head".
  EXPECT_EQ(test_support::CodeOf([&] { TextOutput second(FileSpec::Named(path), nullptr, exclusive); }), 32);
  TextInput reader(FileSpec::Named(path));
  EXPECT_EQ(reader.ReadAll(1 << 20), "head");
  first.Close();
  // After Close, a third exclusive output opens the file and empties it at once, before writing
  // anything.
  TextOutput third(FileSpec::Named(path), nullptr, exclusive);
  EXPECT_EQ(Read(path), "");
}

TEST_F(TextFileTest, FlushHandsTheBufferedTextToTheFileAtOnce) {
  std::string path = PathOf("out.txt");
  TextOutput out(FileSpec::Named(path), nullptr, {.exclusive = true, .durable = true});
  out.Write("block one");
  // Nothing reaches the file until Flush.
  EXPECT_EQ(Read(path), "");
  out.Flush();
  EXPECT_EQ(Read(path), "block one");
  out.Close();
  EXPECT_FALSE(out.IsOpen());
}

// Devices are neither locked nor synced, so two writers may hold one at a time.
TEST_F(TextFileTest, AFailedCloseDropsTheUnwrittenRestAndTheNextCloseCloses) {
  OutputOptions options{.exclusive = true, .durable = true};
  // Both outputs hold /dev/full at once, which an exclusive lock would forbid for a regular file.
  TextOutput out(FileSpec::Named("/dev/full"), nullptr, options);
  TextOutput other(FileSpec::Named("/dev/full"), nullptr, options);
  out.Write("rest");
  // The failed Close leaves the output open. The second Close has nothing left to write, so it
  // succeeds (code 0) and closes.
  EXPECT_EQ(test_support::CodeOf([&] { out.Close(); }), 101);
  EXPECT_TRUE(out.IsOpen());
  EXPECT_EQ(test_support::CodeOf([&] { out.Close(); }), 0);
  EXPECT_FALSE(out.IsOpen());
}

namespace {

using Replacement = TextOutput::Replacement;

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Sorted, so comparisons do not depend on directory order.
  std::sort(names.begin(), names.end());
  return names;
}

// The message as the command line shows it.
std::string Said(const std::function<void()>& action) {
  try {
    action();
  } catch (const KitError& error) {
    return error.Text() + " (" + error.Detail() + ")";
  }
  // An action that throws nothing gives an empty string, which no expected message equals.
  return "";
}

}  // namespace

// Each detail names the role given by As and the path, or "standard output" for Standard("-"). An
// empty name has no path to show.
TEST_F(TextFileTest, ErrorsNameTheirFileAndTheCause) {
  std::string data = Write("data.txt", "x");
  struct Case {
    const char* name;
    std::function<void()> action;
    std::string said;
  } cases[] = {
      {"missing input", [&] { TextInput in(FileSpec::Named(PathOf("none.txt")).As("data file")); },
       "ファイルが見つかりません. (data file \"" + PathOf("none.txt") + "\": it does not exist)"},
      {"folder as input", [&] { TextInput in(FileSpec::Named(dir_.string()).As("data file")); },
       "ファイルへのアクセスが拒否されました. (data file \"" + dir_.string() + "\": it is a folder)"},
      {"empty input name",
       [&] {
         TextInput in(FileSpec::Named("").As("data file"));
         in.ReadAll(1 << 20);
       },
       "I/O エラー (6) (data file: no file name was given)"},
      {"output in a missing folder",
       [&] { TextOutput out(FileSpec::Named(PathOf("no/r.txt")).As("report file"), nullptr, Replacement::WhenComplete); },
       "不正なファイル名です. (report file \"" + PathOf("no/r.txt") + "\": its folder does not exist)"},
      {"output below a file",
       [&] { TextOutput out(FileSpec::Named(data + "/r.txt").As("report file"), nullptr, Replacement::WhenComplete); },
       "不正なファイル名です. (report file \"" + data + "/r.txt\": a part of its path is not a folder)"},
      {"output is a folder",
       [&] { TextOutput out(FileSpec::Named(dir_.string()).As("report file"), nullptr, Replacement::WhenComplete); },
       "ファイルへのアクセスが拒否されました. (report file \"" + dir_.string() + "\": it is a folder)"},
      {"output is the input",
       [&] {
         TextInput in(FileSpec::Named(data).As("data file"));
         TextOutput out(FileSpec::Named(data).As("report file"), &in, Replacement::WhenComplete);
       },
       "I/O エラー (32) (report file \"" + data + "\": it is the data file)"},
      {"standard output full",
       [&] {
         TextOutput out(FileSpec::Standard("-").As("report file"), nullptr);
         out.Write("x");
         out.Close();
       },
       "ディスクがいっぱいです. (report file (standard output): the disk is full)"},
  };
  // Standard output is /dev/full for the one case that writes to it.
  int saved = dup(STDOUT_FILENO);
  int full = open("/dev/full", O_WRONLY);
  dup2(full, STDOUT_FILENO);
  for (const Case& c : cases) EXPECT_EQ(Said(c.action), c.said) << c.name;
  dup2(saved, STDOUT_FILENO);
  close(full);
  close(saved);
  // None of the failing outputs may have touched the data file, including the one that names it.
  EXPECT_EQ(Read(data), "x");
}

TEST_F(TextFileTest, WhenCompleteTheOldFileStaysUntilClose) {
  std::string path = Write("r.txt", "old report");
  TextOutput out(FileSpec::Named(path), nullptr, Replacement::WhenComplete);
  out.Write(std::string(3 * 65536, 'n'));  // more than the buffer: some of it is on the disk
  EXPECT_EQ(Read(path), "old report");
  // The writes go to a second file beside the target, so the folder holds two names until Close
  // renames the new one over the old, leaving only r.txt.
  EXPECT_EQ(NamesIn(dir_).size(), 2u) << "the new file beside the old";
  out.Close();
  EXPECT_EQ(Read(path), std::string(3 * 65536, 'n'));
  EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"r.txt"});
}

TEST_F(TextFileTest, WhenCompleteAnAbandonedFileLeavesNoTrace) {
  std::string old = Write("old.txt", "old report");
  {
    TextOutput out(FileSpec::Named(old), nullptr, Replacement::WhenComplete);
    out.Write(std::string(100000, 'n'));
  }
  {
    TextOutput out(FileSpec::Named(PathOf("new.txt")), nullptr, Replacement::WhenComplete);
    out.Write("new");
  }
  // Abandoned without Close, the replacement of an existing file and the new file both vanish: the
  // old content stays, and no new.txt appears.
  EXPECT_EQ(Read(old), "old report");
  EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"old.txt"});
}

TEST_F(TextFileTest, WhenCompleteKeepsThePermissionsOfTheReplacedFile) {
  // Each round replaces the file and checks that the new one carries the old mode, including the
  // group, other and execute bits.
  for (fs::perms mode : {fs::perms(0640), fs::perms(0604), fs::perms(0600), fs::perms(0755)}) {
    std::string path = Write("r.txt", "old");
    fs::permissions(path, mode);
    TextOutput out(FileSpec::Named(path), nullptr, Replacement::WhenComplete);
    out.Write("new");
    out.Close();
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(fs::status(path).permissions(), mode) << std::oct << static_cast<int>(mode);
  }
  // A new file gets the mode a plain create gives.
  mode_t previous = umask(027);
  TextOutput out(FileSpec::Named(PathOf("new.txt")), nullptr, Replacement::WhenComplete);
  out.Close();
  umask(previous);
  // Under umask 027, a new file gets 0666 with the 027 bits cleared, which is 0640.
  EXPECT_EQ(fs::status(PathOf("new.txt")).permissions(), fs::perms(0640));
}

TEST_F(TextFileTest, WhenCompleteFollowsLinksAndKeepsThem) {
  fs::create_directories(dir_ / "store");
  std::string target = Write("store/r.txt", "old");
  fs::create_symlink("store/r.txt", dir_ / "first");        // relative to its folder
  fs::create_symlink(dir_ / "first", dir_ / "store/second");  // absolute, to a link
  fs::create_symlink("new.txt", dir_ / "store/dangling");
  // Writing through each link must reach the final target and leave every link in place. The
  // dangling link's file is created at store/new.txt, the name it points to.
  for (const char* name : {"first", "store/second"}) {
    TextOutput out(FileSpec::Named(PathOf(name)), nullptr, Replacement::WhenComplete);
    out.Write(name);
    out.Close();
    EXPECT_EQ(Read(target), name);
  }
  TextOutput out(FileSpec::Named(PathOf("store/dangling")), nullptr, Replacement::WhenComplete);
  out.Write("through a dangling link");
  out.Close();
  EXPECT_EQ(Read(PathOf("store/new.txt")), "through a dangling link");
  EXPECT_TRUE(fs::is_symlink(dir_ / "first"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "store/second"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "store/dangling"));
  EXPECT_EQ(NamesIn(dir_ / "store"), (std::vector<std::string>{"dangling", "new.txt", "r.txt", "second"}));
}

// Nothing is ever created or renamed beside a device or a pipe, not even by
// root, who could: the bytes go straight into it.
TEST_F(TextFileTest, WhenCompleteWritesDevicesAndPipesDirectly) {
  // /dev is listed before and after, to show nothing was created there, including through a link
  // to /dev/null.
  const std::vector<std::string> devices = NamesIn("/dev");
  {
    TextOutput out(FileSpec::Named("/dev/null"), nullptr, Replacement::WhenComplete);
    out.Write("gone");
    out.Close();
  }
  fs::create_symlink("/dev/null", dir_ / "null-link");
  {
    TextOutput out(FileSpec::Named(PathOf("null-link")), nullptr, Replacement::WhenComplete);
    out.Write("gone");
    out.Close();
  }
  EXPECT_EQ(NamesIn("/dev"), devices);
  EXPECT_TRUE(fs::is_symlink(dir_ / "null-link"));

  std::string pipe = PathOf("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO for writing blocks until a reader opens it, hence the thread. Close ends the
  // stream so that the reader's Read returns.
  std::thread reader([&] { received = Read(pipe); });
  {
    TextOutput out(FileSpec::Named(pipe), nullptr, Replacement::WhenComplete);
    out.Write("through the pipe");
    out.EndLine();
    out.Close();
  }
  reader.join();
  EXPECT_EQ(received, "through the pipe\r\n");
  EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"null-link", "pipe"}));
}

TEST_F(TextFileTest, WhenCompleteAFailedWriteLeavesTheOldFile) {
  std::string path = Write("r.txt", "old report");
  std::string said;
  {
    // Within this scope the 5000-byte write fails with code 27 and the system's text for it. The
    // old file stays, and no new file is left.
    test_support::FileSizeLimit limit(1000);
    said = Said([&] {
      TextOutput out(FileSpec::Named(path).As("report file"), nullptr, Replacement::WhenComplete);
      out.Write(std::string(5000, 'n'));
      out.Close();
    });
  }
  EXPECT_EQ(said, "I/O エラー (27) (report file \"" + path + "\": File too large)");
  EXPECT_EQ(Read(path), "old report");
  EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"r.txt"});
}

TEST_F(TextFileTest, WhenCompleteAFailedRenameLeavesNoTrace) {
  std::string path = Write("r.txt", "old report");
  TextOutput out(FileSpec::Named(path).As("report file"), nullptr, Replacement::WhenComplete);
  out.Write("new report");
  // The name now stands for a folder that is not empty, which no rename replaces.
  fs::remove(path);
  fs::create_directories(dir_ / "r.txt/inside");
  EXPECT_EQ(Said([&] { out.Close(); }),
            "ファイルへのアクセスが拒否されました. (report file \"" + path + "\": it is a folder)");
  EXPECT_TRUE(fs::is_directory(dir_ / "r.txt/inside"));
  EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"r.txt"});
}

TEST_F(TextFileTest, WhenCompleteRefusesWhatAPlainCreateRefuses) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes every file and folder";
  std::string readOnly = Write("read-only.txt", "keep");
  fs::permissions(readOnly, fs::perms(0444));
  // A read-only target is refused with 5, as a plain open for writing would be, even though a
  // rename into a writable folder could replace it.
  EXPECT_EQ(
      test_support::CodeOf([&] { TextOutput out(FileSpec::Named(readOnly), nullptr, Replacement::WhenComplete); }), 5);
  EXPECT_EQ(Read(readOnly), "keep");

  fs::create_directories(dir_ / "locked");
  std::string inLocked = Write("locked/r.txt", "keep");
  // A folder without write permission refuses too, because no new file can be made beside the
  // target. Its permission is restored afterwards so the fixture can remove it.
  fs::permissions(dir_ / "locked", fs::perms(0555));
  EXPECT_EQ(Said([&] {
              TextOutput out(FileSpec::Named(inLocked).As("report file"), nullptr, Replacement::WhenComplete);
            }),
            "ファイルへのアクセスが拒否されました. (report file \"" + inLocked +
                "\": its folder does not allow a new file in it)");
  fs::permissions(dir_ / "locked", fs::perms(0755));
  EXPECT_EQ(Read(inLocked), "keep");
}

// --- Outputs replaced together --------------------------------------------

TEST_F(TextFileTest, AGroupReplacesItsFilesOnlyWhenItCommits) {
  const std::string report = Write("r.txt", "old report");
  const std::string scores = Write("s.csv", "old scores");
  OutputGroup group;
  for (const auto& [path, content] : {std::pair{report, "new report"}, std::pair{scores, "new scores"}}) {
    TextOutput out(FileSpec::Named(path), nullptr, Replacement::WhenComplete);
    out.Write(content);
    // CloseInto finishes the output and closes it without renaming. No target changes until
    // Commit, which then renames all three, including the plot that had no old file.
    out.CloseInto(group);
    EXPECT_FALSE(out.IsOpen());
  }
  TextOutput plot(FileSpec::Named(PathOf("p.png")), nullptr, Replacement::WhenComplete);
  plot.Write("new plot");
  plot.CloseInto(group);
  EXPECT_EQ(Read(report), "old report");
  EXPECT_EQ(Read(scores), "old scores");
  EXPECT_EQ(NamesIn(dir_).size(), 5u) << "three new files beside the two old";

  group.Commit();
  EXPECT_EQ(Read(report), "new report");
  EXPECT_EQ(Read(scores), "new scores");
  EXPECT_EQ(Read(PathOf("p.png")), "new plot");
  EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"p.png", "r.txt", "s.csv"}));
}

TEST_F(TextFileTest, AGroupDestroyedWithoutCommittingLeavesEveryOldFile) {
  const std::string report = Write("r.txt", "old report");
  {
    OutputGroup group;
    TextOutput out(FileSpec::Named(report), nullptr, Replacement::WhenComplete);
    out.Write("new report");
    out.CloseInto(group);
    TextOutput fresh(FileSpec::Named(PathOf("new.csv")), nullptr, Replacement::WhenComplete);
    fresh.Write("new");
    fresh.CloseInto(group);
  }
  // Destroying the group without Commit removes every file it holds.
  EXPECT_EQ(Read(report), "old report");
  EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"r.txt"});
}

TEST_F(TextFileTest, AGroupWhoseRenameFailsKeepsTheFilesBeforeItAndRemovesTheRest) {
  const std::string first = Write("a.txt", "old a");
  const std::string second = Write("b.txt", "old b");
  const std::string third = Write("c.txt", "old c");
  OutputGroup group;
  for (const std::string& path : {first, second, third}) {
    TextOutput out(FileSpec::Named(path).As("report file"), nullptr, Replacement::WhenComplete);
    out.Write("new");
    out.CloseInto(group);
  }
  // The second name now stands for a folder that is not empty, which no rename replaces.
  fs::remove(second);
  fs::create_directories(dir_ / "b.txt/inside");
  // Commit renames in the order the outputs were added. a.txt is replaced, and b.txt fails on the
  // folder. c.txt's new file is removed instead of renamed, so c.txt keeps its old content. A
  // second Commit finds nothing left to rename.
  EXPECT_EQ(Said([&] { group.Commit(); }),
            "ファイルへのアクセスが拒否されました. (report file \"" + second + "\": it is a folder)");
  EXPECT_EQ(Read(first), "new");
  EXPECT_EQ(Read(third), "old c");
  EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  group.Commit();  // nothing is left to rename
  EXPECT_EQ(Read(third), "old c");
}

TEST_F(TextFileTest, OutputsInAGroupThatAreNotNewFilesCloseAtOnce) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  OutputGroup group;
  // A pipe named through /dev/fd is not a new file, so CloseInto writes and closes it at once. The
  // 16 bytes are already in the pipe with no Commit.
  TextOutput out(FileSpec::Named("/dev/fd/" + std::to_string(ends[1])), nullptr, Replacement::WhenComplete);
  out.Write("through the pipe");
  out.CloseInto(group);
  char got[64] = {};
  EXPECT_EQ(read(ends[0], got, sizeof got), 16);
  EXPECT_EQ(std::string(got), "through the pipe");
  close(ends[0]);
  close(ends[1]);
}

// --- Descriptors named as files -------------------------------------------

TEST_F(TextFileTest, DescriptorNamedFindsTheProcesssOpenDescriptorsByAnyOfTheirNames) {
  const int fd = open(Write("held.txt", "").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string number = std::to_string(fd);
  symlink(("/dev/fd/" + number).c_str(), PathOf("to-fd").c_str());
  struct Case {
    std::string name;
    std::optional<int> expected;
  };
  // A name maps to this process's own open descriptor through /dev/fd, /proc/self, /proc with the
  // process id, /proc/thread-self, or a link to one of these; /dev/stdout gives 1. Names that give
  // no descriptor are: an unopened number, another process's descriptors, the file's own path, a
  // device and a bare word.
  for (const Case& c : std::vector<Case>{{"/dev/fd/" + number, fd},
                                         {"/proc/self/fd/" + number, fd},
                                         {"/proc/" + std::to_string(getpid()) + "/fd/" + number, fd},
                                         {"/proc/thread-self/fd/" + number, fd},
                                         {PathOf("to-fd"), fd},
                                         {"/dev/stdout", 1},
                                         {"/dev/fd/999", std::nullopt},
                                         {"/proc/1/fd/" + number, std::nullopt},
                                         {PathOf("held.txt"), std::nullopt},
                                         {"/dev/null", std::nullopt},
                                         {"fd", std::nullopt}})
    EXPECT_EQ(DescriptorNamed(c.name), c.expected) << c.name;
  close(fd);
}

TEST_F(TextFileTest, AnOutputNamedByADescriptorWritesThroughItAndAppendsWhereItAppends) {
  const std::string path = Write("all.txt", "kept\n");
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Both modes write through the descriptor the caller opened with O_APPEND, so each adds "more\n"
  // after the existing text. No replacement file is made, and F_GETFD succeeding shows the
  // descriptor is still open.
  for (Replacement replacement : {Replacement::WhenComplete, Replacement::AsWritten}) {
    TextOutput out(FileSpec::Named("/dev/fd/" + std::to_string(fd)), nullptr, replacement);
    out.Write("more\n");
    out.Close();
  }
  EXPECT_EQ(Read(path), "kept\nmore\nmore\n");
  EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"all.txt"});
  EXPECT_GE(fcntl(fd, F_GETFD), 0) << "the descriptor was closed by the output";
  close(fd);
}

TEST_F(TextFileTest, SameFileFollowsALinkThatLeadsToNoFileYet) {
  // s.csv links to r.rep and t.svg links to s.csv, and none of these exists yet. SameFile follows
  // the chain to the path a create would make.
  symlink("r.rep", PathOf("s.csv").c_str());
  symlink("s.csv", PathOf("t.svg").c_str());
  EXPECT_TRUE(SameFile(PathOf("s.csv"), PathOf("r.rep")));
  EXPECT_TRUE(SameFile(PathOf("t.svg"), PathOf("r.rep")));
  EXPECT_FALSE(SameFile(PathOf("s.csv"), PathOf("other.rep")));
}

}  // namespace kit::toolkit
