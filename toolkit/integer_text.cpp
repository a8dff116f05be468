/*
 * Parses a 32-bit signed integer strictly and pads text on the left to a field width.
 */
#include "toolkit/integer_text.h"

#include <charconv>

#include "toolkit/errors.h"

namespace kit::toolkit {

std::int32_t StrToInt(std::string_view text) {
  std::string_view rest = text;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  // Read as a magnitude so that the most negative value has a way in.
  std::uint32_t magnitude = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude);
  constexpr std::uint32_t largest = INT32_MAX;
  // "-2147483648" reads as 2147483648, one past INT32_MAX, which only a minus sign allows. "",
  // "-", "+-5" and " 7 " all throw, because from_chars takes no sign and nothing may follow the
  // digits.
  if (rest.empty() || error != std::errc() || end != rest.data() + rest.size() ||
      magnitude > largest + (negative ? 1 : 0))
    throw ConversionError(text);
  // The negation is done in unsigned arithmetic, so 2147483648 becomes INT32_MIN without signed
  // overflow.
  return negative ? static_cast<std::int32_t>(0 - magnitude) : static_cast<std::int32_t>(magnitude);
}

void AppendRightAligned(std::string& out, std::string_view text, int width, char fill) {
  if (width > 0 && text.size() < static_cast<std::size_t>(width))
    out.append(static_cast<std::size_t>(width) - text.size(), fill);
  out += text;
}

}  // namespace kit::toolkit
