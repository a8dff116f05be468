#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/errors.h"

namespace kit::toolkit {

// Which of the two encodings a file that a person saved is read in: Shift-JIS
// (code page 932, what Japanese systems save) or UTF-8. A text file of the kit
// is one or the other; this finds which, from how its text reads.

enum class Encoding { ShiftJis, Utf8 };

// How a file's bytes are taken: as the file shows (Detect), or as the user says.
enum class TextEncoding { Detect, ShiftJis, Utf8 };

// "Shift-JIS", "UTF-8".
std::string_view EncodingName(Encoding encoding);

// "--encoding shift-jis", the option that reads a file in `encoding`.
std::string EncodingOption(Encoding encoding);

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

// Text whose encoding the kit does not read, or that mixes the two it reads.
class EncodingError : public KitError {
 public:
  using KitError::KitError;
};

// Refuses UTF-16 and UTF-32 text, naming which, when the start of a file shows
// it: the byte-order mark of one; else, in the first 4096 bytes (whole 4-byte
// units), at least a quarter NUL bytes where characters up to U+FFFF have them
// in UTF-32 (bytes 3 and 4 of every unit little-endian, 1 and 2 big-endian);
// else line feeds that are all a UTF-16 unit ("\n" then NUL at an even offset,
// little-endian; NUL then "\n" big-endian), or without a line feed at least a
// quarter NUL bytes, nine in ten of them at odd offsets (little-endian) or at
// even ones (big-endian). Text in UTF-8 or Shift-JIS holds no NUL byte, and
// Japanese text in UTF-16 few: "一" is U+4E00. `what` names the file in the
// message: "the data file". A start that is the UTF-8 mark is never refused.
void RefuseWideText(std::string_view start, std::string_view what);

// How a piece of text (a label, a name, a word) reads in each encoding: whether
// its bytes are that encoding's, and how much the characters they give look
// like a label's, from 0 to 1: the mean over its characters beyond ASCII of a
// weight by kind (hiragana, katakana, the common kanji of JIS level 1 and
// Japanese punctuation 1; Latin letters 0.8; kanji of level 2 0.3; half-width
// katakana 0.2; C1 controls and private-use characters 0; ...). Text that one
// encoding reads is mostly read by the other as rare kanji, half-width
// katakana and odd letters, which score low.
struct PieceReading {
  bool utf8 = false;
  bool shiftJis = false;
  double utf8Score = 0;
  double shiftJisScore = 0;
};
PieceReading ReadPiece(std::string_view bytes);

// The text of a piece in UTF-8, read in `encoding`; none when its bytes are not
// that encoding's.
std::optional<std::string> Utf8Of(std::string_view bytes, Encoding encoding);

// The same for a message: bytes that are not that encoding's become U+FFFD,
// control characters spaces.
std::string Utf8Shown(std::string_view bytes, Encoding encoding);

// A piece of a file with its line, for messages.
struct TextPiece {
  int line = 0;
  std::string bytes;
};

// What the reading of a file chose, and why, for a person.
struct EncodingChoice {
  Encoding encoding = Encoding::ShiftJis;
  // "UTF-8 (it starts with a UTF-8 byte-order mark)", "Shift-JIS (as given)".
  std::string description;
  // Set when the encoding was detected in text valid in both encodings that
  // holds more than ASCII: the first piece beyond ASCII, which reads
  // differently in the two. The reader warns of the choice with a label.
  std::optional<TextPiece> validInBoth;
};

// The pieces of a file's text one by one, and the encoding they read in. Each
// piece beyond ASCII leans to an encoding: the only one whose bytes it is, or,
// when it is both's, Shift-JIS where that reads 0.2 better and else UTF-8
// (bytes beyond ASCII that happen to be valid UTF-8 are rare in other text).
// A piece is odd in an encoding when its bytes are not that encoding's but the
// other's, or when the other reads it as ordinary text (0.9 or more) and this
// one clearly worse (by 0.25 or more): a label pasted in from a file in the
// other encoding. Only the first pieces of each kind are kept, so a file of any
// length can be looked at as it streams.
class EncodingEvidence {
 public:
  // A UTF-8 byte-order mark at the start of the file: UTF-8, whatever follows.
  void AddMark() { marked_ = true; }
  // A piece of the file's text on `line`; pieces of ASCII alone say nothing.
  // A piece that the reader passes over (`read` false: a free-text head)
  // leans like any other but is never refused as odd.
  void Add(std::string_view bytes, int line, bool read = true);

  // The encoding the pieces so far lean to, `fallback` when none does: for
  // showing text before the choice.
  Encoding Leading(Encoding fallback) const;

  // With `given` Detect: UTF-8 for a marked file, else the encoding the
  // most pieces lean to, `fallback` when as many lean to each (text of ASCII
  // alone). A piece odd in the chosen encoding is refused as a mix of the two
  // (EncodingError: the line of the first, the piece as it reads in the other
  // encoding, where the first piece of the chosen one is). With ShiftJis or
  // Utf8, that encoding "(as given)".
  EncodingChoice Choose(TextEncoding given, Encoding fallback) const;

 private:
  static std::size_t Index(Encoding encoding) { return encoding == Encoding::Utf8 ? 1 : 0; }

  bool marked_ = false;
  std::array<long long, 2> leaning_{};  // the pieces leaning to each
  std::array<bool, 2> allValid_{true, true};
  std::optional<TextPiece> firstBeyondAscii_;
  std::array<std::optional<TextPiece>, 2> firstLeaning_;
  std::array<std::optional<TextPiece>, 2> firstOdd_;  // odd in each encoding
};

// The warning for a choice made in text valid in both encodings: which was
// chosen, how `what` ("the label") reads both ways, and the option that reads
// the file the other way.
std::string ValidInBothWarning(Encoding chosen, std::string_view what, std::string_view bytes);

}  // namespace kit::toolkit
