/*
 * Tests how a study is set up before a run. ReadStudyFile turns KEY = VALUE text into SessionKeys
 * whose unset keys stay empty and whose relative file names are resolved against a given folder;
 * Overlay lays command-line keys over it, and SessionFrom fills defaults. InstructionsText,
 * PracticePairs and ProgressText are checked on their own. PrepareStudy is then run on real files
 * in a scratch folder: it loads stimuli and an order into an ExperimentRun, protects the study's
 * files from becoming the response file, and on a refusal names the file by its role and creates
 * nothing.
 */
#include "experiment/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "experiment/balanced_schedule.h"
#include "experiment/experiment_run.h"
#include "testing/named_cases.h"
#include "testing/test_files.h"
#include "toolkit/errors.h"
#include "toolkit/shift_jis.h"

namespace kit::experiment {

namespace {

// The settings as one line, for comparing and for a readable failure.
std::string Shown(const SessionKeys& k) {
  // An unset key prints "-", text is quoted, numbers print as digits and flags as yes or no, so
  // "practice = 2" alone shows practice 2 and "-" for the other seven keys.
  auto text = [](const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : std::string("-"); };
  auto number = [](const std::optional<int>& v) { return v ? std::to_string(*v) : std::string("-"); };
  auto flag = [](const std::optional<bool>& v) { return v ? std::string(*v ? "yes" : "no") : std::string("-"); };
  return "stimuli " + text(k.stimuli) + ", instructions " + text(k.instructions) + ", practice " +
         number(k.practice) + ", progress " + flag(k.progress) + ", interval_ms " + number(k.intervalMs) +
         ", fixation " + flag(k.fixation) + ", thanks " + text(k.thanks) + ", fullscreen " + flag(k.fullscreen);
}

// A study file that is taken, with the one-line settings it must give.
struct GoodStudy {
  const char* name;
  std::string text;
  std::string expected;  // Shown() of the settings
};

class StudyFileReads : public test_support::NamedCaseTest<GoodStudy> {};

TEST_P(StudyFileReads, EveryKeyItsValue) {
  // "/studies/fruit" is the folder relative names are resolved against, so fruits.txt becomes
  // "/studies/fruit/fruits.txt"; no file is read.
  EXPECT_EQ(Shown(ReadStudyFile(GetParam().text, "/studies/fruit")), GetParam().expected);
}

// The cases show that a byte order mark, CR LF, tabs around "=", and a missing last line end are
// accepted; only the first "=" splits a line; a "#" starts a comment only at the start of a line;
// and an absolute name is kept.
INSTANTIATE_TEST_SUITE_P(
    Files, StudyFileReads,
    test_support::NamedCases<GoodStudy>({
        {"EveryKey",
         "stimuli = fruits.txt\ninstructions = intro.txt\npractice = 2\nprogress = yes\ninterval_ms = 300\n"
         "fixation = yes\nthanks = ありがとうございました\nfullscreen = no\n",
         "stimuli \"/studies/fruit/fruits.txt\", instructions \"/studies/fruit/intro.txt\", practice 2, progress "
         "yes, interval_ms 300, fixation yes, thanks \"ありがとうございました\", fullscreen no"},
        {"NothingButCommentsAndBlankLines", "# a study\n\n   # indented comment\n\t\n",
         "stimuli -, instructions -, practice -, progress -, interval_ms -, fixation -, thanks -, fullscreen -"},
        {"EmptyFile", "",
         "stimuli -, instructions -, practice -, progress -, interval_ms -, fixation -, thanks -, fullscreen -"},
        {"SpacesTabsCrLfAndAByteOrderMark", "\xEF\xBB\xBF  practice\t=\t10  \r\n\tinterval_ms=0\r\n",
         "stimuli -, instructions -, practice 10, progress -, interval_ms 0, fixation -, thanks -, fullscreen -"},
        {"NoLineEndAtTheEnd", "interval_ms = 10000",
         "stimuli -, instructions -, practice -, progress -, interval_ms 10000, fixation -, thanks -, fullscreen -"},
        {"AnAbsoluteNameStaysAsItIs", "stimuli = /data/s.txt\ninstructions = sub/i.txt\n",
         "stimuli \"/data/s.txt\", instructions \"/studies/fruit/sub/i.txt\", practice -, progress -, interval_ms -, "
         "fixation -, thanks -, fullscreen -"},
        {"AnEqualsSignOrAHashInTheValueIsPartOfIt", "thanks = 1 + 1 = 2 # 終\n",
         "stimuli -, instructions -, practice -, progress -, interval_ms -, fixation -, thanks \"1 + 1 = 2 # 終\", "
         "fullscreen -"},
        {"ZeroPractice", "practice = 0\nprogress = no\n",
         "stimuli -, instructions -, practice 0, progress no, interval_ms -, fixation -, thanks -, fullscreen -"},
    }),
    test_support::CaseName);

// A refused study file, the line the error must point at, and the error's text.
struct BadStudy {
  const char* name;
  std::string text;
  int line;
  std::string reason;  // the error's text, as the user reads it
};

class StudyFileRefuses : public test_support::NamedCaseTest<BadStudy> {};

TEST_P(StudyFileRefuses, WithTheLineAndTheReason) {
  const BadStudy& c = GetParam();
  try {
    // Refusals come from the text alone, so no folder is given.
    const SessionKeys keys = ReadStudyFile(c.text, "");
    ADD_FAILURE() << "taken: " << Shown(keys);
  } catch (const toolkit::KitError& error) {
    ASSERT_TRUE(error.Where().has_value()) << error.Text();
    EXPECT_EQ(error.Where()->line, c.line) << error.Text();
    EXPECT_EQ(error.Text(), c.reason);
  }
}

// Keys are matched exactly, case and spelling; a repeated key is refused on its second line and
// names the first; numbers take plain digits in range, so signs, units, decimals and a number too
// large to fit are all refused; yes and no are lower case only.
INSTANTIATE_TEST_SUITE_P(
    Lines, StudyFileRefuses,
    test_support::NamedCases<BadStudy>({
        {"UnknownKey", "# misspelt\npractise = 2\n", 2,
         "unknown key \"practise\"; the keys are stimuli, instructions, practice, progress, interval_ms, fixation, "
         "thanks, fullscreen."},
        {"KeyInAnotherCase", "Practice = 2\n", 1,
         "unknown key \"Practice\"; the keys are stimuli, instructions, practice, progress, interval_ms, fixation, "
         "thanks, fullscreen."},
        {"OptionSpellingOfAKey", "interval-ms = 2\n", 1,
         "unknown key \"interval-ms\"; the keys are stimuli, instructions, practice, progress, interval_ms, "
         "fixation, thanks, fullscreen."},
        {"NoEqualsSign", "practice 2\n", 1, "no \"=\" in \"practice 2\"; a line is KEY = VALUE, or a # comment."},
        {"NoKey", "\n = 2\n", 2, "no key before \"=\"; a line is KEY = VALUE."},
        {"NoValue", "thanks =   \n", 1, "thanks has no value."},
        {"KeyTwice", "practice = 1\nprogress = yes\npractice = 2\n", 3, "practice is given twice; it was set on line 1."},
        {"PracticeAboveTen", "practice = 11\n", 1, "practice takes a whole number from 0 to 10: \"11\""},
        {"PracticeNegative", "practice = -1\n", 1, "practice takes a whole number from 0 to 10: \"-1\""},
        {"PracticeWithASign", "practice = +1\n", 1, "practice takes a whole number from 0 to 10: \"+1\""},
        {"PracticeNotANumber", "practice = two\n", 1, "practice takes a whole number from 0 to 10: \"two\""},
        {"PracticeWithAUnit", "practice = 2 trials\n", 1, "practice takes a whole number from 0 to 10: \"2 trials\""},
        {"IntervalAboveTenSeconds", "interval_ms = 10001\n", 1,
         "interval_ms takes a whole number from 0 to 10000: \"10001\""},
        {"IntervalWithADecimal", "interval_ms = 2.5\n", 1, "interval_ms takes a whole number from 0 to 10000: \"2.5\""},
        {"IntervalHuge", "interval_ms = 99999999999999999999\n", 1,
         "interval_ms takes a whole number from 0 to 10000: \"99999999999999999999\""},
        {"ProgressTrue", "progress = true\n", 1, "progress takes yes or no: \"true\""},
        {"FixationInCapitals", "fixation = YES\n", 1, "fixation takes yes or no: \"YES\""},
        {"FullscreenNumber", "fullscreen = 1\n", 1, "fullscreen takes yes or no: \"1\""},
        {"NotUtf8", "thanks = \x82\xA0\x82\xE8\n", 1, "the line is not UTF-8 text; save the study file as UTF-8."},
        {"ControlCharacterInAValue", "thanks = a\x01z\n", 1,
         "the value of thanks has a control character; a value is one line of printable text."},
    }),
    test_support::CaseName);

// SetSessionKey gives "" when it takes a key; in Overlay a set option wins (practice 2 becomes 0),
// the file keeps the keys the options leave unset, and an option can add a key the file lacks.
TEST(SessionSettings, AnOptionOverridesTheStudyFileAndTheRestStays) {
  const SessionKeys file = ReadStudyFile("practice = 2\nprogress = yes\nthanks = 終わり\n", "s");
  SessionKeys options;
  ASSERT_EQ(SetSessionKey(options, "practice", "0"), "");
  ASSERT_EQ(SetSessionKey(options, "fullscreen", "no"), "");
  EXPECT_EQ(Shown(Overlay(file, options)),
            "stimuli -, instructions -, practice 0, progress yes, interval_ms -, fixation -, thanks \"終わり\", "
            "fullscreen no");
}

// The third argument says whether a study file was given: only then does fullscreen default to on,
// and an explicit "no" still turns it off.
TEST(SessionSettings, TheDefaultsAndFullscreenOnlyWithAStudyFile) {
  const Session fromAStudy = SessionFrom({}, "", true);
  EXPECT_EQ(fromAStudy.practice, 0);
  EXPECT_FALSE(fromAStudy.progress);
  EXPECT_EQ(fromAStudy.intervalMs, 0);
  EXPECT_FALSE(fromAStudy.fixation);
  EXPECT_EQ(fromAStudy.thanks, "ありがとうございました");
  EXPECT_TRUE(fromAStudy.fullscreen);
  EXPECT_FALSE(SessionFrom({}, "", false).fullscreen);
  SessionKeys no;
  no.fullscreen = false;
  EXPECT_FALSE(SessionFrom(no, "", true).fullscreen);
}

// The bytes of an instructions file and the text they must show.
struct Instructions {
  const char* name;
  std::string bytes;
  std::string text;
};

class InstructionsTextOf : public test_support::NamedCaseTest<Instructions> {};

TEST_P(InstructionsTextOf, IsTheTextToShow) { EXPECT_EQ(InstructionsText(GetParam().bytes), GetParam().text); }

// CR LF becomes LF and a byte order mark goes; blank lines and spaces or tabs around the whole
// text are dropped ("  本文\t" becomes "本文"), while tabs and blank lines inside it stay.
INSTANTIATE_TEST_SUITE_P(Files, InstructionsTextOf,
                         test_support::NamedCases<Instructions>({
                             {"LinesAsTheyAre", "好きな方を\n選んでください。\n", "好きな方を\n選んでください。"},
                             {"CrLfAndAMark", "\xEF\xBB\xBF一\r\n\r\n二\r\n", "一\n\n二"},
                             {"BlankLinesAroundTheTextDropped", "\n\n  本文\t\n\n\n", "本文"},
                             {"TabsInside", "a\tb", "a\tb"},
                             {"Empty", "", ""},
                         }),
                         test_support::CaseName);

// An instructions file that is refused, and the 1-based line of the refusal.
struct RefusedInstructions {
  const char* name;
  std::string bytes;
  int line;
};

class InstructionsTextRefuses : public test_support::NamedCaseTest<RefusedInstructions> {};

TEST_P(InstructionsTextRefuses, TextThatIsNotUtf8OrHoldsAControlCharacterWithItsLine) {
  try {
    InstructionsText(GetParam().bytes);
    ADD_FAILURE() << "taken";
  } catch (const toolkit::KitError& error) {
    ASSERT_TRUE(error.Where().has_value());
    EXPECT_EQ(error.Where()->line, GetParam().line) << error.Text();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, InstructionsTextRefuses,
                         test_support::NamedCases<RefusedInstructions>({
                             {"ShiftJisOnTheSecondLine", "ok\n\x82\xA0\n", 2},
                             {"ABellOnTheThirdLine", "ok\nok\nbell\x07\n", 3},
                             {"AnEndOfFileCharacterAlone", "\x1A", 1},
                         }),
                         test_support::CaseName);

TEST(PracticePairs, DifferentPairsOfTheStudyDrawnFromTheSeedTheSameEachTime) {
  for (const int stimuli : {2, 3, 8, 20}) {
    for (const std::optional<std::uint64_t> seed : {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(17)}) {
      SCOPED_TRACE("stimuli " + std::to_string(stimuli) + ", seed " + (seed ? std::to_string(*seed) : "none"));
      // Every draw is asserted to hold ten pairs, with two values between 1 and the stimulus count
      // that differ.
      const std::vector<TTrial> pairs = PracticePairs(stimuli, MaxPracticeTrials, seed);
      ASSERT_EQ(pairs.size(), 10u);
      // With n stimuli there are n(n-1)/2 pairs, so 2 stimuli allow 1 distinct pair and 3 allow 3;
      // only the first that many draws must be distinct, and 8 or 20 stimuli keep all ten
      // distinct.
      const std::size_t distinct = std::min<std::size_t>(10, static_cast<std::size_t>(stimuli * (stimuli - 1) / 2));
      std::set<std::pair<int, int>> seen;
      for (std::size_t k = 0; k < pairs.size(); ++k) {
        const TTrial& t = pairs[k];
        EXPECT_TRUE(t.First >= 1 && t.First <= stimuli && t.Second >= 1 && t.Second <= stimuli && t.First != t.Second)
            << "pair " << k << ": " << t.First << ", " << t.Second;
        // Each pair once, as long as there are pairs left.
        if (k < distinct) {
          // minmax makes a pair the same whichever side each stimulus is on.
          EXPECT_TRUE(seen.insert(std::minmax(t.First, t.Second)).second) << "pair " << k << " again";
        }
      }
      // A second draw with the same count and seed, including no seed, must repeat the first pair
      // for pair.
      const std::vector<TTrial> again = PracticePairs(stimuli, MaxPracticeTrials, seed);
      for (std::size_t k = 0; k < pairs.size(); ++k)
        EXPECT_TRUE(again[k].First == pairs[k].First && again[k].Second == pairs[k].Second) << "pair " << k;
    }
  }
  // Another seed, another draw; both sides occur.
  const std::vector<TTrial> a = PracticePairs(8, 10, 1), b = PracticePairs(8, 10, 2);
  // Seeds 1 and 2 must give different draws, and seed 1 must put the lower stimulus on the left at
  // least once and on the right at least once.
  bool differ = false, leftLower = false, rightLower = false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    differ = differ || a[k].First != b[k].First || a[k].Second != b[k].Second;
    (a[k].First < a[k].Second ? leftLower : rightLower) = true;
  }
  EXPECT_TRUE(differ);
  EXPECT_TRUE(leftLower && rightLower);
  // A count of zero gives no pairs.
  EXPECT_TRUE(PracticePairs(8, 0, 1).empty());
}

TEST(ProgressText, TheTrialOfTheTrials) {
  // The trial number and the total, with " / " between.
  EXPECT_EQ(ProgressText(3, 28), "3 / 28");
  EXPECT_EQ(ProgressText(190, 190), "190 / 190");
}


// PrepareStudy on real files in a scratch folder. Messages are compared with
// the folder's path written as "{dir}".
class PrepareStudyTest : public ::testing::Test {
 protected:
  // Writes the content under the scratch folder and returns its full path.
  std::string File(const std::string& name, const std::string& content) {
    test_support::Write(dir_.path() / name, content);
    return dir_ / name;
  }
  // The names in the folder, sorted.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      names.insert(entry.path().filename().string());
    return names;
  }
  // Replaces every copy of the folder's path, so messages compare the same whatever scratch folder
  // the test gets.
  std::string Shown(std::string text) const {
    for (std::size_t at; (at = text.find(dir_.path().string())) != std::string::npos;)
      text.replace(at, dir_.path().string().size(), "{dir}");
    return text;
  }
  // The refusal as the command line prints it, or "taken".
  std::string Refusal(const StudyOptions& options) {
    // PrepareStudy either returns or throws KitError; the one-line text is what the command line
    // prints.
    try {
      PrepareStudy(options, run_, PictureCheck);
      return "taken";
    } catch (const toolkit::KitError& error) {
      return Shown(error.OneLine());
    }
  }
  // Every picture is taken but one named "broken.png".
  static std::string PictureCheck(const std::string& path) {
    // An empty string accepts the picture; any other string is the reason, which the refusal
    // quotes.
    return path.ends_with("broken.png") ? "unsupported image format" : "";
  }

