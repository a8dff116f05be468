#include "toolkit/integer_text.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/named_cases.h"
#include "toolkit/errors.h"

namespace kit::toolkit {

namespace {

struct Accepted {
  const char* name;
  const char* text;
  std::int32_t value;
};

class StrToIntAcceptsTest : public test_support::NamedCaseTest<Accepted> {};

TEST_P(StrToIntAcceptsTest, GivesTheValueSpelled) { EXPECT_EQ(StrToInt(GetParam().text), GetParam().value); }

INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntAcceptsTest,
    test_support::NamedCases({Accepted{"Digit", "2", 2}, Accepted{"Zero", "0", 0}, Accepted{"Negative", "-3", -3},
                              Accepted{"PlusSign", "+7", 7}, Accepted{"LeadingZeros", "007", 7},
                              Accepted{"SpacesBefore", "  12", 12}, Accepted{"Largest", "2147483647", 2147483647},
                              Accepted{"Smallest", "-2147483648", INT32_MIN}}),
    test_support::CaseName);

struct Rejected {
  const char* name;
  const char* text;
};

class StrToIntRejectsTest : public test_support::NamedCaseTest<Rejected> {};

TEST_P(StrToIntRejectsTest, WithTheTextAsGivenInTheMessage) {
  try {
    std::int32_t value = StrToInt(GetParam().text);
    ADD_FAILURE() << "gave " << value;
  } catch (const ConversionError& error) {
    EXPECT_EQ(error.Text(), "'" + std::string(GetParam().text) + "' は整数ではありません.");
  }
}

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

}  // namespace

}  // namespace kit::toolkit
