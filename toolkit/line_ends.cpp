/*
 * Counts and numbers line ends of three kinds, with CR LF taken as one end. The constructor
 * tallies every kind in a single pass. LineAt walks the text forward from a cached position and
 * restarts from the beginning only when asked about an earlier offset.
 */
#include "toolkit/line_ends.h"

#include <algorithm>

namespace kit::toolkit {

EditorLines::EditorLines(std::string_view text) : text_(text) {
  int line = 1;
  bool seen = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    End end;
    if (text[at] == '\r') {
      end = at + 1 < text.size() && text[at + 1] == '\n' ? End::CrLf : End::Cr;
      // Skipping the LF keeps a CR LF from also being counted as an LF end.
      if (end == End::CrLf) ++at;
    } else if (text[at] == '\n') {
      end = End::Lf;
    } else {
      continue;
    }
    if (!seen) first_ = end;
    seen = true;
    if (counts_[Index(end)]++ == 0) firstLines_[Index(end)] = line;
    ++line;
  }
}

std::size_t EditorLines::EndAt(std::size_t at) const {
  if (text_[at] == '\n') return 1;
  if (text_[at] != '\r') return 0;
  return at + 1 < text_.size() && text_[at + 1] == '\n' ? 2 : 1;
}

int EditorLines::LineAt(std::size_t offset) const {
  if (offset < countedTo_) {
    countedTo_ = 0;
    countedLine_ = 1;
  }
  // A line end counts once the offset is past all of it.
  while (countedTo_ < text_.size()) {
    const std::size_t length = EndAt(countedTo_);
    if (countedTo_ + std::max<std::size_t>(length, 1) > offset) break;
    if (length > 0) ++countedLine_;
    countedTo_ += std::max<std::size_t>(length, 1);
  }
  return countedLine_;
}

bool EditorLines::Mixed() const {
  return std::count_if(counts_.begin(), counts_.end(), [](int count) { return count > 0; }) > 1;
}

std::string_view EditorLines::Name(End end) {
  switch (end) {
    case End::CrLf: return "CR LF";
    case End::Lf: return "LF alone";
    case End::Cr: return "CR alone";
  }
  return {};
}

std::string EditorLines::Tally() const {
  std::string text;
  auto add = [&](End end) {
    const int count = counts_[Index(end)];
    if (count == 0) return;
    if (text.empty()) text = std::to_string(count) + (count == 1 ? " line ends with " : " lines end with ");
    else text += ", " + std::to_string(count) + " with ";
    text += Name(end);
  };
  // When there are no line ends, the first kind has a count of 0, so the text stays empty.
  add(first_);
  for (End end : {End::CrLf, End::Lf, End::Cr})
    if (end != first_) add(end);
  return text;
}

}  // namespace kit::toolkit
