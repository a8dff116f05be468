#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kit::toolkit {

// Calls each(number, line) for the lines of a UTF-8 text that a person
// writes (a stimulus file, a study file, instructions), numbered from 1: a
// byte-order mark at the start is dropped, a line ends at LF, and a CR just
// before the LF is not part of it. A last line without its LF is a line; an
// empty text has none.
template <typename Each>
void ForEachWrittenLine(std::string_view text, Each each) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    each(++number, line);
  }
}

// The lines of a text as an editor shows them, for the line numbers of
// messages: CR LF, a line feed alone and a carriage return alone each end one
// line, whatever a reader of the format takes as its line end. A file that
// uses one kind of line end throughout is numbered the same by every rule.
class EditorLines {
 public:
  enum class End { CrLf, Lf, Cr };

  // `text` stays in use: it must outlive this.
  explicit EditorLines(std::string_view text);

  // The line (1-based) that holds the byte at `offset`; an offset at the end of
  // the text is on the line after the last line end. Counted from the offset
  // asked before when it is not past this one, else from the start: a reader
  // that asks as it goes forward counts each byte once.
  int LineAt(std::size_t offset) const;

  // How many lines end with `end`, and the first of them (0 when none does).
  int Count(End end) const { return counts_[Index(end)]; }
  int FirstLine(End end) const { return firstLines_[Index(end)]; }

  // True when two or more kinds of line end occur.
  bool Mixed() const;
  // The kind of the text's first line end; CrLf for a text without one.
  End FirstEnd() const { return first_; }

  // "CR LF", "LF alone", "CR alone".
  static std::string_view Name(End end);
  // "40 lines end with CR LF, 2 with LF alone": every kind that occurs, the
  // kind of the first line end first.
  std::string Tally() const;

 private:
  static std::size_t Index(End end) { return static_cast<std::size_t>(end); }

  // The length of the line end at `at`, 0 where none is.
  std::size_t EndAt(std::size_t at) const;

  std::string_view text_;
  mutable std::size_t countedTo_ = 0;  // never between the CR and LF of one line end
  mutable int countedLine_ = 1;
  std::array<int, 3> counts_{};
  std::array<int, 3> firstLines_{};
  End first_ = End::CrLf;
};

}  // namespace kit::toolkit
