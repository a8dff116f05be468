#include "experiment/session.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "testing/named_cases.h"
#include "toolkit/errors.h"

namespace kit::experiment {

namespace {

// The settings as one line, for comparing and for a readable failure.
std::string Shown(const SessionKeys& k) {
  auto text = [](const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : std::string("-"); };
  auto number = [](const std::optional<int>& v) { return v ? std::to_string(*v) : std::string("-"); };
  auto flag = [](const std::optional<bool>& v) { return v ? std::string(*v ? "yes" : "no") : std::string("-"); };
  return "stimuli " + text(k.stimuli) + ", instructions " + text(k.instructions) + ", practice " +
         number(k.practice) + ", progress " + flag(k.progress) + ", interval_ms " + number(k.intervalMs) +
         ", fixation " + flag(k.fixation) + ", thanks " + text(k.thanks) + ", fullscreen " + flag(k.fullscreen);
}

struct GoodStudy {
  const char* name;
  std::string text;
  std::string expected;  // Shown() of the settings
};

class StudyFileReads : public test_support::NamedCaseTest<GoodStudy> {};

TEST_P(StudyFileReads, EveryKeyItsValue) {
  EXPECT_EQ(Shown(ReadStudyFile(GetParam().text, "/studies/fruit")), GetParam().expected);
}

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
    const SessionKeys keys = ReadStudyFile(c.text, "");
    ADD_FAILURE() << "taken: " << Shown(keys);
  } catch (const toolkit::KitError& error) {
    ASSERT_TRUE(error.Where().has_value()) << error.Text();
    EXPECT_EQ(error.Where()->line, c.line) << error.Text();
    EXPECT_EQ(error.Text(), c.reason);
  }
}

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

TEST(SessionSettings, AnOptionOverridesTheStudyFileAndTheRestStays) {
  const SessionKeys file = ReadStudyFile("practice = 2\nprogress = yes\nthanks = 終わり\n", "s");
  SessionKeys options;
  ASSERT_EQ(SetSessionKey(options, "practice", "0"), "");
  ASSERT_EQ(SetSessionKey(options, "fullscreen", "no"), "");
  EXPECT_EQ(Shown(Overlay(file, options)),
            "stimuli -, instructions -, practice 0, progress yes, interval_ms -, fixation -, thanks \"終わり\", "
            "fullscreen no");
}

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

struct Instructions {
  const char* name;
  std::string bytes;
  std::string text;
};

class InstructionsTextOf : public test_support::NamedCaseTest<Instructions> {};

TEST_P(InstructionsTextOf, IsTheTextToShow) { EXPECT_EQ(InstructionsText(GetParam().bytes), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Files, InstructionsTextOf,
                         test_support::NamedCases<Instructions>({
                             {"LinesAsTheyAre", "好きな方を\n選んでください。\n", "好きな方を\n選んでください。"},
                             {"CrLfAndAMark", "\xEF\xBB\xBF一\r\n\r\n二\r\n", "一\n\n二"},
                             {"BlankLinesAroundTheTextDropped", "\n\n  本文\t\n\n\n", "本文"},
                             {"TabsInside", "a\tb", "a\tb"},
                             {"Empty", "", ""},
                         }),
                         test_support::CaseName);

TEST(InstructionsText, TextThatIsNotUtf8OrHoldsAControlCharacterIsRefusedWithItsLine) {
  struct Case {
    std::string bytes;
    int line;
  };
  for (const Case& c : {Case{"ok\n\x82\xA0\n", 2}, Case{"ok\nok\nbell\x07\n", 3}, Case{"\x1A", 1}}) {
    SCOPED_TRACE(c.bytes);
    try {
      InstructionsText(c.bytes);
      ADD_FAILURE() << "taken";
    } catch (const toolkit::KitError& error) {
      ASSERT_TRUE(error.Where().has_value());
      EXPECT_EQ(error.Where()->line, c.line) << error.Text();
    }
  }
}

TEST(PracticePairs, DifferentPairsOfTheStudyDrawnFromTheSeedTheSameEachTime) {
  for (const int stimuli : {2, 3, 8, 20}) {
    for (const std::optional<std::uint64_t> seed : {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(17)}) {
      SCOPED_TRACE("stimuli " + std::to_string(stimuli) + ", seed " + (seed ? std::to_string(*seed) : "none"));
      const std::vector<TTrial> pairs = PracticePairs(stimuli, MaxPracticeTrials, seed);
      ASSERT_EQ(pairs.size(), 10u);
      const std::size_t distinct = std::min<std::size_t>(10, static_cast<std::size_t>(stimuli * (stimuli - 1) / 2));
      std::set<std::pair<int, int>> seen;
      for (std::size_t k = 0; k < pairs.size(); ++k) {
        const TTrial& t = pairs[k];
        EXPECT_TRUE(t.First >= 1 && t.First <= stimuli && t.Second >= 1 && t.Second <= stimuli && t.First != t.Second)
            << "pair " << k << ": " << t.First << ", " << t.Second;
        // Each pair once, as long as there are pairs left.
        if (k < distinct) {
          EXPECT_TRUE(seen.insert(std::minmax(t.First, t.Second)).second) << "pair " << k << " again";
        }
      }
      const std::vector<TTrial> again = PracticePairs(stimuli, MaxPracticeTrials, seed);
      for (std::size_t k = 0; k < pairs.size(); ++k)
        EXPECT_TRUE(again[k].First == pairs[k].First && again[k].Second == pairs[k].Second) << "pair " << k;
    }
  }
  // Another seed, another draw; both sides occur.
  const std::vector<TTrial> a = PracticePairs(8, 10, 1), b = PracticePairs(8, 10, 2);
  bool differ = false, leftLower = false, rightLower = false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    differ = differ || a[k].First != b[k].First || a[k].Second != b[k].Second;
    (a[k].First < a[k].Second ? leftLower : rightLower) = true;
  }
  EXPECT_TRUE(differ);
  EXPECT_TRUE(leftLower && rightLower);
  EXPECT_TRUE(PracticePairs(8, 0, 1).empty());
}

TEST(ProgressText, TheTrialOfTheTrials) {
  EXPECT_EQ(ProgressText(3, 28), "3 / 28");
  EXPECT_EQ(ProgressText(190, 190), "190 / 190");
}

}  // namespace

}  // namespace kit::experiment
