/*
 * Checks the report number formats and the 18-digit decimal conversion beneath them, by comparing
 * fixed inputs with their expected text. FormatGeneral9 is held to nine significant digits, E
 * notation outside a range, rounding that carries into a new digit, signed zero, infinities, NaN
 * and a caller-chosen separator. FormatFixed10_5 is held to a minimum width of ten with five
 * decimals. The C locale is switched to show that neither formatter follows it, and ToDecimal18 is
 * compared digit by digit with std::to_chars.
 */
#include "analysis/number_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <random>
#include <cmath>
#include <limits>

#include "toolkit/integer_text.h"

namespace kit::analysis {

// 123456789 fits nine digits and stays plain, while 1234567890 needs ten and turns to
// 1.23456789E9. 0.0001234 stays fixed while 0.00001234 becomes 1.234E-5. Rounding can add a digit:
// 999999999.5 gives 1E9, and 0.00099999999996 rounds 9.99999999|96 up to 0.001.
TEST(NumberFormat, General9) {
  const long double inf = std::numeric_limits<long double>::infinity();
  struct Case {
    long double value;
    const char* text;
  } cases[] = {
      {0.5L, "0.5"},
      {0.123456789012L, "0.123456789"},
      {0.0001234L, "0.0001234"},
      {0.00001234L, "1.234E-5"},
      {1, "1"},
      {0, "0"},
      {-0.0L, "0"},
      {1.0L / 3, "0.333333333"},
      {2.0L / 3, "0.666666667"},
      {-2.5L, "-2.5"},
      {100, "100"},
      {123456789, "123456789"},
      {1234567890, "1.23456789E9"},
      {1e9L, "1E9"},
      {999999999.5L, "1E9"},
      {0.9999999996L, "1"},
      {0.00099999999996L, "0.001"},
      {0.0001L, "0.0001"},
      {0.00009999999996L, "0.0001"},
      {1.5e-10L, "1.5E-10"},
      {-1e20L, "-1E20"},
      {0.1L, "0.1"},
      {0.012345678949L, "0.0123456789"},
      {inf, "INF"},
      {-inf, "-INF"},
      {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
  };
  // The value, as a double, names the failing case in the message.
  for (const Case& c : cases) EXPECT_EQ(FormatGeneral9(c.value), c.text) << static_cast<double>(c.value);
}

TEST(NumberFormat, General9RoundsTheEighteenDigitValue) {
  // 0.1234567885 is stored just below the decimal, so rounding the binary value
  // to 9 digits would give ...788; its 18-digit form ends in 5000... and rounds up.
  EXPECT_EQ(FormatGeneral9(0.1234567885L), "0.123456789");
}

// The separator replaces only the decimal point, in the fixed form and in the E form alike; a
// whole number has no point to replace.
TEST(NumberFormat, General9DecimalSeparator) {
  EXPECT_EQ(FormatGeneral9(0.5L, ','), "0,5");
  EXPECT_EQ(FormatGeneral9(0.00001234L, ','), "1,234E-5");
  EXPECT_EQ(FormatGeneral9(12, ','), "12");
}

// Ten is only a minimum width: 99999.999995 rounds to 100000.00000, twelve characters, and 1e20
// and -1.5e300 print every integer digit unpadded. A negative value that rounds to zero keeps its
// sign (-0.000001 gives -0.00000), but -0.0 itself prints unsigned.
TEST(NumberFormat, Fixed10_5) {
  struct Case {
    long double value;
    std::string text;
  } cases[] = {
      {0, "   0.00000"},
      {-0.0L, "   0.00000"},
      {1, "   1.00000"},
      {-1.5L, "  -1.50000"},
      {0.123455L, "   0.12346"},
      {-0.123455L, "  -0.12346"},
      {0.000005L, "   0.00001"},
      {0.0000049999L, "   0.00000"},
      {-0.000001L, "  -0.00000"},
      {-1e-30L, "  -0.00000"},
      {-0.000005L, "  -0.00001"},
      {9.999995L, "  10.00000"},
      {99999.999995L, "100000.00000"},
      {12345678.9L, "12345678.90000"},
      {1e20L, "100000000000000000000.00000"},
      {-1.5e300L, "-15" + std::string(299, '0') + ".00000"},
      {0.5L, "   0.50000"},
      {1.0L / 3, "   0.33333"},
      {-2.0L / 3, "  -0.66667"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFixed10_5(c.value), c.text) << static_cast<double>(c.value);
}

// The first locale name that setlocale accepts is used, and the test is skipped when none is
// installed. The localeconv check confirms the C library really uses a comma before the formatters
// are shown to ignore it. Every check is an EXPECT, so the reset to C at the end runs even after a
// failure.
TEST(NumberFormat, IndependentOfTheCLocale) {
  const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"};
  const char* switched = nullptr;
  for (const char* name : locales)
    if ((switched = std::setlocale(LC_ALL, name)) != nullptr) break;
  if (switched == nullptr) GTEST_SKIP() << "no comma-decimal locale installed";
  EXPECT_STREQ(std::localeconv()->decimal_point, ",");
  EXPECT_EQ(FormatFixed10_5(-1.5L), "  -1.50000");
  EXPECT_EQ(FormatGeneral9(0.5L), "0.5");
  EXPECT_EQ(FormatGeneral9(1.5e-10L), "1.5E-10");
  EXPECT_EQ(toolkit::IntegerText(-1000, 5), "-1000");
  std::setlocale(LC_ALL, "C");
}

// The integer conversion of the common range must give exactly the digits of a
// correctly rounded conversion, over the whole range and at its edges.
TEST(NumberFormat, EighteenDigitsAgreeWithCorrectRounding) {
  // With precision 17 in scientific form, to_chars writes 18 correctly rounded significant digits
  // as d.ddddddddddddddddde±XX.
  auto reference = [](long double value) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 17);
    return std::string(text, result.ptr);
  };
  // Rebuilds the reference layout from ToDecimal18: reading the 18 digits as 0.ddd… times ten to
  // decimal.exponent, the scientific exponent is one less. A zero is added so the exponent has the
  // two digits to_chars writes at least.
  auto fast = [](long double value) {
    Decimal18 decimal = ToDecimal18(value);
    std::string text(1, decimal.digits[0]);
    text += '.';
    text.append(decimal.digits + 1, 17);
    char power[8];
    int exponent = decimal.exponent - 1;
    text += exponent < 0 ? "e-" : "e+";
    auto result = std::to_chars(power, power + sizeof power, exponent < 0 ? -exponent : exponent);
    if (result.ptr - power < 2) text += '0';
    return text + std::string(power, result.ptr);
  };
  // A fixed seed makes every run test the same values.
  std::mt19937_64 random(20261215);
  std::vector<long double> values = {1e-10L, 1e-9L, 0.001L, 0.01L, 0.1L, 1, 9.9999999999999999995L, 10, 1e16L,
                                     9.99999999999999999e16L, 1.0L / 3, 2.0L / 3, 0.123455L, 99999.999995L};
  for (int i = 0; i < 200000; ++i) {
    // Every 64-bit significand, exponents across the range and a little beyond.
    long double significand = std::ldexp(static_cast<long double>(random() | (1ULL << 63)), -64);
    int exponent = static_cast<int>(random() % 100) - 40;
    values.push_back(std::ldexp(significand, exponent));
    // Values next to powers of ten.
    long double power = std::pow(10.0L, static_cast<int>(random() % 28) - 10);
    values.push_back(std::nextafter(power, 0.0L));
    values.push_back(power);
    values.push_back(std::nextafter(power, 2 * power));
  }
  int mismatches = 0;
  for (long double value : values) {
    // Only the first five mismatches are printed; the count covers all of them.
    if (fast(value) != reference(value) && ++mismatches <= 5)
      ADD_FAILURE() << reference(value) << " converted as " << fast(value);
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace kit::analysis
