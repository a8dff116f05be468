#pragma once

#include <cstdint>
#include <string>

namespace kit::analysis {

// The number formats of the report, beside the whole numbers of
// toolkit/integer_text.h. None of them depends on the C library's locale; the
// general format's decimal separator is a parameter. The Append forms add to a
// line being built; the Format forms return the text alone.

// General format with 9 significant digits: the value's digits are taken to 18
// significant digits (rounded to nearest), then cut to 9, rounding up on a first
// dropped digit of 5 or more; trailing zeros go. With the value as 0.d1d2... x 10^X,
// the scientific form ("1.234E-5") is used when X > 9 or X < -3, the fixed form
// otherwise. Zero is "0".
void AppendGeneral9(std::string& out, long double value, char decimalSeparator = '.');

// Fixed format, 5 decimals in a field of 10: the 18-digit value rounded to 5
// decimals (up on a first dropped digit of 5 or more), "-" for every negative
// value, also one that rounds to zero ("-0.00000").
void AppendFixed10_5(std::string& out, long double value);

// A positive finite value to 18 significant digits, correctly rounded (halves
// to even): value ~ 0.d1 d2 ... d18 x 10^exponent with d1 not 0.
struct Decimal18 {
  char digits[18];
  int exponent;
};
Decimal18 ToDecimal18(long double magnitude);

inline std::string FormatGeneral9(long double value, char decimalSeparator = '.') {
  std::string text;
  AppendGeneral9(text, value, decimalSeparator);
  return text;
}
inline std::string FormatFixed10_5(long double value) {
  std::string text;
  AppendFixed10_5(text, value);
  return text;
}

}  // namespace kit::analysis
