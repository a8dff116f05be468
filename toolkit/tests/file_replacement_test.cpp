/*
 * Tests a writer that builds a file's new content under a separate working name and puts it in
 * place only on Commit. Each test works in a folder named by process id under the system temporary
 * directory, writes through a FileReplacement, then checks the content, the mode and a listing of
 * the folder, which shows that no working file is left behind. Devices are written in place, and a
 * symbolic link keeps pointing at the file it names. A failed open raises InOutError with a code
 * and leaves the folder as it was. A parameterized suite builds each failing name through a
 * callback that may first change the folder.
 */
#include "file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "errors.h"

namespace fs = std::filesystem;

namespace {

class FileReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test binaries that run at the same time apart. Tests within one run
    // reuse the same name, which is why TearDown removes the whole folder each time.
    dir_ = fs::temp_directory_path() / ("file_replacement_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The ReadOnlyFolder case strips write permission from the folder, so owner rights are added
    // back first to let remove_all delete the entries.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const std::string& content) const {
    // The temporary stream is flushed and closed at the end of the full expression, so the file is
    // complete before its path is returned.
    std::ofstream(PathOf(name), std::ios::binary) << content;
    return PathOf(name);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The names in the folder, to show that no fresh file was left behind.
  std::string Listing() const {
    std::string names;
    // Each name is followed by one space, so a folder holding only plot.png lists as "plot.png ".
    // The order is whatever the directory iterator gives. Every comparison either expects a single
    // name or compares two listings of the same folder.
    for (const auto& entry : fs::directory_iterator(dir_)) names += entry.path().filename().string() + " ";
    return names;
  }
  static mode_t ModeOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    // The mask 07777 keeps the permission bits plus the setuid, setgid and sticky bits and drops
    // the file type, so the result compares directly with octal modes such as 0640. A failed stat
    // leaves info zeroed and gives 0.
    return info.st_mode & 07777;
  }

  fs::path dir_;
};

TEST_F(FileReplacementTest, ANewFileAppearsOnlyOnCommitWithTheModeOfANewFile) {
  const std::string name = PathOf("plot.png");
  FileReplacement file(name);
  file.Write("first ");
  file.Write("second");
  // Before Commit the bytes exist only under the working name, so the target name does not exist
  // yet.
  EXPECT_FALSE(fs::exists(name));
  file.Commit();
  EXPECT_EQ(Read(name), "first second");
  EXPECT_EQ(Listing(), "plot.png ");
  // umask can only be read by setting it, so it is set to 0 and restored at once. The new file
  // must then have 0666 with the umask bits cleared, as a plain create gives; for example, 0644
  // under umask 022.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(ModeOf(name), 0666 & ~mask);
}

TEST_F(FileReplacementTest, AnExistingFileIsReplacedWholeAndKeepsItsMode) {
  const std::string name = Write("plot.svg", "an older and longer content");
  // A mode unlike the default lets the test tell a kept mode from a freshly created one.
  fs::permissions(name, fs::perms(0640));
  {
    FileReplacement file(name);
    file.Write("new");
    // Until Commit, readers still see the old, longer content. Afterwards the file holds only
    // "new", so no part of the old tail survives.
    EXPECT_EQ(Read(name), "an older and longer content");
    file.Commit();
  }
  EXPECT_EQ(Read(name), "new");
  EXPECT_EQ(ModeOf(name), 0640u);
  EXPECT_EQ(Listing(), "plot.svg ");
}

TEST_F(FileReplacementTest, WithoutCommitTheOldFileStaysAndNothingIsLeftBeside) {
  const std::string name = Write("plot.pdf", "old");
  {
    FileReplacement file(name);
    // The writer is destroyed without Commit, which discards the working file: the old content
    // stays and only the original name is listed.
    file.Write("half a docu");
  }
  EXPECT_EQ(Read(name), "old");
  EXPECT_EQ(Listing(), "plot.pdf ");
  {
    // The same holds when the target did not exist before: nothing at all is created.
    FileReplacement file(PathOf("new.pdf"));
    file.Write("half");
  }
  EXPECT_EQ(Listing(), "plot.pdf ");
}

TEST_F(FileReplacementTest, AWriterByNameWritesTheWorkingFile) {
  const std::string name = Write("page.pdf", "old");
  FileReplacement file(name);
  // The working name differs from the target but lies in the target's folder. A caller may fill it
  // with a writer of its own, and Commit then puts that content in place.
  EXPECT_NE(file.WorkingName(), name);
  EXPECT_EQ(fs::path(file.WorkingName()).parent_path(), dir_);
  std::ofstream(file.WorkingName(), std::ios::binary) << "%PDF";
  EXPECT_EQ(Read(name), "old");
  file.Commit();
  EXPECT_EQ(Read(name), "%PDF");
  EXPECT_EQ(Listing(), "page.pdf ");
}

