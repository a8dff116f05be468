#pragma once

#include <string>
#include <string_view>

namespace kit::toolkit {

// `utf8` as an SVG shows it: each character that XML 1.0 cannot hold (a C0
// control character other than tab, line feed and carriage return; U+FFFE
// and U+FFFF), not even as a character reference, becomes "?", and so does
// each other control character (DEL and U+0080 to U+009F), which XML takes
// but which no face draws and which a text engine may hand to a face of its
// own, splitting the text. Everything else, invalid UTF-8 included, stays
// as it is. A text that a label of a data file or a title may hold.
std::string XmlShownText(std::string_view utf8);

}  // namespace kit::toolkit
