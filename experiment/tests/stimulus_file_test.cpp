/*
 * Tests ReadStimulusFile, which turns a stimulus file's text into a StimulusSet of labels with
 * optional pictures. It reads against a temporary folder of picture files and a picture check that
 * refuses names holding "bad". Accepted files are checked for their count, their Shift-JIS labels
 * and their resolved picture paths. Refused files must raise a KitError that names the line and
 * holds a given reason. Labels that are too wide are reported as warnings only when a vector is
 * passed to collect them.
 */
#include "experiment/stimulus_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/named_cases.h"
#include "testing/test_files.h"
#include "toolkit/errors.h"
#include "toolkit/shift_jis.h"

namespace kit::experiment {

namespace {

using namespace test_support;

// A picture check that accepts every picture but those whose name holds "bad".
std::string Check(const std::string& path) {
  // An empty string means the picture is readable; any other string is the reason, which the
  // reader quotes after "cannot be read:".
  return path.find("bad") == std::string::npos ? std::string() : std::string("unsupported image format");
}

class StimulusFileTest : public ::testing::Test {
 protected:
  // Each test gets a top-level picture, a refused picture, a picture in a subfolder and a name
  // with a space and an upper-case ending, so relative, nested, spaced and refused pictures can
  // all be tried.
  void SetUp() override {
    Write(dir_ / "apple.png", "png");
    Write(dir_ / "bad.png", "not a picture");
    std::filesystem::create_directory(dir_.path() / "pictures");
    Write(dir_ / "pictures/pear.svg", "svg");
    Write(dir_ / "tea cup.JPG", "jpeg");
  }
  StimulusSet ReadText(const std::string& text) { return ReadStimulusFile(text, dir_.path().string(), Check); }
  test_support::TempDir dir_;
};

TEST_F(StimulusFileTest, TakesLabelsAndPicturesAndSkipsBlankAndCommentLines) {
  // Seven lines give four stimuli: comment lines, the empty line and the line of spaces are
  // dropped whether they end in CRLF or LF, and the last line counts though it has no line ending.
  const StimulusSet set = ReadText(
      "\xEF\xBB\xBF# fruit study\r\n"
      "りんご\tapple.png\r\n"
      "\r\n"
      "   \n"
      "なし\tpictures/pear.svg\n"
      "#かき\n"
      "Kiwi fruit\n"
      "もも");
  ASSERT_EQ(set.Count, 4);
  EXPECT_EQ(set.Names(1), toolkit::ToShiftJis("りんご"));
  EXPECT_EQ(set.Names(2), toolkit::ToShiftJis("なし"));
  EXPECT_EQ(set.Names(3), "Kiwi fruit");
  EXPECT_EQ(set.Names(4), toolkit::ToShiftJis("もも"));
  EXPECT_EQ(set.Images(1), dir_ / "apple.png");
  EXPECT_EQ(set.Images(2), dir_ / "pictures/pear.svg");
  // A line without a tab has no picture, so its image path is empty.
  EXPECT_EQ(set.Images(3), "");
  EXPECT_EQ(set.Images(4), "");
}

TEST_F(StimulusFileTest, TakesTwentyStimuliAndAnAbsolutePicturePath) {
  // An absolute picture path is kept as given even though the base folder is elsewhere; the 19
  // bare-number lines bring the count to the upper limit of 20.
  std::string text = "1\t" + (dir_ / "apple.png") + "\n";
  for (int s = 2; s <= 20; ++s) text += std::to_string(s) + "\n";
  const StimulusSet set = ReadStimulusFile(text, "/elsewhere", Check);
  EXPECT_EQ(set.Count, 20);
  EXPECT_EQ(set.Images(1), dir_ / "apple.png");
}

// A label that only looks like a line with a picture is a label: the file is
// not there, the ending is not a picture's, or nothing stands before it.
TEST_F(StimulusFileTest, ALabelThatOnlyLooksLikeAPictureStaysALabel) {
  // Only pictures/pear.svg exists, not pear.png; "apple.pngs" has no picture ending; the bare
  // "apple.png" has nothing before it; "tea cup" lacks its .JPG; and pictures is a folder. Unlike
  // the cases refused below, no line ends in an existing picture file after a space.
  const StimulusSet set = ReadText("Photo pear.png\nりんご apple.pngs\napple.png\nCup tea cup\nSee pictures\n");
  ASSERT_EQ(set.Count, 5);
  EXPECT_EQ(set.Names(1), "Photo pear.png");
  EXPECT_EQ(set.Names(3), "apple.png");
  for (int s = 1; s <= 5; ++s) EXPECT_EQ(set.Images(s), "") << s;
}

// A label too wide for its side of a 1280 x 800 screen is warned of at its
// line: a name in the large type, or a label beneath a picture in the small.
TEST_F(StimulusFileTest, WarnsOfEachLabelThatA1280PixelScreenDrawsSmaller) {
  std::vector<toolkit::KitError> warnings;
  const StimulusSet set = ReadStimulusFile(
      "ほうじ茶\nほうじ茶ラテ（ホット）\n# a comment\n抹茶フラペチーノ（期間限定）\nKiwi\n"
      "抹茶フラペチーノ（限定）\tapple.png\n"
      "グレープフルーツジュース（期間限定）のもの\tapple.png\n",
      dir_.path().string(), Check, &warnings);
  ASSERT_EQ(set.Count, 6);
  std::vector<int> lines;
  for (const toolkit::KitError& w : warnings) lines.push_back(w.Where() ? w.Where()->line : 0);
  EXPECT_EQ(lines, (std::vector<int>{2, 4, 7}));
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings[0].Text(),
            "the label \"ほうじ茶ラテ（ホット）\" is too wide for its side of a 1280 x 800 screen; there it is drawn "
            "smaller, and the other label of its pair too.");
  // Without a place for them, nothing is said.
  EXPECT_EQ(ReadStimulusFile("ほうじ茶ラテ（ホット）\nなし\n", "", Check).Count, 2);
}

// One file that must be refused, with the line its error must name and a piece of text its message
// must hold.
struct Rejected {
  const char* name;
  std::string text;
  int line;
  const char* why;
};

class StimulusFileRejects : public StimulusFileTest,
                            public ::testing::WithParamInterface<test_support::NamedCase<Rejected>> {};

// The reason is matched as a substring, so a case quotes only the part of the message it is about.
TEST_P(StimulusFileRejects, NamingTheLineAndTheReason) {
  const Rejected& c = GetParam();
  try {
    ReadText(c.text);
    ADD_FAILURE() << "accepted";
  } catch (const toolkit::KitError& error) {
    ASSERT_TRUE(error.Where());
    EXPECT_EQ(error.Where()->line, c.line) << error.Text();
    EXPECT_NE(error.Text().find(c.why), std::string::npos) << "message: " << error.Text() << "\nexpected to hold: " << c.why;
  }
}

std::string Numbers(int count) {
  std::string text;
  for (int s = 1; s <= count; ++s) text += "s" + std::to_string(s) + "\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Files, StimulusFileRejects,
    test_support::NamedCases({
        Rejected{"Empty", "", 1, "only 0 stimuli; a study needs 2 to 20"},
        Rejected{"OneStimulusAndComments", "# one\nりんご\n\n", 3, "only 1 stimulus;"},
        Rejected{"TwentyOne", Numbers(21), 21, "more than 20 stimuli"},
        Rejected{"DuplicateLabel", "りんご\nなし\n# x\nりんご\n", 4, "\"りんご\" is already that of line 1"},
        Rejected{"LabelOutsideShiftJis", "りんご\nCafé 🍎\n", 2, "\"Café 🍎\" has characters that Shift-JIS cannot hold"},
        Rejected{"NotUtf8", "りんご\n\x82\xe8\x82\xf1\x82\xb2\n", 2, "not UTF-8 text; save the stimulus file as UTF-8"},
        Rejected{"EmptyLabelBeforeATab", "\tapple.png\nなし\n", 1, "the label is empty"},
        Rejected{"TabWithoutPicture", "りんご\t\nなし\n", 1, "no picture after the tab"},
        Rejected{"TwoTabs", "りんご\tapple.png\tx\nなし\n", 1, "more than one tab"},
        Rejected{"MissingPicture", "りんご\napple.png\nなし\tpear.png\n", 3, "\"pear.png\" does not exist"},
        Rejected{"PictureIsAFolder", "りんご\tpictures\nなし\n", 1, "\"pictures\" is not a file"},
        Rejected{"UnreadablePicture", "りんご\nなし\tbad.png\n", 2,
                 "\"bad.png\" cannot be read: unsupported image format"},
        // Control characters in a label: each would be copied into the
        // response file and the data file, where a CR or Ctrl-Z ends a line.
        Rejected{"CarriageReturnInsideALabel", "りんご\nAp\rple\n", 2,
                 "the label \"Ap\\x0Dple\" has a control character (\\x0D); a label is printable text"},
        Rejected{"TwoCarriageReturnsBeforeTheLineFeed", "りんご\r\r\nなし\r\n", 1,
                 "the label \"りんご\\x0D\" has a control character (\\x0D)"},
        Rejected{"CarriageReturnLineEndsAlone", "りんご\rなし\r", 1,
                 "the label \"りんご\\x0Dなし\" has a control character (\\x0D)"},
        Rejected{"CtrlZ", "りんご\nなし\x1A\n", 2, "has a control character (\\x1A)"},
        Rejected{"CtrlZAloneOnTheLastLine", "りんご\nなし\n\x1A", 3, "the label \"\\x1A\" has a control character"},
        Rejected{"Nul", std::string("りんご\nな\0し\n", 18), 2, "the label \"な\\x00し\" has a control character (\\x00)"},
        Rejected{"Escape", "\x1B[31mりんご\nなし\n", 1, "has a control character (\\x1B)"},
        Rejected{"UnitSeparator", "りんご\x1F\nなし\n", 1, "has a control character (\\x1F)"},
        Rejected{"Delete", "りんご\nなし\x7F\n", 2, "the label \"なし\\x7F\" has a control character (\\x7F)"},
        // A picture parted from its name by spaces instead of a tab would be
        // shown as the text "紅茶    apple.png".
        Rejected{"PictureAfterSpacesInsteadOfATab", "紅茶    apple.png\nなし\n", 1,
                 "the line ends in the picture \"apple.png\" without a tab; separate the picture from the name with "
                 "a TAB"},
        Rejected{"PictureWithASpaceInItsNameAndAnUpperCaseEnding", "りんご\n緑茶 tea cup.JPG\n", 2,
                 "the line ends in the picture \"tea cup.JPG\" without a tab"},
        Rejected{"PictureInASubfolderAfterAnIdeographicSpace", "りんご\nなし\u3000pictures/pear.svg\n", 2,
                 "the picture \"pictures/pear.svg\" without a tab"},
        Rejected{"ControlInALabelWithAPicture", "りんご\x01\tapple.png\nなし\n", 1,
                 "has a control character (\\x01)"}}),
    test_support::CaseName);

}  // namespace

}  // namespace kit::experiment
