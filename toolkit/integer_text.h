#pragma once

#include <cstdint>
#include <string_view>

namespace kit::toolkit {

// The integer that `text` spells: spaces allowed before it, then an optional
// sign and decimal digits, nothing after them, the value within 32 bits.
// Anything else throws ConversionError with the text as it was given.
std::int32_t StrToInt(std::string_view text);

}  // namespace kit::toolkit
