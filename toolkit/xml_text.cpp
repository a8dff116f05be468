#include "toolkit/xml_text.h"

namespace kit::toolkit {

namespace {

// The length of the character at `at` when it is shown as "?", else 0. In
// UTF-8 a byte below 0x80 stands only for itself; U+0080..U+009F are C2 80
// to C2 9F, U+FFFE and U+FFFF are EF BF BE and EF BF BF.
std::size_t ShownAsQuestionMark(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  auto next = [&](std::size_t k) { return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0; };
  if (byte < 0x20) return byte == '\t' || byte == '\n' || byte == '\r' ? 0 : 1;
  if (byte == 0x7F) return 1;
  if (byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) return 2;
  if (byte == 0xEF && next(1) == 0xBF && (next(2) & 0xFE) == 0xBE) return 3;
  return 0;
}

}  // namespace

std::string XmlShownText(std::string_view utf8) {
  std::string shown;
  shown.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    if (const std::size_t length = ShownAsQuestionMark(utf8, at)) {
      shown += '?';
      at += length;
    } else {
      shown += utf8[at++];
    }
  }
  return shown;
}

}  // namespace kit::toolkit
