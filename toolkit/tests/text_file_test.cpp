#include "text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "errors.h"

namespace fs = std::filesystem;

namespace {

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("text_file_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const std::string& content) const {
    std::ofstream(PathOf(name), std::ios::binary) << content;
    return PathOf(name);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

int CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const InOutError& error) {
    return error.Code();
  }
  return 0;
}

}  // namespace

TEST_F(TextFileTest, ReadsBytesUnchanged) {
  std::string content("a\r\nb\x1a\x82\xa0\0z", 9);
  TextInput input(FileSpec::Named(Write("in.txt", content)));
  EXPECT_EQ(input.ReadAll(), content);
  input.Close();
}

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
         in.ReadAll();
       },
       6},
      {"disk full", [&] {
         TextOutput out(FileSpec::Named("/dev/full"), nullptr);
         out.Write("report");
         out.Close();
       },
       101},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.action), c.code) << c.name;
}

TEST_F(TextFileTest, AccessDeniedForAnUnreadableFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  std::string path = Write("secret.txt", "x");
  fs::permissions(path, fs::perms::none);
  EXPECT_EQ(CodeOf([&] { TextInput in(FileSpec::Named(path)); }), 5);
}

TEST_F(TextFileTest, TheFileHeldOpenCannotBeReplacedByAnySpelling) {
  const std::string content = "keep me\r\n";
  std::string path = Write("data.txt", content);
  fs::create_symlink(path, PathOf("link.txt"));
  fs::create_hard_link(path, PathOf("hard.txt"));
  fs::create_directories(PathOf("sub"));
  TextInput input(FileSpec::Named(path));
  for (std::string other : {path, PathOf("link.txt"), PathOf("hard.txt"), PathOf("sub/../data.txt"),
                            PathOf(".//data.txt")}) {
    EXPECT_EQ(CodeOf([&] { TextOutput out(FileSpec::Named(other), &input); }), 32) << other;
  }
  EXPECT_EQ(Read(path), content);
  EXPECT_EQ(input.ReadAll(), content);
}

TEST_F(TextFileTest, OutputReplacesAFileAndKeepsWhatWasWrittenWhenAbandoned) {
  std::string path = Write("out.txt", "old content that is longer");
  {
    TextOutput out(FileSpec::Named(path), nullptr);
    out.Write("first line");
    out.EndLine();
    out.Write("second");
    // Leaving without Close(), as a failed run does.
  }
  EXPECT_EQ(Read(path), "first line\r\nsecond");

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
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(CodeOf([&] { TextOutput out(FileSpec::Named(path), nullptr, {.exclusive = true}); }), 32);
  EXPECT_EQ(Read(path), theirs);
  close(fd);
}

TEST_F(TextFileTest, AnExclusiveOutputKeepsWritersOutAndLetsReadersInUntilClosed) {
  std::string path = PathOf("out.txt");
  OutputOptions exclusive{.exclusive = true};
  TextOutput first(FileSpec::Named(path), nullptr, exclusive);
  first.Write("head");
  first.Flush();
  EXPECT_EQ(CodeOf([&] { TextOutput second(FileSpec::Named(path), nullptr, exclusive); }), 32);
  TextInput reader(FileSpec::Named(path));
  EXPECT_EQ(reader.ReadAll(), "head");
  first.Close();
  TextOutput third(FileSpec::Named(path), nullptr, exclusive);
  EXPECT_EQ(Read(path), "");
}

TEST_F(TextFileTest, FlushHandsTheBufferedTextToTheFileAtOnce) {
  std::string path = PathOf("out.txt");
  TextOutput out(FileSpec::Named(path), nullptr, {.exclusive = true, .durable = true});
  out.Write("block one");
  EXPECT_EQ(Read(path), "");
  out.Flush();
  EXPECT_EQ(Read(path), "block one");
  out.Close();
  EXPECT_FALSE(out.IsOpen());
}

// Devices are neither locked nor synced, so two writers may hold one at a time.
TEST_F(TextFileTest, AFailedCloseDropsTheUnwrittenRestAndTheNextCloseCloses) {
  OutputOptions options{.exclusive = true, .durable = true};
  TextOutput out(FileSpec::Named("/dev/full"), nullptr, options);
  TextOutput other(FileSpec::Named("/dev/full"), nullptr, options);
  out.Write("rest");
  EXPECT_EQ(CodeOf([&] { out.Close(); }), 101);
  EXPECT_TRUE(out.IsOpen());
  EXPECT_EQ(CodeOf([&] { out.Close(); }), 0);
  EXPECT_FALSE(out.IsOpen());
}