TEST_F(FileReplacementTest, ALinkKeepsPointingAtItsReplacedTarget) {
  const std::string target = Write("target.png", "old");
  const std::string link = PathOf("link.png");
  // Replacing through a symbolic link must write the file it points at and leave the link a link,
  // rather than put a regular file in the link's place.
  fs::create_symlink(target, link);
  FileReplacement file(link);
  file.Write("new");
  file.Commit();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Read(target), "new");
}

TEST_F(FileReplacementTest, ADeviceIsWrittenInPlace) {
  FileReplacement file("/dev/null");
  // A device gets no working file: its working name is the device's own name, and afterwards
  // /dev/null must still be a character device.
  EXPECT_EQ(file.WorkingName(), "/dev/null");
  file.Write("bytes");
  file.Commit();
  struct stat info {};
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST_F(FileReplacementTest, AFullDeviceFailsWithCode101) {
  FileReplacement file("/dev/full");
  // /dev/full refuses every write for lack of space. The error must surface on Write itself,
  // carrying io_code::DiskFull.
  try {
    file.Write("bytes");
    ADD_FAILURE() << "no error";
  } catch (const InOutError& error) {
    EXPECT_EQ(error.Code(), io_code::DiskFull);
  }
}

// One opening failure: a case name, a callback that prepares the folder and returns the name to
// open, the io_code expected, and whether the failure depends on permission checks.
struct OpenFailure {
  const char* name;
  std::function<std::string(FileReplacementTest&, const fs::path&)> prepare;  // gives the name to open
  int code;
  bool needsPermissions;  // fails only where permissions are enforced (not as root)
};

// Lets gtest print a case by its name when it reports a failing parameter.
std::ostream& operator<<(std::ostream& out, const OpenFailure& c) { return out << c.name; }

class FileReplacementFailureTest : public FileReplacementTest,
                                   public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(FileReplacementFailureTest, CarriesItsCodeAndLeavesTheFolderAsItWas) {
  // Root bypasses permission bits, so the two read-only cases would open without error and are
  // skipped there.
  if (GetParam().needsPermissions && geteuid() == 0) GTEST_SKIP() << "permissions are not enforced for root";
  const std::string name = GetParam().prepare(*this, dir_);
  // The listing is taken after prepare, so files the case itself made count as the starting state.
  // The failed open must add nothing to it.
  const std::string before = Listing();
  try {
    FileReplacement file(name);
    ADD_FAILURE() << "no error for " << name;
  } catch (const InOutError& error) {
    EXPECT_EQ(error.Code(), GetParam().code) << error.Text();
  }
  EXPECT_EQ(Listing(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileReplacementFailureTest,
    ::testing::Values(
        OpenFailure{"MissingFolder", [](FileReplacementTest&, const fs::path& dir) { return (dir / "no/p.png").string(); },
                    io_code::PathNotFound, false},
        OpenFailure{"FileAsFolder",
                    [](FileReplacementTest&, const fs::path& dir) {
                      // A regular file named "file" is used as a folder in the path, which must
                      // report PathNotFound, the same code as a missing folder.
                      std::ofstream(dir / "file") << "x";
                      return (dir / "file/p.png").string();
                    },
                    io_code::PathNotFound, false},
        OpenFailure{"FolderAsName",
                    [](FileReplacementTest&, const fs::path& dir) {
                      // A folder standing at the target name gives AccessDenied, not PathNotFound.
                      fs::create_directory(dir / "p.png");
                      return (dir / "p.png").string();
                    },
                    io_code::AccessDenied, false},
        OpenFailure{"EmptyName", [](FileReplacementTest&, const fs::path&) { return std::string(); },
                    io_code::NotOpenForOutput, false},
        OpenFailure{"ReadOnlyFile",
                    [](FileReplacementTest&, const fs::path& dir) {
                      std::ofstream(dir / "p.png") << "x";
                      // Owner read only: an ordinary user cannot open this file for writing.
                      fs::permissions(dir / "p.png", fs::perms::owner_read);
                      return (dir / "p.png").string();
                    },
                    io_code::AccessDenied, true},
        OpenFailure{"ReadOnlyFolder",
                    [](FileReplacementTest&, const fs::path& dir) {
                      // Without write permission on the folder, no working file can be made beside
                      // the target, even though the target itself does not exist.
                      fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
                      return (dir / "p.png").string();
                    },
                    io_code::AccessDenied, true}),
    [](const ::testing::TestParamInfo<OpenFailure>& info) { return std::string(info.param.name); });

}  // namespace
