/*
 * Converts between UTF-8 and code page 932 through iconv, and checks text for well-formed UTF-8 or
 * Shift-JIS. Each public function opens its own Converter and lets Convert run until iconv stops
 * at a sequence it cannot convert. It then either ends there, or skips that sequence, appends a
 * replacement and resumes. In UTF-8 the skip follows UTF-8 lead bytes, and in Shift-JIS it follows
 * Shift-JIS lead bytes.
 */
#include "toolkit/shift_jis.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace kit::toolkit {

namespace {

// One iconv descriptor per direction and call; conversions here are short texts.
class Converter {
 public:
  // iconv_open reports failure as (iconv_t)-1, so the constructor throws rather than keep a
  // descriptor that no call could use.
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much of `in` as it can, appending to `out`. Returns false when it
  // stopped at a sequence it cannot convert; `in` then starts at that sequence.
  bool Convert(std::string_view& in, std::string& out) {
    // When this buffer fills, iconv sets E2BIG; the loop flushes it and carries on from where the
    // input was left.
    char buffer[256];
    while (!in.empty()) {
      char* source = const_cast<char*>(in.data());
      std::size_t sourceLeft = in.size();
      char* target = buffer;
      std::size_t targetLeft = sizeof buffer;
      std::size_t result = iconv(cd_, &source, &sourceLeft, &target, &targetLeft);
      // errno is read at once, before append can change it.
      int error = errno;
      out.append(buffer, static_cast<std::size_t>(target - buffer));
      in.remove_prefix(in.size() - sourceLeft);
      if (result == static_cast<std::size_t>(-1) && error != E2BIG) {
        // Resets the descriptor's shift state, so the call after a skipped sequence starts clean.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return false;
      }
    }
    return true;
  }

 private:
  iconv_t cd_;
};

// Length of the UTF-8 sequence that starts `text`, or 1 when it is not valid.
std::size_t Utf8SequenceLength(std::string_view text) {
  auto lead = static_cast<unsigned char>(text[0]);
  // Lead bytes 0x80 to 0xC1 give length 0 and count as one bad byte, and so does a sequence cut
  // short by the end of the text.
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
  return length;
}

}  // namespace

std::string ToShiftJis(std::string_view utf8) {
  Converter converter("CP932", "UTF-8");
  std::string out;
  // Each failure adds one "?" and drops one sequence, or one byte when it is not valid, so the
  // loop always moves forward.
  while (!converter.Convert(utf8, out)) {
    out += '?';
    utf8.remove_prefix(Utf8SequenceLength(utf8));
  }
  return out;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // more is the number of continuation bytes; a stray continuation byte, 0xC0, 0xC1 or a lead
    // above 0xF4 gives -1.
    const int more = c < 0x80 ? 0 : c >= 0xC2 && c <= 0xDF ? 1 : (c & 0xF0) == 0xE0 ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
    if (more < 0 || text.size() - i <= static_cast<std::size_t>(more)) return false;
    // The mask keeps the lead's payload bits; E3 81 82 gives 0x3, then 0xC1, then 0x3042.
    std::uint32_t code = more == 0 ? c : c & (0x3Fu >> more);
    for (int k = 1; k <= more; ++k) {
      const auto d = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3F);
    }
    // Rejects overlong three- and four-byte forms, surrogates and values above U+10FFFF; a lead of
    // at least 0xC2 has already ruled out two-byte overlongs.
    if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
      return false;
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

bool IsShiftJis(std::string_view bytes) {
  Converter converter("UTF-8", "CP932");
  std::string out;
  return converter.Convert(bytes, out);
}

std::size_t ToShiftJisUpTo(std::string_view utf8, std::string& sjis) {
  Converter converter("CP932", "UTF-8");
  std::string_view rest = utf8;
  // Convert appends to sjis and leaves rest at the first sequence it could not convert, or empty,
  // so the difference is the number of bytes consumed.
  converter.Convert(rest, sjis);
  return utf8.size() - rest.size();
}

std::string FromShiftJis(std::string_view sjis) {
  Converter converter("UTF-8", "CP932");
  std::string out;
  while (!converter.Convert(sjis, out)) {
    out += "\xEF\xBF\xBD";
    auto lead = static_cast<unsigned char>(sjis[0]);
    // Lead bytes 0x81–0x9F and 0xE0–0xFC start a two-byte character, so both bytes go together; a
    // lead that is the last byte goes alone.
    bool doubleByte = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && sjis.size() >= 2;
    sjis.remove_prefix(doubleByte ? 2 : 1);
  }
  return out;
}

std::string_view FirstCharacters(std::string_view utf8, int count) {
  std::size_t end = 0;
  // A count of zero or less gives an empty view.
  for (int n = 0; n < count && end < utf8.size(); ++n) end += Utf8SequenceLength(utf8.substr(end));
  return utf8.substr(0, end);
}

}  // namespace kit::toolkit
