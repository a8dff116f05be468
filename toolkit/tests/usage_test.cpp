#include "toolkit/usage.h"

#include <gtest/gtest.h>

namespace kit::toolkit {

namespace {

TEST(UsageProblemText, GivesTheProblemTheSynopsisAndWhereTheOptionsAre) {
  struct Case {
    const char* name;
    const char* usage;
    const char* expected;
  };
  const Case cases[] = {
      {"the synopsis ends at the first blank line",
       "Usage: tool FILE\n       tool --help\n\nLong text.\n\n  --help  this\n",
       "tool: no file given\nUsage: tool FILE\n       tool --help\nRun 'tool --help' for the options.\n"},
      {"a usage without a blank line is the synopsis",
       "Usage: tool FILE\n",
       "tool: no file given\nUsage: tool FILE\nRun 'tool --help' for the options.\n"},
      {"a usage without a last line break gets one",
       "Usage: tool FILE",
       "tool: no file given\nUsage: tool FILE\nRun 'tool --help' for the options.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UsageProblemText("tool", "no file given", c.usage), c.expected);
  }
}

}  // namespace

}  // namespace kit::toolkit
