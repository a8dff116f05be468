#include "toolkit/line_ends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/named_cases.h"

namespace kit::toolkit {

namespace {

using End = EditorLines::End;

struct NumberingCase {
  const char* name;
  std::string text;
  // The line of each byte of the text, and of the end of the text last.
  std::vector<int> lines;
  std::string tally;
  bool mixed;
};

class EditorLineNumbers : public test_support::NamedCaseTest<NumberingCase> {};

TEST_P(EditorLineNumbers, CountEveryKindOfLineEnd) {
  const NumberingCase& c = GetParam();
  const EditorLines lines(c.text);
  std::vector<int> got;
  for (std::size_t at = 0; at <= c.text.size(); ++at) got.push_back(lines.LineAt(at));
  EXPECT_EQ(got, c.lines);
  EXPECT_EQ(lines.Tally(), c.tally);
  EXPECT_EQ(lines.Mixed(), c.mixed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EditorLineNumbers,
    test_support::NamedCases<NumberingCase>({
        {"NoLineEnd", "ab", {1, 1, 1}, "", false},
        {"CrLfThroughout", "a\r\nb\r\n", {1, 1, 1, 2, 2, 2, 3}, "2 lines end with CR LF", false},
        {"LfThroughout", "a\nb\n", {1, 1, 2, 2, 3}, "2 lines end with LF alone", false},
        {"CrThroughout", "a\rb", {1, 1, 2, 2}, "1 line ends with CR alone", false},
        // The line feed after a CR belongs to it; one alone is a line end of its own.
        {"CrLfThenLf", "a\r\nb\nc", {1, 1, 1, 2, 2, 3, 3}, "1 line ends with CR LF, 1 with LF alone", true},
        // The kind of the first line end is named first.
        {"LfThenCrLfAndCr", "a\nb\r\nc\rd", {1, 1, 2, 2, 2, 3, 3, 4, 4},
         "1 line ends with LF alone, 1 with CR LF, 1 with CR alone", true},
        // LF CR is two line ends, not one.
        {"LfBeforeCr", "\n\r", {1, 2, 3}, "1 line ends with LF alone, 1 with CR alone", true},
    }),
    test_support::CaseName);

TEST(EditorLines, NameTheFirstLineOfEachKind) {
  const EditorLines lines("a\r\nb\r\nc\nd\r\ne\n");
  EXPECT_EQ(lines.FirstEnd(), End::CrLf);
  EXPECT_EQ(lines.FirstLine(End::CrLf), 1);
  EXPECT_EQ(lines.FirstLine(End::Lf), 3);
  EXPECT_EQ(lines.Count(End::Lf), 2);
  EXPECT_EQ(lines.FirstLine(End::Cr), 0);
}

}  // namespace

}  // namespace kit::toolkit
