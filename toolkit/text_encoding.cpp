/*
 * Reads byte text as UTF-8 or as Shift-JIS and decides which of the two it is. CharacterAt decodes
 * one character in either encoding, using for Shift-JIS a CP932 table that iconv fills on first
 * use. ForEachCharacter, Utf8Of and Utf8Shown walk text with it, and Score turns a piece into its
 * validity plus the mean weight of its non-ASCII characters. EncodingEvidence::Add takes pieces
 * one at a time, counting which encoding each leans to and keeping the first piece of each kind;
 * Choose then names the encoding or throws EncodingError on mixed text. RefuseWideText separately
 * rejects text that looks like UTF-16 or UTF-32.
 */
#include "toolkit/text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "toolkit/csv.h"

namespace kit::toolkit {

namespace {

// Code page 932 as iconv has it, once per process: the character of each byte
// above 0x7F and of each double-byte code (0 where there is none), and the
// kind of each kanji by the part of the code page it is in.
class Cp932 {
 public:
  // One byte per entry so the 65536-entry kanji_ table stays small.
  enum Kanji : std::uint8_t { NotInCodePage, Level1, Level2, Extension };

  // The table is built on the first call under C++ static-local initialization; a throw when iconv
  // lacks CP932 reaches the caller, and the next call tries again.
  static const Cp932& Get() {
    static const Cp932 table;
    return table;
  }

  // The character of a single byte above 0x7F, 0 when it is not one.
  char32_t Single(unsigned char byte) const { return single_[byte]; }
  // The character of a lead and a trail byte, 0 when they are not one.
  char32_t Double(unsigned char lead, unsigned char trail) const {
    // The lead goes in the high byte, so the pair 0x88, 0x9F reads entry 0x889F.
    return double_[static_cast<std::size_t>(lead) << 8 | trail];
  }
  static bool IsLead(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }
  // Codes past the table, above U+FFFF, count as not in the code page.
  Kanji KanjiOf(char32_t code) const { return code < kanji_.size() ? static_cast<Kanji>(kanji_[code]) : NotInCodePage; }

 private:
  // Every single byte and every lead/trail pair is decoded once here, so later lookups need no
  // iconv call.
  Cp932() : single_(256, 0), double_(0x10000, 0), kanji_(0x10000, NotInCodePage) {
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert from CP932");
    // A sequence gives a character only when iconv takes all its bytes and writes exactly one
    // 4-byte UTF-32 unit; output of two characters, or of none, gives 0.
    auto decode = [cd](const unsigned char* bytes, std::size_t size) -> char32_t {
      char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
      std::size_t inLeft = size;
      unsigned char out[8];
      char* target = reinterpret_cast<char*>(out);
      std::size_t outLeft = sizeof out;
      const std::size_t result = iconv(cd, &in, &inLeft, &target, &outLeft);
      // Resets the conversion state so that a failed or partial sequence cannot affect the next
      // one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (result == static_cast<std::size_t>(-1) || inLeft != 0 || outLeft != 4) return 0;
      return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<std::uint32_t>(out[3]) << 24);
    };
    // Lead bytes stay 0 in single_, since they only begin two-byte codes.
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
      if (IsLead(static_cast<unsigned char>(byte))) continue;
      const unsigned char bytes[1] = {static_cast<unsigned char>(byte)};
      single_[byte] = decode(bytes, 1);
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsLead(static_cast<unsigned char>(lead))) continue;
      // Trail bytes run from 0x40 to 0xFC except 0x7F; every other pair stays 0.
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        const unsigned char bytes[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
        const char32_t code = decode(bytes, 2);
        double_[lead << 8 | trail] = code;
        const unsigned sjis = lead << 8 | trail;
        // Only ideograph codes outside private use are classed, and the first Shift-JIS code that
        // gives a character decides its kind. A code from 0x889F to 0x9872 is Level1, one from
        // 0x989F to 0xEAA4 is Level2, and any other is Extension.
        if (code >= 0x3400 && code <= 0xFAFF && (code < 0xE000 || code > 0xF8FF) && kanji_[code] == NotInCodePage)
          kanji_[code] = sjis >= 0x889F && sjis <= 0x9872   ? Level1
                         : sjis >= 0x989F && sjis <= 0xEAA4 ? Level2
                                                            : Extension;
      }
    }
    iconv_close(cd);
  }

  // Indexed by the byte itself, so bytes below 0x80 and lead bytes read 0.
  std::vector<char32_t> single_;
  std::vector<char32_t> double_;
  // Indexed by character code, up to 0xFFFF.
  std::vector<std::uint8_t> kanji_;
};

