/*
 * Checks that UsageProblemText writes the tool name and the problem on one line, then the usage
 * text up to its first blank line, then a line pointing at the tool's --help. Each named Usage row
 * runs through the one parameterized test, and every line of the result ends in a line break.
 */
#include "toolkit/usage.h"

#include <gtest/gtest.h>

#include "testing/named_cases.h"

namespace kit::toolkit {

namespace {

struct Usage {
  const char* name;
  const char* usage;
  const char* expected;
};

class UsageProblemTextOf : public test_support::NamedCaseTest<Usage> {};

TEST_P(UsageProblemTextOf, GivesTheProblemTheSynopsisAndWhereTheOptionsAre) {
  // Only the usage text varies between cases, so a mismatch points at how the synopsis is cut or
  // ended.
  EXPECT_EQ(UsageProblemText("tool", "no file given", GetParam().usage), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Usages, UsageProblemTextOf,
    test_support::NamedCases<Usage>({
        {"TheSynopsisEndsAtTheFirstBlankLine",
         "Usage: tool FILE\n       tool --help\n\nLong text.\n\n  --help  this\n",
         "tool: no file given\nUsage: tool FILE\n       tool --help\nRun 'tool --help' for the options.\n"},
        {"AUsageWithoutABlankLineIsTheSynopsis",
         "Usage: tool FILE\n",
         "tool: no file given\nUsage: tool FILE\nRun 'tool --help' for the options.\n"},
        {"AUsageWithoutALastLineBreakGetsOne",
         "Usage: tool FILE",
         "tool: no file given\nUsage: tool FILE\nRun 'tool --help' for the options.\n"},
    }),
    test_support::CaseName);

}  // namespace

}  // namespace kit::toolkit
