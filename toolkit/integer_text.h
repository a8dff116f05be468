#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace kit::toolkit {

// The integer that `text` spells: spaces allowed before it, then an optional
// sign and decimal digits, nothing after them, the value within 32 bits.
// Anything else throws ConversionError with the text as it was given.
std::int32_t StrToInt(std::string_view text);

// The field rule of the kit's files: `text` right-aligned in a field of
// `width`, filled on the left with `fill`; text wider than the field is
// written in full, never cut.
void AppendRightAligned(std::string& out, std::string_view text, int width, char fill = ' ');

// A whole number in decimal digits, "-" before a negative one, by the field
// rule above; no locale is involved. A fill of '0' is for numbers that are not
// negative: the fill goes before the sign.
template <std::integral Integer>
  requires(!std::same_as<Integer, bool>)
void AppendInteger(std::string& out, Integer value, int width = 0, char fill = ' ') {
  static_assert(sizeof(Integer) <= 8);
  char digits[24];  // any 64-bit value with its sign
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  AppendRightAligned(out, std::string_view(digits, static_cast<std::size_t>(end - digits)), width, fill);
}

template <std::integral Integer>
  requires(!std::same_as<Integer, bool>)
std::string IntegerText(Integer value, int width = 0, char fill = ' ') {
  std::string text;
  AppendInteger(text, value, width, fill);
  return text;
}

}  // namespace kit::toolkit