// How much a character beyond ASCII looks like one of a label, from 0 to 1.
double Weight(char32_t c) {
  if (c < 0xA0) return 0;  // C1 controls
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return 0.3;  // Latin-1 signs
  if (c < 0x100) return 0.8;  // Latin-1 letters
  if (c < 0x180) return 0.6;  // Latin Extended-A
  if (c < 0x370) return 0.1;  // Latin Extended-B, IPA, combining marks
  if (c < 0x500) return 0.6;  // Greek, Cyrillic
  if (c < 0x2000) return 0.1;  // Armenian, Hebrew, Arabic, ...: what two bytes of half-width katakana spell
  if (c < 0x2070) return 0.8;  // general punctuation: dashes, quotes, ellipsis
  if (c < 0x3000) return 0.4;  // signs, arrows, shapes
  if (c < 0x3100) return 1.0;  // Japanese punctuation, hiragana, katakana
  // Ideographs weigh by their place in CP932: Level1 most, then codes missing from it, then
  // Level2, then Extension.
  if ((c >= 0x3400 && c < 0xA000) || (c >= 0xF900 && c < 0xFB00)) {
    switch (Cp932::Get().KanjiOf(c)) {
      case Cp932::Level1: return 1.0;
      case Cp932::Level2: return 0.3;
      case Cp932::Extension: return 0.1;
      case Cp932::NotInCodePage: return 0.4;
    }
  }
  if (c >= 0xE000 && c < 0xF900) return 0;  // private use: Shift-JIS's own characters
  if (c >= 0xFF01 && c <= 0xFF5E) return 0.5;  // full-width letters and signs
  if (c >= 0xFF61 && c <= 0xFF9F) return 0.2;  // half-width katakana
  if (c >= 0xFFE0 && c <= 0xFFE6) return 0.5;  // full-width currency signs
  if (c == 0xFFFD) return 0;
  // Anything else, characters above U+FFFF included, weighs 0.4.
  return 0.4;
}

// Encodes c in one to four bytes; U+6797 gives E6 9E 97. Callers here never pass NoCharacter,
// which ForEachCharacter stops at and Utf8Shown replaces.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Lies above every Unicode value, so it cannot be mistaken for a character, U+0000 included.
constexpr char32_t NoCharacter = 0xFFFFFFFF;

// The character at `at` of `bytes` in `encoding` and how many bytes it takes;
// NoCharacter and the bytes to pass over where they are not that encoding's.
std::pair<char32_t, std::size_t> CharacterAt(std::string_view bytes, std::size_t at, Encoding encoding) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  const unsigned char lead = b[at];
  // ASCII bytes are the same character in both encodings.
  if (lead < 0x80) return {lead, 1};
  if (encoding == Encoding::ShiftJis) {
    const Cp932& table = Cp932::Get();
    if (!Cp932::IsLead(lead)) {
      const char32_t c = table.Single(lead);
      return {c == 0 ? NoCharacter : c, 1};
    }
    // A lead byte at the very end has no trail byte.
    if (at + 1 == size) return {NoCharacter, 1};
    const char32_t c = table.Double(lead, b[at + 1]);
    return {c == 0 ? NoCharacter : c, 2};
  }
  // more counts the continuation bytes the lead announces: one for 0xC2–0xDF, two for 0xE0–0xEF,
  // three for 0xF0–0xF4; every other byte above 0x7F gives -1.
  const int more = lead >= 0xC2 && lead <= 0xDF ? 1 : (lead & 0xF0) == 0xE0 ? 2 : lead >= 0xF0 && lead <= 0xF4 ? 3 : -1;
  // Too few bytes left fails: with a lead that needs three more at size - 2, size - at is 2, which
  // is not more than 3.
  if (more < 0 || size - at <= static_cast<std::size_t>(more)) return {NoCharacter, 1};
  // Keeps the lead's payload bits: 0x1F for one continuation byte, 0x0F for two, 0x07 for three.
  char32_t c = lead & (0x3Fu >> more);
  for (int k = 1; k <= more; ++k) {
    const unsigned char next = b[at + static_cast<std::size_t>(k)];
    if ((next & 0xC0) != 0x80) return {NoCharacter, 1};
    c = (c << 6) | (next & 0x3F);
  }
  // Rejects overlong three- and four-byte forms, surrogates and values past U+10FFFF. Two-byte
  // overlongs are already kept out by the 0xC2 lower bound on the lead.
  if ((more == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (more == 3 && (c < 0x10000 || c > 0x10FFFF)))
    return {NoCharacter, 1};
  return {c, static_cast<std::size_t>(more) + 1};
}

