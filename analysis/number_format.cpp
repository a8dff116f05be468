#include "analysis/number_format.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>
#include <string_view>

#include "toolkit/integer_text.h"

namespace kit::analysis {

namespace {

// A GCC and Clang extension, for exact products of 64-bit integers.
__extension__ using Uint128 = unsigned __int128;

static_assert(std::numeric_limits<long double>::digits == 64);

constexpr int DecimalDigits = 18;
constexpr std::uint64_t TenTo17 = 100000000000000000ULL;
constexpr std::uint64_t TenTo18 = 1000000000000000000ULL;

// m x 5^q x 2^shift for 0 <= q <= 27 (so 5^q < 2^64): its integer part, capped
// at Cap, and that value rounded to the nearest integer, halves to even.
struct Scaled {
  std::uint64_t floor;
  std::uint64_t rounded;
};
constexpr std::uint64_t Cap = TenTo18 * 10;

Scaled ScaleExactly(std::uint64_t m, int q, int shift) {
  std::uint64_t five = 1;
  for (int i = 0; i < q; ++i) five *= 5;
  const auto product = static_cast<Uint128>(m) * five;
  if (shift >= 0) {
    if (shift >= 64 || product > (static_cast<Uint128>(Cap) >> shift)) return {Cap, Cap};
    const auto whole = static_cast<std::uint64_t>(product << shift);
    return {whole, whole};
  }
  const int right = -shift;
  if (right >= 128) return {0, 0};
  const Uint128 whole = product >> right;
  if (whole >= Cap) return {Cap, Cap};
  const Uint128 rest = product - (whole << right);
  const Uint128 half = static_cast<Uint128>(1) << (right - 1);
  const bool up = rest > half || (rest == half && (whole & 1) != 0);
  return {static_cast<std::uint64_t>(whole), static_cast<std::uint64_t>(whole) + (up ? 1 : 0)};
}

// The 18 significant digits of a positive value between 1e-10 and 1e17 in
// exact integer arithmetic: with the value as m x 2^e and its decimal exponent
// E (10^E <= value < 10^(E+1), found from the exact integer part), the digits
// are round(value x 10^(17-E)). Other values are left to the general conversion.
bool ExactDecimal18(long double magnitude, Decimal18& decimal) {
  if (!(magnitude >= 1e-10L && magnitude < 1e17L)) return false;
  int binaryExponent = 0;
  const long double fraction = std::frexp(magnitude, &binaryExponent);
  const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  const int e = binaryExponent - 64;

  int E = static_cast<int>(std::floor(std::log10(magnitude)));
  for (int attempt = 0;; ++attempt) {
    const int q = DecimalDigits - 1 - E;
    if (attempt == 3 || q < 0 || q > 27) return false;
    const Scaled scaled = ScaleExactly(m, q, q + e);
    if (scaled.floor < TenTo17) {
      --E;
    } else if (scaled.floor >= TenTo18) {
      ++E;
    } else {
      std::uint64_t digits = scaled.rounded;
      if (digits == TenTo18) {  // rounded up to the next power of ten
        digits = TenTo17;
        ++E;
      }
      for (int i = DecimalDigits - 1; i >= 0; --i) {
        decimal.digits[i] = static_cast<char>('0' + digits % 10);
        digits /= 10;
      }
      decimal.exponent = E + 1;
      return true;
    }
  }
}

// Adds one at the last of `count` digits. Returns true when the carry ran out
// of digits (999 -> 000; the caller then puts a 1 in front).
bool IncrementDigits(char* digits, int count) {
  for (int i = count - 1; i >= 0; --i) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

void AppendNonFinite(std::string& out, long double value) {
  out += std::isnan(value) ? "NAN" : value < 0 ? "-INF" : "INF";
}

}  // namespace

Decimal18 ToDecimal18(long double magnitude) {
  Decimal18 decimal{};
  if (ExactDecimal18(magnitude, decimal)) return decimal;

  char text[64];
  auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                              DecimalDigits - 1);
  // text: d.ddddddddddddddddde[+-]xx
  decimal.digits[0] = text[0];
  for (int i = 1; i < DecimalDigits; ++i) decimal.digits[i] = text[i + 1];
  const char* power = text + DecimalDigits + 2;  // after the 'e'
  if (*power == '+') ++power;
  int exponent = 0;
  std::from_chars(power, result.ptr, exponent);
  decimal.exponent = exponent + 1;
  return decimal;
}

void AppendGeneral9(std::string& out, long double value, char decimalSeparator) {
  constexpr int Precision = 9;
  if (!std::isfinite(value)) return AppendNonFinite(out, value);
  if (value == 0) {
    out += '0';
    return;
  }

  Decimal18 decimal = ToDecimal18(std::fabs(value));
  char* digits = decimal.digits;
  int exponent = decimal.exponent;
  if (digits[Precision] >= '5' && IncrementDigits(digits, Precision)) {
    digits[0] = '1';  // 999999999 carried over to 1000000000
    ++exponent;
  }
  int count = Precision;
  while (digits[count - 1] == '0') --count;

  if (value < 0) out += '-';
  if (exponent > Precision || exponent < -3) {
    out += digits[0];
    if (count > 1) {
      out += decimalSeparator;
      out.append(digits + 1, count - 1);
    }
    out += 'E';
    char power[8];
    auto result = std::to_chars(power, power + sizeof power, exponent - 1);
    out.append(power, result.ptr);
    return;
  }
  int fractionStart = 0;
  if (exponent > 0) {
    int integerDigits = exponent < count ? exponent : count;
    out.append(digits, integerDigits);
    out.append(exponent - integerDigits, '0');
    fractionStart = integerDigits;
  } else {
    out += '0';
  }
  if (fractionStart < count) {
    out += decimalSeparator;
    if (exponent < 0) out.append(-exponent, '0');
    out.append(digits + fractionStart, count - fractionStart);
  }
}

void AppendFixed10_5(std::string& out, long double value) {
  constexpr int Decimals = 5;
  constexpr int Width = 10;
  if (!std::isfinite(value)) {
    std::string text;
    AppendNonFinite(text, value);
    return toolkit::AppendRightAligned(out, text, Width);
  }

  // The value x 10^5 as a whole number: its digits, most significant first.
  // Room for the largest long double (about 1.2e4932) in full.
  constexpr int Room = std::numeric_limits<long double>::max_exponent10 + Decimals + 8;
  char scaled[Room];
  int length = 0;
  if (value != 0) {
    Decimal18 decimal = ToDecimal18(std::fabs(value));
    int kept = decimal.exponent + Decimals;  // digits before the rounding point
    if (kept >= DecimalDigits) {
      for (int i = 0; i < DecimalDigits; ++i) scaled[length++] = decimal.digits[i];
      while (length < kept) scaled[length++] = '0';
    } else if (kept >= 0) {
      scaled[0] = '0';  // room for a carry
      for (int i = 0; i < kept; ++i) scaled[1 + i] = decimal.digits[i];
      length = kept + 1;
      if (decimal.digits[kept] >= '5') IncrementDigits(scaled, length);
    }
  }
  int first = 0;
  while (first < length && scaled[first] == '0') ++first;
  std::string_view significant(scaled + first, length - first);

  char text[Room + 2];
  int size = 0;
  if (value < 0) text[size++] = '-';
  int integerDigits = static_cast<int>(significant.size()) - Decimals;
  if (integerDigits > 0) {
    for (int i = 0; i < integerDigits; ++i) text[size++] = significant[i];
  } else {
    text[size++] = '0';
  }
  text[size++] = '.';
  for (int i = integerDigits; i < 0; ++i) text[size++] = '0';
  for (int i = integerDigits > 0 ? integerDigits : 0; i < static_cast<int>(significant.size()); ++i)
    text[size++] = significant[i];
  toolkit::AppendRightAligned(out, std::string_view(text, size), Width);
}

}  // namespace kit::analysis
