#include "experiment/stimulus_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "experiment/trial_layout.h"
#include "toolkit/errors.h"
#include "toolkit/line_ends.h"
#include "toolkit/shift_jis.h"

namespace kit::experiment {

namespace {

[[noreturn]] void Refuse(int line, std::string why) {
  throw toolkit::KitError(std::move(why), toolkit::InputPlace{line, {}, {}});
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A C0 control byte or DEL. In UTF-8 neither is ever part of a longer
// character; in Shift-JIS neither is ever a byte of a double-byte one.
bool IsControl(char byte) { return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F; }

// `text` with each control byte as \xNN, for a message.
std::string ShownWithControls(std::string_view text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string shown;
  for (char c : text) {
    if (!IsControl(c)) {
      shown += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    shown += "\\x";
    shown += Hex[byte >> 4];
    shown += Hex[byte & 0xF];
  }
  return shown;
}

std::string Path(const std::string& folder, std::string_view name) {
  return name.starts_with('/') || folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool NamesAPicture(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (std::string_view known : {"png", "jpg", "jpeg", "svg", "gif", "bmp", "webp"})
    if (extension == known) return true;
  return false;
}

// The picture file beside the stimulus file that a line without a tab ends
// in after a space (or an ideographic space), longest first, so a picture
// with spaces in its name is found whole. Empty when there is none. A line
// that is a picture's name and nothing else stays a label.
std::string TrailingPicture(std::string_view label, const std::string& folder) {
  constexpr std::string_view IdeographicSpace = "\xE3\x80\x80";
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == ' ') starts.push_back(i + 1);
    else if (label.substr(i).starts_with(IdeographicSpace)) starts.push_back(i + IdeographicSpace.size());
  }
  for (std::size_t start : starts) {
    const std::string_view tail = label.substr(start);
    if (tail.empty() || tail.front() == ' ' || !NamesAPicture(tail)) continue;
    if (IsRegularFile(Path(folder, tail))) return std::string(tail);
  }
  return {};
}

// Whether the label is drawn smaller than the others on the warned screen.
bool DrawnSmaller(std::string_view label, bool withPicture) {
  const int h = NameFontHeight(WarnedScreenHeight);
  if (withPicture) return EstimatedTextWidth(label, PictureLabelHeight(h)) > PictureBoxWidth(WarnedScreenWidth, h);
  return EstimatedTextWidth(label, h) > NameRoom(ComputeTrialLayout(WarnedScreenWidth, WarnedScreenHeight));
}

}  // namespace

StimulusSet ReadStimulusFile(std::string_view utf8, const std::string& folder, const ImageCheck& check,
                             std::vector<toolkit::KitError>* warnings) {
  StimulusSet set;
  std::vector<std::pair<std::string, int>> seen;  // label, line
  int lines = 0;
  toolkit::ForEachWrittenLine(utf8, [&](int number, std::string_view line) {
    lines = number;
    if (IsBlank(line) || line.starts_with('#')) return;
    if (!toolkit::IsUtf8(line)) Refuse(number, "the line is not UTF-8 text; save the stimulus file as UTF-8");

    const std::size_t tab = line.find('\t');
    const std::string_view label = line.substr(0, tab);
    if (IsBlank(label)) Refuse(number, "the label is empty");
    // A carriage return or Ctrl-Z in a label would end its line of the data
    // file early; any control byte is invisible to the subject.
    if (const std::size_t at = std::ranges::find_if(label, IsControl) - label.begin(); at < label.size())
      Refuse(number, "the label " + Quoted(ShownWithControls(label)) + " has a control character (" +
                         ShownWithControls(label.substr(at, 1)) + "); a label is printable text");
    if (toolkit::FromShiftJis(toolkit::ToShiftJis(label)) != label)
      Refuse(number, "the label " + Quoted(label) + " has characters that Shift-JIS cannot hold");
    for (const auto& [earlier, at] : seen)
      if (earlier == label) Refuse(number, "the label " + Quoted(label) + " is already that of line " + std::to_string(at));
    if (set.Count == MaxStimulusCount)
      Refuse(number, "more than " + std::to_string(MaxStimulusCount) + " stimuli; the analysis takes at most " +
                         std::to_string(MaxStimulusCount));

    std::string image;
    if (tab != std::string_view::npos) {
      const std::string_view path = line.substr(tab + 1);
      if (path.find('\t') != std::string_view::npos) Refuse(number, "more than one tab; a line is LABEL or LABEL<TAB>IMAGE");
      if (IsBlank(path)) Refuse(number, "no picture after the tab");
      image = Path(folder, path);
      struct stat info {};
      if (stat(image.c_str(), &info) != 0) Refuse(number, "the picture " + Quoted(path) + " does not exist");
      if (!S_ISREG(info.st_mode)) Refuse(number, "the picture " + Quoted(path) + " is not a file");
      if (std::string why = check(image); !why.empty())
        Refuse(number, "the picture " + Quoted(path) + " cannot be read: " + why);
    } else if (const std::string picture = TrailingPicture(label, folder); !picture.empty()) {
      Refuse(number, "the line ends in the picture " + Quoted(picture) +
                         " without a tab; separate the picture from the name with a TAB");
    }
    if (warnings != nullptr && DrawnSmaller(label, !image.empty()))
      warnings->emplace_back("the label " + Quoted(label) + " is too wide for its side of a " +
                                 std::to_string(WarnedScreenWidth) + " x " + std::to_string(WarnedScreenHeight) +
                                 " screen; there it is drawn smaller, and the other label of its pair too",
                             toolkit::InputPlace{number, {}, {}});
    ++set.Count;
    set.Names(set.Count) = toolkit::ToShiftJis(label);
    set.Images(set.Count) = image;
    seen.emplace_back(std::string(label), number);
  });
  if (set.Count < MinStimulusCount)
    Refuse(std::max(lines, 1), "only " + std::to_string(set.Count) + " stimul" + (set.Count == 1 ? "us" : "i") +
                       "; a study needs 2 to " + std::to_string(MaxStimulusCount));
  return set;
}

}  // namespace kit::experiment