// Calls each(character) for the characters of `bytes` in `encoding`; false,
// having stopped, at bytes that are not that encoding's.
template <typename Each>
bool ForEachCharacter(std::string_view bytes, Encoding encoding, Each each) {
  // Stops at the first invalid character, so each is called only for the characters before it.
  for (std::size_t at = 0; at < bytes.size();) {
    const auto [c, length] = CharacterAt(bytes, at, encoding);
    if (c == NoCharacter) return false;
    each(c);
    at += length;
  }
  return true;
}

// Whether `bytes` are text in `encoding`, and the mean weight of the
// characters beyond ASCII they give there.
std::pair<bool, double> Score(std::string_view bytes, Encoding encoding) {
  // Only non-ASCII characters are averaged; weights 1.0 and 0.3 give 0.65. A piece that is invalid
  // or all ASCII scores 0.
  double sum = 0;
  int count = 0;
  const bool valid = ForEachCharacter(bytes, encoding, [&](char32_t c) {
    if (c < 0x80) return;
    sum += Weight(c);
    ++count;
  });
  return {valid, valid && count > 0 ? sum / count : 0};
}

bool BeyondAscii(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char byte) { return static_cast<unsigned char>(byte) > 0x7F; });
}

// A UTF-16 or UTF-32 form: its iconv name and its name for a person.
struct WideForm {
  const char* iconvName;
  const char* name;
};

std::optional<WideForm> WideFormOf(std::string_view bytes) {
  using namespace std::string_view_literals;
  constexpr WideForm Utf32Le{"UTF-32LE", "UTF-32 (little-endian)"}, Utf32Be{"UTF-32BE", "UTF-32 (big-endian)"},
      Utf16Le{"UTF-16LE", "UTF-16 (little-endian)"}, Utf16Be{"UTF-16BE", "UTF-16 (big-endian)"};
  // The UTF-32LE mark is tested before the UTF-16LE one because it also begins with FF FE.
  if (bytes.starts_with("\xFF\xFE\0\0"sv)) return Utf32Le;
  if (bytes.starts_with("\0\0\xFE\xFF"sv)) return Utf32Be;
  if (bytes.starts_with("\xFF\xFE"sv)) return Utf16Le;
  if (bytes.starts_with("\xFE\xFF"sv)) return Utf16Be;
  // Takes at most 4096 bytes, rounded down to a multiple of 4 so the UTF-32 check reads whole
  // units; 10 bytes give an 8-byte sample.
  const std::string_view sample = bytes.substr(0, std::min<std::size_t>(bytes.size(), 4096) / 4 * 4);
  const auto nuls = static_cast<std::size_t>(std::count(sample.begin(), sample.end(), '\0'));
  if (sample.empty() || nuls == 0) return std::nullopt;
  // Many means at least one NUL in four bytes, for example 2 NULs in 8.
  const bool many = nuls * 4 >= sample.size();
  auto everyUnit = [&](std::size_t a, std::size_t b) {
    for (std::size_t at = 0; at < sample.size(); at += 4)
      if (sample[at + a] != '\0' || sample[at + b] != '\0') return false;
    return true;
  };
  // UTF-32 needs both high bytes of every unit to be NUL: bytes 2 and 3 for little-endian, 0 and 1
  // for big-endian.
  if (many && everyUnit(2, 3)) return Utf32Le;
  if (many && everyUnit(0, 1)) return Utf32Be;
  // A UTF-16 line feed is 0A 00 at an even offset in little-endian, or 00 0A at an odd offset in
  // big-endian. If the line feeds fit neither pattern throughout, the text is not taken as wide.
  std::size_t lineFeeds = 0, little = 0, big = 0;
  for (std::size_t at = 0; at < sample.size(); ++at) {
    if (sample[at] != '\n') continue;
    ++lineFeeds;
    if (at % 2 == 0 && at + 1 < sample.size() && sample[at + 1] == '\0') ++little;
    if (at % 2 == 1 && sample[at - 1] == '\0') ++big;
  }
  if (lineFeeds > 0) {
    if (little == lineFeeds) return Utf16Le;
    if (big == lineFeeds) return Utf16Be;
    return std::nullopt;
  }
  // With no line feeds, at least 90% of the NULs must fall at odd offsets for little-endian, or at
  // even offsets for big-endian; 9 odd NULs out of 10 is little-endian.
  std::size_t odd = 0;
  for (std::size_t at = 1; at < sample.size(); at += 2) odd += sample[at] == '\0';
  if (many && odd * 10 >= nuls * 9) return Utf16Le;
  if (many && (nuls - odd) * 10 >= nuls * 9) return Utf16Be;
  return std::nullopt;
}