  test_support::TempDir dir_;
  ExperimentRun run_;
};

TEST_F(PrepareStudyTest, NoOptionsLeaveTheEightFruitsInTheirOrder) {
  // Without options the designed stimuli and schedule are used, without instructions or practice
  // and not full screen.
  const Session session = PrepareStudy({}, run_, PictureCheck);
  EXPECT_TRUE(SameStimuli(run_.Stimuli(), DesignedStimuli()));
  EXPECT_TRUE(SameOrder(run_.Order(), DesignedSchedule()));
  EXPECT_EQ(session.instructions, "");
  EXPECT_EQ(session.practice, 0);
  EXPECT_FALSE(session.fullscreen);
  EXPECT_EQ(session.thanks, DefaultThanks);
}

TEST_F(PrepareStudyTest, ASeedAloneShufflesTheEightFruits) {
  StudyOptions options;
  options.seed = 17;
  // The seed changes only the order, to the balanced schedule for the designed stimulus count and
  // that seed.
  PrepareStudy(options, run_, PictureCheck);
  EXPECT_TRUE(SameStimuli(run_.Stimuli(), DesignedStimuli()));
  EXPECT_TRUE(SameOrder(run_.Order(), BalancedSchedule(StimulusCount, 17)));
}

TEST_F(PrepareStudyTest, AStudyFileGivesItsFilesBesideItAndTheOptionsOverrideIt) {
  std::filesystem::create_directory(dir_.path() / "study");
  // The stimulus and instructions files sit beside the study file, so the study's relative names
  // must resolve against its folder, not the working folder.
  File("study/fruits.txt", "りんご\nなし\nかき\n");
  File("study/intro.txt", "\n  好きな方を選んでください。\n");
  StudyOptions options;
  options.studyFile = File("study/study.txt", "stimuli = fruits.txt\ninstructions = intro.txt\npractice = 2\n"
                                              "interval_ms = 300\n");
  options.seed = 5;
  // The option's practice count has to win over the study file's 2.
  options.session.practice = 4;
  const Session session = PrepareStudy(options, run_, PictureCheck);

  ASSERT_EQ(run_.Stimuli().Count, 3);
  EXPECT_EQ(run_.Stimuli().Names(3), toolkit::ToShiftJis("かき"));
  EXPECT_TRUE(SameOrder(run_.Order(), BalancedSchedule(3, 5)));
  EXPECT_EQ(session.instructions, "好きな方を選んでください。");
  EXPECT_EQ(session.practice, 4) << "the option over the file";
  EXPECT_EQ(session.intervalMs, 300);
  EXPECT_TRUE(session.fullscreen) << "a study file covers the screen unless it says no";
}

// The files of the study may not become the response file.
TEST_F(PrepareStudyTest, TheFilesOfTheStudyAreKeptIntact) {
  StudyOptions options;
  options.studyFile = File("study.txt", "stimuli = fruits.txt\ninstructions = intro.txt\n");
  File("fruits.txt", "りんご\nなし\n");
  File("intro.txt", "はじめに\n");
  PrepareStudy(options, run_, PictureCheck);
  for (const char* kept : {"study.txt", "fruits.txt", "intro.txt"}) {
    try {
      run_.RefuseKeptFile(dir_ / kept);
      ADD_FAILURE() << kept << " is not kept intact";
    } catch (const toolkit::InOutError& error) {
      EXPECT_EQ(error.Code(), toolkit::io_code::SharingViolation) << kept;
    }
  }
  EXPECT_NO_THROW(run_.RefuseKeptFile(dir_ / "s01.txt"));
}

// A refused setup: the files to write first, the options with names relative to the scratch
// folder, and the expected one-line refusal.
struct Refused {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // name, content
  StudyOptions options;  // file names relative to the scratch folder
  std::string refusal;   // OneLine() of the error, the folder as {dir}
};

class PrepareStudyRefuses : public PrepareStudyTest,
                            public ::testing::WithParamInterface<test_support::NamedCase<Refused>> {};

// A refusal names the file by its role and creates no file.
TEST_P(PrepareStudyRefuses, NamingTheFileAndMakingNone) {
  const Refused& c = GetParam();
  for (const auto& [name, content] : c.files) File(name, content);
  StudyOptions options = c.options;
  // Relative names are joined to the scratch folder; empty names stay empty so an option that was
  // not given stays unset.
  for (std::string* name : {&options.studyFile, &options.stimuliFile, &options.logFile})
    if (!name->empty()) *name = dir_ / *name;
  // The folder's names before and after must match, so a refusal that created a file such as the
  // log would fail here.
  const std::set<std::string> before = Files();
  EXPECT_EQ(Refusal(options), c.refusal);
  EXPECT_EQ(Files(), before);
}

// Options that give only a study file.
StudyOptions Study(const char* file) {
  StudyOptions options;
  options.studyFile = file;
  return options;
}

// Options that give a stimulus file and, when named, a response-time log.
StudyOptions Stimuli(const char* file, const char* log = "") {
  StudyOptions options;
  options.stimuliFile = file;
  options.logFile = log;
  return options;
}

// Each refusal reads "text (role "path", line N)" or "text (role "path": reason)"; a log holding
// only "trial" is refused although it holds no data rows.
INSTANTIATE_TEST_SUITE_P(
    Files, PrepareStudyRefuses,
    test_support::NamedCases<Refused>({
        {"AMissingStudyFile", {}, Study("none.txt"),
         "ファイルが見つかりません. (study file \"{dir}/none.txt\": it does not exist)"},
        {"AStudyFileWithABadValue", {{"study.txt", "\ninterval_ms = fast\n"}}, Study("study.txt"),
         "interval_ms takes a whole number from 0 to 10000: \"fast\" (study file \"{dir}/study.txt\", line 2)"},
        {"AStimulusFileMissingBesideTheStudy", {{"study.txt", "stimuli = fruits.txt\n"}}, Study("study.txt"),
         "ファイルが見つかりません. (stimulus file \"{dir}/fruits.txt\": it does not exist)"},
        {"AStimulusFileOfOneStimulus", {{"s.txt", "りんご\n"}}, Stimuli("s.txt"),
         "only 1 stimulus; a study needs 2 to 20. (stimulus file \"{dir}/s.txt\", line 1)"},
        {"APictureTheCheckRefuses", {{"s.txt", "りんご\nなし\tbroken.png\n"}, {"broken.png", "x"}}, Stimuli("s.txt"),
         "the picture \"broken.png\" cannot be read: unsupported image format. (stimulus file \"{dir}/s.txt\", "
         "line 2)"},
        {"InstructionsThatAreNotUtf8", {{"study.txt", "instructions = intro.txt\n"}, {"intro.txt", "ok\n\x82\xA0\n"}},
         Study("study.txt"),
         "the line is not UTF-8 text; save the instructions as UTF-8. (instructions file \"{dir}/intro.txt\", "
         "line 2)"},
        {"ALogThatHoldsSomething", {{"s.txt", "りんご\nなし\n"}, {"rt.csv", "trial\r\n"}}, Stimuli("s.txt", "rt.csv"),
         "the response-time log already holds something. (response-time log \"{dir}/rt.csv\": it would be emptied; "
         "name a new log, or remove this one first)"},
    }),
    test_support::CaseName);

}  // namespace

}  // namespace kit::experiment
