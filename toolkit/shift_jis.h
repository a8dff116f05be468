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

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view text);

// True when every byte sequence of `bytes` is a character of code page 932.
bool IsShiftJis(std::string_view bytes);

// UTF-8 to Shift-JIS (code page 932) without replacement: the whole text is
// converted into `sjis` and the result is the size of `utf8`, or the
// conversion stops at the first character that code page 932 lacks (or the
// first byte that is not UTF-8) and the result is that character's offset.
std::size_t ToShiftJisUpTo(std::string_view utf8, std::string& sjis);

// The first `count` characters of a UTF-8 text; a byte that is not valid UTF-8
// counts as one character, as ToShiftJis replaces it by one "?".
std::string_view FirstCharacters(std::string_view utf8, int count);

}  // namespace kit::toolkit