// The text of a piece for a message, read in `encoding`: at most 40 bytes.
std::string Shown(std::string_view bytes, Encoding encoding) { return CellShown(Utf8Shown(bytes, encoding)); }

Encoding Other(Encoding encoding) { return encoding == Encoding::Utf8 ? Encoding::ShiftJis : Encoding::Utf8; }

}  // namespace

std::string_view EncodingName(Encoding encoding) { return encoding == Encoding::Utf8 ? "UTF-8" : "Shift-JIS"; }

// Names the option that forces the encoding, for use in messages.
std::string EncodingOption(Encoding encoding) {
  return encoding == Encoding::Utf8 ? "--encoding utf-8" : "--encoding shift-jis";
}

void RefuseWideText(std::string_view start, std::string_view what) {
  // A UTF-8 byte-order mark settles that the text is not wide.
  if (start.starts_with(Utf8Mark)) return;
  const std::optional<WideForm> wide = WideFormOf(start);
  if (!wide) return;
  EncodingError error(std::string(what) + " is " + wide->name + " text, which is not read");
  error.SetNote(std::string("save it as UTF-8 or Shift-JIS text (in a spreadsheet, not as \"Unicode Text\"), or "
                            "convert it: iconv -f ") +
                wide->iconvName + " -t UTF-8 FILE > NEWFILE");
  throw error;
}

// Scores the piece in each encoding independently; the piece may be valid in both, in one, or in
// neither.
PieceReading ReadPiece(std::string_view bytes) {
  const auto [utf8, utf8Score] = Score(bytes, Encoding::Utf8);
  const auto [shiftJis, shiftJisScore] = Score(bytes, Encoding::ShiftJis);
  return {utf8, shiftJis, utf8Score, shiftJisScore};
}

// UTF-8 is only checked and then returned as it is. Shift-JIS is decoded and re-encoded into a
// buffer of 1.5 times the input, which matches two-byte codes that each become three UTF-8 bytes.
std::optional<std::string> Utf8Of(std::string_view bytes, Encoding encoding) {
  if (encoding == Encoding::Utf8) {
    if (!ForEachCharacter(bytes, encoding, [](char32_t) {})) return std::nullopt;
    return std::string(bytes);
  }
  std::string text;
  text.reserve(bytes.size() * 3 / 2);
  if (!ForEachCharacter(bytes, encoding, [&](char32_t c) { AppendUtf8(text, c); })) return std::nullopt;
  return text;
}

// Does not fail: each invalid sequence becomes U+FFFD and each control below a space becomes a
// space.
std::string Utf8Shown(std::string_view bytes, Encoding encoding) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const auto [c, length] = CharacterAt(bytes, at, encoding);
    AppendUtf8(text, c == NoCharacter ? U'\uFFFD' : c < 0x20 ? U' ' : c);
    at += length;
  }
  return text;
}

void EncodingEvidence::Add(std::string_view bytes, int line, bool read) {
  // Pure ASCII reads the same in both encodings, so it adds no evidence.
  if (!BeyondAscii(bytes)) return;
  const PieceReading reading = ReadPiece(bytes);
  if (!firstBeyondAscii_) firstBeyondAscii_ = TextPiece{line, std::string(bytes)};
  // allValid_ stays true for an encoding only while every non-ASCII piece so far is valid in it.
  allValid_[Index(Encoding::Utf8)] = allValid_[Index(Encoding::Utf8)] && reading.utf8;
  allValid_[Index(Encoding::ShiftJis)] = allValid_[Index(Encoding::ShiftJis)] && reading.shiftJis;
  // A piece valid in neither encoding leans to neither.
  if (!reading.utf8 && !reading.shiftJis) return;
  const bool both = reading.utf8 && reading.shiftJis;
  // A piece valid in both leans to Shift-JIS only when its Shift-JIS score beats the UTF-8 score
  // by at least 0.2: 0.9 against 0.6 leans Shift-JIS, while 0.7 against 0.6 leans UTF-8.
  const Encoding leaning = !reading.utf8                                                ? Encoding::ShiftJis
                           : both && reading.shiftJisScore >= reading.utf8Score + 0.2 ? Encoding::ShiftJis
                                                                                        : Encoding::Utf8;
  ++leaning_[Index(leaning)];
  if (!firstLeaning_[Index(leaning)]) firstLeaning_[Index(leaning)] = TextPiece{line, std::string(bytes)};
  for (Encoding in : {Encoding::Utf8, Encoding::ShiftJis}) {
    const double score = in == Encoding::Utf8 ? reading.utf8Score : reading.shiftJisScore;
    const double other = in == Encoding::Utf8 ? reading.shiftJisScore : reading.utf8Score;
    // A piece is odd for an encoding if it is valid only in the other one. A piece valid in both
    // is odd when the other encoding scores at least 0.9 and this one at least 0.25 less:
    // Shift-JIS 1.0 against UTF-8 0.6 is odd for UTF-8. Only pieces added with read set are kept.
    const bool odd = !both ? leaning != in : other >= 0.9 && score <= other - 0.25;
    if (odd && read && !firstOdd_[Index(in)]) firstOdd_[Index(in)] = TextPiece{line, std::string(bytes)};
  }
}

