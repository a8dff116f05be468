/*
 * Tests the integer text helpers through tables of named cases. StrToInt must accept exactly the
 * decimal spellings of 32-bit integers, with optional leading spaces and a single sign. It must
 * reject everything else with a ConversionError that quotes the text. IntegerText and
 * AppendInteger must right-align a value in a field padded with a fill character and never
 * truncate it. Each table goes through NamedCases and CaseName, so a failing case is reported by
 * its name.
 */
#include "toolkit/integer_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "testing/named_cases.h"
#include "toolkit/errors.h"

namespace kit::toolkit {

namespace {

// A text that StrToInt must accept, and the 32-bit value it spells.
struct Accepted {
  const char* name;
  const char* text;
  std::int32_t value;
};

class StrToIntAcceptsTest : public test_support::NamedCaseTest<Accepted> {};

TEST_P(StrToIntAcceptsTest, GivesTheValueSpelled) { EXPECT_EQ(StrToInt(GetParam().text), GetParam().value); }

// Leading spaces, leading zeros and a plus sign are accepted. The two int32 limits are the edges
// of the accepted range.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntAcceptsTest,
    test_support::NamedCases({Accepted{"Digit", "2", 2}, Accepted{"Zero", "0", 0}, Accepted{"Negative", "-3", -3},
                              Accepted{"PlusSign", "+7", 7}, Accepted{"LeadingZeros", "007", 7},
                              Accepted{"SpacesBefore", "  12", 12}, Accepted{"Largest", "2147483647", 2147483647},
                              Accepted{"Smallest", "-2147483648", INT32_MIN}}),
    test_support::CaseName);

// A text that StrToInt must refuse. The expected message is built from the text itself.
struct Rejected {
  const char* name;
  const char* text;
};

class StrToIntRejectsTest : public test_support::NamedCaseTest<Rejected> {};

TEST_P(StrToIntRejectsTest, WithTheTextAsGivenInTheMessage) {
  try {
    // A returned value means the text was wrongly accepted; printing it shows what it parsed as.
    std::int32_t value = StrToInt(GetParam().text);
    ADD_FAILURE() << "gave " << value;
  } catch (const ConversionError& error) {
    // The message quotes the text exactly as given, including when it is empty or made only of
    // spaces.
    EXPECT_EQ(error.Text(), "'" + std::string(GetParam().text) + "' は整数ではありません.");
  }
}

// Rejected texts include trailing spaces, a sign without digits or followed by a space, a
// full-width digit, and values one past either int32 limit. So is a value too large even for 64
// bits.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntRejectsTest,
    test_support::NamedCases({Rejected{"Empty", ""}, Rejected{"SpacesOnly", "  "}, Rejected{"Letter", "a"},
                              Rejected{"DigitThenLetter", "1a"}, Rejected{"SpaceAfter", "1 "},
                              Rejected{"SignAlone", "-"}, Rejected{"TwoSigns", "+-1"},
                              Rejected{"SpaceAfterSign", "- 1"},
                              Rejected{"Decimal", "1.5"}, Rejected{"FullWidthDigit", "２"},
                              Rejected{"AboveLargest", "2147483648"}, Rejected{"BelowSmallest", "-2147483649"},
                              Rejected{"FarTooLarge", "99999999999999999999"}}),
    test_support::CaseName);

// A value, the field width and fill character, and the exact text expected.
struct Formatted {
  const char* name;
  std::int64_t value;
  int width;
  char fill;
  const char* text;
};

// Prints a case readably whenever gtest shows a parameter.
std::ostream& operator<<(std::ostream& out, const Formatted& c) {
  return out << c.value << " in a field of " << c.width << " filled with '" << c.fill << "'";
}

class IntegerTextTest : public test_support::NamedCaseTest<Formatted> {};

// Both entry points are checked with the same case. AppendInteger must add the same text after
// what the string already holds, here "x", rather than replace it.
TEST_P(IntegerTextTest, RightAlignsInTheFieldAndNeverCuts) {
  const Formatted& c = GetParam();
  EXPECT_EQ(IntegerText(c.value, c.width, c.fill), c.text);
  std::string line = "x";
  AppendInteger(line, c.value, c.width, c.fill);
  EXPECT_EQ(line, std::string("x") + c.text) << "appended after what the line holds";
}

// A width of zero or less means no padding. A value wider than its field is written whole; for
// example, 1000 in a field of 3 gives "1000". A '0' fill pads before the digits, so 25 in 3 gives
// "025". The int64 minimum, whose magnitude no positive int64 can hold, must still come out in
// full.
INSTANTIATE_TEST_SUITE_P(
    Numbers, IntegerTextTest,
    test_support::NamedCases({Formatted{"OneInFive", 1, 5, ' ', "    1"}, Formatted{"NegativeInFive", -2, 5, ' ', "   -2"},
                      Formatted{"NegativeInThree", -1, 3, ' ', " -1"}, Formatted{"ZeroInThree", 0, 3, ' ', "  0"},
                      Formatted{"WiderThanTheField", 1000, 3, ' ', "1000"},
                      Formatted{"NegativeFillingTheField", -100, 3, ' ', "-100"},
                      Formatted{"ExactlyTheField", 12, 2, ' ', "12"},
                      Formatted{"NoField", 734, 0, ' ', "734"}, Formatted{"NegativeField", 5, -3, ' ', "5"},
                      Formatted{"ZeroFilled", 1, 2, '0', "01"}, Formatted{"ZeroFilledFraction", 25, 3, '0', "025"},
                      Formatted{"ZeroFilledWider", 123, 2, '0', "123"},
                      Formatted{"Smallest32Bit", -2147483648LL, 5, ' ', "-2147483648"},
                      Formatted{"Smallest64Bit", std::numeric_limits<std::int64_t>::min(), 0, ' ',
                                "-9223372036854775808"},
                      Formatted{"Largest64BitInAWideField", std::numeric_limits<std::int64_t>::max(), 21, ' ',
                                "  9223372036854775807"}}),
    test_support::CaseName);

// IntegerText is called on uint64, int32, uint8 and short. The uint8 value 255 must print as a
// number, not as a character. Omitting the width gives no padding, and omitting the fill pads with
// spaces.
TEST(IntegerText, TakesEveryIntegerTypeAtItsLimits) {
  EXPECT_EQ(IntegerText(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(IntegerText(std::numeric_limits<std::int32_t>::min(), 12), " -2147483648");
  EXPECT_EQ(IntegerText(std::numeric_limits<std::uint8_t>::max(), 4, '0'), "0255");
  EXPECT_EQ(IntegerText(static_cast<short>(-7), 3), " -7");
}

}  // namespace

}  // namespace kit::toolkit
