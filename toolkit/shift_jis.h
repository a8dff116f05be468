#pragma once

#include <string>
#include <string_view>

namespace kit::toolkit {

// UTF-8 to Shift-JIS (code page 932). A character that Shift-JIS cannot hold,
// and each byte that is not valid UTF-8, becomes "?".
std::string ToShiftJis(std::string_view utf8);

// Shift-JIS (code page 932) to UTF-8; a byte sequence that is not Shift-JIS
// becomes U+FFFD.
std::string FromShiftJis(std::string_view sjis);

// The first `count` characters of a UTF-8 text; a byte that is not valid UTF-8
// counts as one character, as ToShiftJis replaces it by one "?".
std::string_view FirstCharacters(std::string_view utf8, int count);

}  // namespace kit::toolkit