// With marked_ set the answer is UTF-8. Otherwise it is whichever encoding more pieces lean to,
// and fallback on a tie, which includes the case of no leaning pieces at all.
Encoding EncodingEvidence::Leading(Encoding fallback) const {
  if (marked_) return Encoding::Utf8;
  const long long utf8 = leaning_[Index(Encoding::Utf8)], shiftJis = leaning_[Index(Encoding::ShiftJis)];
  return utf8 > shiftJis ? Encoding::Utf8 : shiftJis > utf8 ? Encoding::ShiftJis : fallback;
}

EncodingChoice EncodingEvidence::Choose(TextEncoding given, Encoding fallback) const {
  EncodingChoice choice;
  // An encoding given by the caller is taken without looking at the evidence.
  if (given != TextEncoding::Detect) {
    choice.encoding = given == TextEncoding::Utf8 ? Encoding::Utf8 : Encoding::ShiftJis;
    choice.description = std::string(EncodingName(choice.encoding)) + " (as given)";
    return choice;
  }
  const Encoding chosen = Leading(fallback);
  choice.encoding = chosen;
  const std::string name(EncodingName(chosen));
  const std::size_t in = Index(chosen), other = Index(Other(chosen));
  // An odd piece for the chosen encoding means the file mixes encodings. It is thrown with that
  // piece shown in the other encoding, next to the mark or the first piece that leaned to the
  // chosen one.
  if (const std::optional<TextPiece>& odd = firstOdd_[in]) {
    const Encoding oddEncoding = Other(chosen);
    std::string expected = name + " text, as ";
    if (marked_) expected += "the byte-order mark at the start of the file says";
    else if (firstLeaning_[in]) expected += "on line " + std::to_string(firstLeaning_[in]->line) + " (\"" +
                                            Shown(firstLeaning_[in]->bytes, chosen) + "\") and most of the file";
    else expected += "the rest of the file";
    expected += ", not " + std::string(EncodingName(oddEncoding));
    EncodingError error("the data file mixes UTF-8 and Shift-JIS text",
                        InputPlace{odd->line, Shown(odd->bytes, oddEncoding), std::move(expected)});
    error.SetNote("this text reads as " + std::string(EncodingName(oddEncoding)) +
                  "; save the whole file in one encoding");
    throw error;
  }
  if (marked_) {
    choice.description = "UTF-8 (it starts with a UTF-8 byte-order mark)";
  } else if (!firstBeyondAscii_ || (leaning_[0] == 0 && leaning_[1] == 0)) {
    choice.description = name;
  } else if (allValid_[in] && allValid_[other]) {
    choice.description = name + " (it is " + std::string(EncodingName(Other(chosen))) +
                         " text too, but reads as " + name + ")";
    choice.validInBoth = firstBeyondAscii_;
  } else if (chosen == Encoding::Utf8 && allValid_[in]) {
    choice.description = "UTF-8 (it is UTF-8 text and not Shift-JIS text)";
  } else {
    choice.description = name;
  }
  return choice;
}

// Shows the piece as read both ways and names the option for the other reading; for chosen UTF-8
// that option is --encoding shift-jis.
std::string ValidInBothWarning(Encoding chosen, std::string_view what, std::string_view bytes) {
  const Encoding other = Other(chosen);
  return "the file is valid UTF-8 and valid Shift-JIS, and is read as " + std::string(EncodingName(chosen)) +
         ", as its text reads: " + std::string(what) + " \"" + Shown(bytes, chosen) + "\" would be \"" +
         Shown(bytes, other) + "\" in " + std::string(EncodingName(other)) + " (" + EncodingOption(other) +
         " reads it so)";
}

}  // namespace kit::toolkit
