/*
 * Checks ParseWendroCommandLine against three tables of argument lists: lines it accepts and the
 * job and study options they give, lines that make a session and the session keys they set, and
 * lines it refuses with the exact one-line message. Each table is a plain struct of cases handed
 * to a parameterised test, with the case's `name` naming the test. A last test walks the study
 * file's key names and checks that each one is known as an option. No test touches a window or a
 * file.
 */
#include "wendro/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "testing/named_cases.h"

namespace kit::wendro {

namespace {

// One accepted line and the job it must give; `study` defaults to empty options, so cases with no
// study values expect empty file names and a zero seed.
struct Accepted {
  const char* name;
  std::vector<std::string> arguments;
  WendroJob job;
  experiment::StudyOptions study = {};
};

class AcceptedCommandLine : public test_support::NamedCaseTest<Accepted> {};

// Only stimuliFile, seed and logFile are compared here; the study file and the session keys are
// checked by SessionCommandLine. If parsing fails, the assertion prints the usage message so the
// failing case shows why.
TEST_P(AcceptedCommandLine, GivesItsJob) {
  ParsedWendroCommandLine parsed = ParseWendroCommandLine(GetParam().arguments);
  ASSERT_TRUE(std::holds_alternative<WendroCommandLine>(parsed)) << std::get<UsageProblem>(parsed).message;
  const WendroCommandLine& line = std::get<WendroCommandLine>(parsed);
  EXPECT_EQ(line.job, GetParam().job);
  EXPECT_EQ(line.study.stimuliFile, GetParam().study.stimuliFile);
  EXPECT_EQ(line.study.seed, GetParam().study.seed);
  EXPECT_EQ(line.study.logFile, GetParam().study.logFile);
}

// The seed cases cover both spellings (separate value and `=value`), the largest seed the refusal
// messages name, and a zero seed given alone.
INSTANTIATE_TEST_SUITE_P(
    Wendro, AcceptedCommandLine,
    test_support::NamedCases({
        Accepted{"NothingOpensTheWindow", {}, WendroJob::Window},
        Accepted{"Help", {"--help"}, WendroJob::Help}, Accepted{"ShortHelp", {"-h"}, WendroJob::Help},
        Accepted{"Version", {"--version"}, WendroJob::Version},
        Accepted{"StimuliSeedAndLog",
                 {"--stimuli", "s.txt", "--seed", "42", "--log", "rt.csv"},
                 WendroJob::Window,
                 {"s.txt", 42, "rt.csv", "", {}}},
        Accepted{"ValuesAfterEquals",
                 {"--log=rt.csv", "--seed=18446744073709551615"},
                 WendroJob::Window,
                 {"", 18446744073709551615ull, "rt.csv", "", {}}},
        Accepted{"SeedAloneShufflesTheFruits", {"--seed", "0"}, WendroJob::Window, {"", 0, "", "", {}}}}),
    test_support::CaseName);

// `session` is what IsSession() must return; `keys` is the text KeysOf must build from the parsed
// session keys.
struct SessionLine {
  const char* name;
  std::vector<std::string> arguments;
  std::string studyFile;
  bool session;
  // What the session options set, as key=value in the study file's order.
  std::string keys;
};

// Builds one line of key=value pairs from the keys that are set, in the fixed order of the ifs
// below, so a case's expected text must follow that order whatever order its options came in.
// Booleans print as yes or no. With no key set the result is empty, as in the cases that are no
// session.
std::string KeysOf(const experiment::SessionKeys& k) {
  std::string text;
  // A space goes before each pair but the first, so {practice 2, fixation no} gives "practice=2
  // fixation=no".
  auto add = [&](const char* key, const std::string& value) { text += (text.empty() ? "" : " ") + std::string(key) + "=" + value; };
  if (k.stimuli) add("stimuli", *k.stimuli);
  if (k.instructions) add("instructions", *k.instructions);
  if (k.practice) add("practice", std::to_string(*k.practice));
  if (k.progress) add("progress", *k.progress ? "yes" : "no");
  if (k.intervalMs) add("interval_ms", std::to_string(*k.intervalMs));
  if (k.fixation) add("fixation", *k.fixation ? "yes" : "no");
  if (k.thanks) add("thanks", *k.thanks);
  if (k.fullscreen) add("fullscreen", *k.fullscreen ? "yes" : "no");
  return text;
}

class SessionCommandLine : public test_support::NamedCaseTest<SessionLine> {};

TEST_P(SessionCommandLine, GivesTheStudyFileAndTheSessionOptions) {
  const SessionLine& c = GetParam();
  ParsedWendroCommandLine parsed = ParseWendroCommandLine(c.arguments);
  ASSERT_TRUE(std::holds_alternative<WendroCommandLine>(parsed)) << std::get<UsageProblem>(parsed).message;
  const experiment::StudyOptions& study = std::get<WendroCommandLine>(parsed).study;
  EXPECT_EQ(study.studyFile, c.studyFile);
  EXPECT_EQ(study.IsSession(), c.session);
  EXPECT_EQ(KeysOf(study.session), c.keys);
}

// A study of its own (--stimuli, --seed, --log) is no session; --study or any single session
// option is. Both --interval-ms and --interval_ms fill the key interval_ms.
INSTANTIATE_TEST_SUITE_P(
    Wendro, SessionCommandLine,
    test_support::NamedCases<SessionLine>({
        {"NoOptionsAreNoSession", {}, "", false, ""},
        {"AStudyOfItsOwnIsNoSession", {"--stimuli", "s.txt", "--seed", "3", "--log", "l.csv"}, "", false, ""},
        {"AStudyFileMakesASession", {"--study", "study.txt", "--seed", "17", "--log", "s17.csv"}, "study.txt", true, ""},
        {"EveryOption",
         {"--instructions", "i.txt", "--practice", "2", "--progress", "yes", "--interval-ms", "300", "--fixation=no",
          "--thanks", "またね", "--fullscreen", "no"},
         "",
         true,
         "instructions=i.txt practice=2 progress=yes interval_ms=300 fixation=no thanks=またね fullscreen=no"},
        {"TheKeysSpellingOfTheInterval", {"--interval_ms=0"}, "", true, "interval_ms=0"},
        {"OneOptionAloneMakesASession", {"--practice", "0"}, "", true, "practice=0"},
    }),
    test_support::CaseName);

// `message` is compared in full, quotes included: unknown options and stray arguments quote with
// ', the range and yes/no messages of the session options with ".
struct Rejected {
  const char* name;
  std::vector<std::string> arguments;
  const char* message;
};

class RejectedCommandLine : public test_support::NamedCaseTest<Rejected> {};

TEST_P(RejectedCommandLine, IsAUsageProblem) {
  ParsedWendroCommandLine parsed = ParseWendroCommandLine(GetParam().arguments);
  ASSERT_TRUE(std::holds_alternative<UsageProblem>(parsed));
  EXPECT_EQ(std::get<UsageProblem>(parsed).message, GetParam().message);
}

// --help and --version refuse any other argument, before or after them. Any option given twice is
// refused, including the interval in its two spellings, which is reported under the dashed name. A
// seed is refused when negative, one past the top of its range, or with letters.
INSTANTIATE_TEST_SUITE_P(
    Wendro, RejectedCommandLine,
    test_support::NamedCases({
        Rejected{"UnknownLongOption", {"--batch"}, "unknown option '--batch'"},
        Rejected{"OptionWithValue", {"--help=yes"}, "unknown option '--help=yes'"},
        Rejected{"WindowSystemOption", {"-platform", "offscreen"}, "unknown option '-platform'"},
        Rejected{"AFileName", {"subject.txt"}, "no arguments are taken: 'subject.txt'"},
        Rejected{"ADash", {"-"}, "no arguments are taken: '-'"},
        Rejected{"HelpWithMore", {"--help", "x"}, "--help takes no other arguments"},
        Rejected{"ShortHelpWithMore", {"-h", "--version"}, "--help takes no other arguments"},
        Rejected{"VersionWithMore", {"--version", "--version"}, "--version takes no other arguments"},
        Rejected{"HelpAfterAnOption", {"--seed", "1", "--help"}, "--help takes no other arguments"},
        Rejected{"StimuliWithoutFile", {"--stimuli"}, "--stimuli needs a value"},
        Rejected{"EmptyLogName", {"--log="}, "--log needs a value"},
        Rejected{"SeedTwice", {"--seed", "1", "--seed=2"}, "--seed is given twice"},
        Rejected{"NegativeSeed", {"--seed", "-1"},
                 "--seed takes a whole number from 0 to 18446744073709551615: '-1'"},
        Rejected{"SeedTooLarge", {"--seed", "18446744073709551616"},
                 "--seed takes a whole number from 0 to 18446744073709551615: '18446744073709551616'"},
        Rejected{"SeedWithLetters", {"--seed", "12ab"},
                 "--seed takes a whole number from 0 to 18446744073709551615: '12ab'"},
        Rejected{"FileAfterOptions", {"--seed", "1", "subject.txt"}, "no arguments are taken: 'subject.txt'"},
        Rejected{"StudyWithoutFile", {"--study"}, "--study needs a value"},
        Rejected{"StudyTwice", {"--study", "a.txt", "--study", "b.txt"}, "--study is given twice"},
        Rejected{"IntervalInBothSpellings", {"--interval-ms", "1", "--interval_ms", "2"}, "--interval-ms is given twice"},
        Rejected{"PracticeAboveTen", {"--practice", "11"}, "--practice takes a whole number from 0 to 10: \"11\""},
        Rejected{"IntervalNegative", {"--interval-ms=-5"}, "--interval-ms takes a whole number from 0 to 10000: \"-5\""},
        Rejected{"ProgressNotYesOrNo", {"--progress", "on"}, "--progress takes yes or no: \"on\""},
        Rejected{"FullscreenWithoutValue", {"--fullscreen"}, "--fullscreen needs a value"},
        Rejected{"ThanksEmpty", {"--thanks="}, "--thanks needs a value"},
        Rejected{"AKeyThatIsNoOption", {"--study_file", "x"}, "unknown option '--study_file'"}}),
    test_support::CaseName);

// A key added to the study file is an option too: the table of options must
// have it, spelled with dashes.
TEST(WendroOptions, EveryKeyOfTheStudyFileIsAnOption) {
  // Each key, such as interval_ms, becomes an option such as --interval-ms and is given the value
  // "?". The value may be refused, for example by a number-only option; the test only checks that
  // the refusal is never "unknown option".
  for (const std::string_view key : experiment::SessionKeyNames()) {
    std::string option = "--" + std::string(key);
    std::ranges::replace(option, '_', '-');
    const ParsedWendroCommandLine parsed = ParseWendroCommandLine({option, "?"});
    if (const auto* problem = std::get_if<UsageProblem>(&parsed)) {
      EXPECT_FALSE(problem->message.starts_with("unknown option")) << problem->message;
    }
  }
}

}  // namespace

}  // namespace kit::wendro
