#include "number_format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace {

static_assert(std::numeric_limits<long double>::digits == 64);

constexpr int DecimalDigits = 18;

// |value| as 0.d1 d2 ... d18 x 10^exponent, d1 not 0, rounded to nearest.
struct Decimal18 {
  char digits[DecimalDigits];
  int exponent;
};

Decimal18 ToDecimal18(long double magnitude) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                              DecimalDigits - 1);
  // text: d.ddddddddddddddddde[+-]xx
  Decimal18 decimal{};
  decimal.digits[0] = text[0];
  for (int i = 1; i < DecimalDigits; ++i) decimal.digits[i] = text[i + 1];
  const char* power = text + DecimalDigits + 2;  // after the 'e'
  if (*power == '+') ++power;
  int exponent = 0;
  std::from_chars(power, result.ptr, exponent);
  decimal.exponent = exponent + 1;
  return decimal;
}

// Rounds the digit string up at its last digit. Returns true when the carry
// ran out of digits (999 -> 000, the caller then prefixes a 1).
bool IncrementDigits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return false;
    }
    *it = '0';
  }
  return true;
}

std::string NonFinite(long double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

std::string PadLeft(std::string text, int width) {
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

std::string FormatInteger(std::int64_t value, int width) {
  char text[24];
  auto result = std::to_chars(text, text + sizeof text, value);
  return PadLeft(std::string(text, result.ptr), width);
}

std::string FormatGeneral9(long double value, char decimalSeparator) {
  constexpr int Precision = 9;
  if (!std::isfinite(value)) return NonFinite(value);
  if (value == 0) return "0";

  Decimal18 decimal = ToDecimal18(std::fabs(value));
  std::string digits(decimal.digits, Precision);
  int exponent = decimal.exponent;
  if (decimal.digits[Precision] >= '5' && IncrementDigits(digits)) {
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    ++exponent;
  }
  digits.erase(digits.find_last_not_of('0') + 1);

  std::string text = value < 0 ? "-" : "";
  if (exponent > Precision || exponent < -3) {
    text += digits[0];
    if (digits.size() > 1) {
      text += decimalSeparator;
      text.append(digits, 1);
    }
    text += 'E';
    char power[8];
    auto result = std::to_chars(power, power + sizeof power, exponent - 1);
    text.append(power, result.ptr);
    return text;
  }
  std::string_view fraction;
  if (exponent > 0) {
    std::string integer = digits.substr(0, exponent);
    integer.append(exponent - integer.size(), '0');
    text += integer;
    if (static_cast<int>(digits.size()) > exponent) fraction = std::string_view(digits).substr(exponent);
  } else {
    text += '0';
    fraction = digits;
  }
  if (!fraction.empty()) {
    text += decimalSeparator;
    if (exponent < 0) text.append(-exponent, '0');
    text += fraction;
  }
  return text;
}

std::string FormatFixed10_5(long double value) {
  constexpr int Decimals = 5;
  constexpr int Width = 10;
  if (!std::isfinite(value)) return PadLeft(NonFinite(value), Width);

  // Scaled digits: the value x 10^5 as a whole number, rounded.
  std::string scaled;
  if (value != 0) {
    Decimal18 decimal = ToDecimal18(std::fabs(value));
    int kept = decimal.exponent + Decimals;  // digits before the rounding point
    if (kept >= DecimalDigits) {
      scaled.assign(decimal.digits, DecimalDigits);
      scaled.append(kept - DecimalDigits, '0');
    } else if (kept >= 0) {
      scaled.assign(decimal.digits, kept);
      if (decimal.digits[kept] >= '5' && IncrementDigits(scaled)) scaled.insert(scaled.begin(), '1');
    }
  }
  scaled.erase(0, scaled.find_first_not_of('0'));
  if (static_cast<int>(scaled.size()) <= Decimals) scaled.insert(0, Decimals + 1 - scaled.size(), '0');

  std::string text = value < 0 ? "-" : "";
  text.append(scaled, 0, scaled.size() - Decimals);
  text += '.';
  text.append(scaled, scaled.size() - Decimals);
  return PadLeft(text, Width);
}
