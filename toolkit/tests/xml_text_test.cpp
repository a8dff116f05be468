/*
 * Checks that XmlShownText turns each C0 control except tab, line feed and return, as well as DEL,
 * each C1 control and U+FFFE and U+FFFF, into one question mark, however many bytes the character
 * takes. Other text is kept byte for byte, and that includes invalid or cut-off UTF-8 sequences.
 */
#include "toolkit/xml_text.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/named_cases.h"

namespace kit::toolkit {

namespace {

struct Shown {
  const char* name;
  // The fields are std::string rather than const char* so that a case can hold a NUL byte, as
  // NulAndSoh does through its explicit length of 2.
  std::string text;
  std::string shown;
};

class XmlShownTextTest : public test_support::NamedCaseTest<Shown> {};

TEST_P(XmlShownTextTest, IsTheTextWithEachControlCharacterAsAQuestionMark) {
  EXPECT_EQ(XmlShownText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, XmlShownTextTest,
    test_support::NamedCases<Shown>({
        {"Empty", "", ""},
        {"PlainAndJapanese", "Apple 林檎 <&>", "Apple 林檎 <&>"},
        {"NulAndSoh", std::string("\0\x01", 2), "??"},
        {"EveryOtherC0Control", "\x02\x08\x0B\x0C\x0E\x1B\x1F", "???????"},
        {"TabLineFeedAndReturnStay", "\tB\nC\r", "\tB\nC\r"},
        {"Delete", "A\x7F", "A?"},
        {"C1ControlsFirstAndLast", "\xC2\x80x\xC2\x9F", "?x?"},
        {"NoBreakSpaceAfterTheC1Controls", "\xC2\xA0", "\xC2\xA0"},
        {"NonCharactersFffeAndFfff", "a\xEF\xBF\xBE\xEF\xBF\xBFz", "a??z"},
        {"ReplacementCharacterFffdStays", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"CutOffAtTheEnd", "\xEF\xBF", "\xEF\xBF"},
        {"InvalidBytesStay", "\xFF\xC2", "\xFF\xC2"},
    }),
    test_support::CaseName);

}  // namespace

}  // namespace kit::toolkit
