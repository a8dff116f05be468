#include "experiment/response_file_reader.h"

#include <algorithm>
#include <set>
#include <vector>

#include "toolkit/integer_text.h"
#include "toolkit/line_ends.h"

namespace kit::experiment {

namespace {

using Reason = ResponseFileError::Reason;

constexpr std::string_view NameLabel = "Subject Name = ";

[[noreturn]] void Fail(Reason reason, std::string message, int line) {
  throw ResponseFileError(reason, std::move(message), line);
}

[[noreturn]] void NotAResponseFile(int line, const std::string& what) {
  Fail(Reason::NotAResponseFile, "応答ファイルの形式ではありません（" + what + "）", line);
}

// `width` bytes: spaces, then at least one digit.
bool IsNumberField(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  if (i == field.size()) return false;
  for (; i < field.size(); ++i)
    if (field[i] < '0' || field[i] > '9') return false;
  return true;
}

int NumberOf(std::string_view field) {
  int value = 0;
  for (char c : field)
    if (c != ' ') value = std::min(value * 10 + (c - '0'), 1000000);
  return value;
}

bool IsScheduleLine(std::string_view line) {
  return line.size() == 15 && IsNumberField(line.substr(0, 5)) && IsNumberField(line.substr(5, 10));
}

std::vector<std::string_view> SplitLines(std::string_view bytes, std::string_view& rest) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string_view::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  rest = bytes.substr(start);
  return lines;
}

// Line n of the CR LF lines of `bytes` as an editor numbers it, where a line
// feed or a carriage return alone also ends a line. Line lines.size() + 1 is
// the rest after the last CR LF; lines past it follow on.
class EditorLineOf {
 public:
  EditorLineOf(std::string_view bytes, const std::vector<std::string_view>& lines, std::string_view rest)
      : bytes_(bytes), lines_(lines), rest_(rest), editor_(bytes) {}

  int operator()(int n) const {
    const auto index = static_cast<std::size_t>(n - 1);
    if (index < lines_.size()) return editor_.LineAt(Offset(lines_[index]));
    const int restLine = editor_.LineAt(Offset(rest_));
    return restLine + static_cast<int>(index - lines_.size());
  }

 private:
  std::size_t Offset(std::string_view part) const { return static_cast<std::size_t>(part.data() - bytes_.data()); }

  std::string_view bytes_;
  const std::vector<std::string_view>& lines_;
  std::string_view rest_;
  toolkit::EditorLines editor_;
};

// A file refused for a line that does not fit is often one that an editor
// saved with other line ends than the experiment writes; the note says so.
template <class Reading>
SubjectResponses NotingLineEnds(std::string_view bytes, const Reading& read) {
  try {
    return read();
  } catch (ResponseFileError& error) {
    const toolkit::EditorLines lines(bytes);
    using End = toolkit::EditorLines::End;
    for (End end : {End::Lf, End::Cr})
      if (lines.Count(end) > 0) {
        error.SetNote("not every line ends with CR LF as the experiment writes them (" + lines.Tally() +
                      "); line numbers count every line end");
        break;
      }
    throw;
  }
}

// The lines of a complete file of the study with these stimuli and this
// order: m schedule lines, the name, an empty line, the pairs (two lines), the
// name, the responses, an empty line, n names, an empty line.
class Layout {
 public:
  Layout(const StimulusSet& stimuli, const TrialOrder& order) : stimuli_(stimuli), order_(order) {}

  int Trials() const { return order_.Trials; }
  int NameLine() const { return Trials() + 1; }
  int FirstsLine() const { return Trials() + 3; }
  int SecondsLine() const { return Trials() + 4; }
  int SecondNameLine() const { return Trials() + 5; }
  int ResponsesLine() const { return Trials() + 6; }
  int FirstStimulusLine() const { return Trials() + 8; }
  int LastStimulusLine() const { return Trials() + 7 + stimuli_.Count; }
  int LineCount() const { return Trials() + stimuli_.Count + 8; }

  // Line n for the subject `name`, except the responses.
  std::string Expected(int n, std::string_view name) const {
    if (n <= Trials()) return toolkit::IntegerText(order_.Entries(n).Left, 5) + toolkit::IntegerText(order_.Entries(n).Right, 10);
    if (n == NameLine()) return std::string(NameLabel).append(name);
    if (n == FirstsLine() || n == SecondsLine()) return CanonicalPairLine(n == SecondsLine());
    if (n == SecondNameLine()) return std::string(name);
    if (n >= FirstStimulusLine() && n <= LastStimulusLine()) return stimuli_.Names(n - FirstStimulusLine() + 1);
    return {};
  }

  // `text` can be the beginning of line n, which a file cut short ends with.
  bool CanBegin(int n, std::string_view text, std::string_view name) const {
    if (n == NameLine()) return NameLabel.starts_with(text) || text.starts_with(NameLabel);
    if (n == ResponsesLine()) {
      if (text.size() > 3 * static_cast<std::size_t>(Trials())) return false;
      for (std::size_t p = 0; p < text.size(); ++p)
        if (p % 3 == 2 ? text[p] != '1' && text[p] != '2' : text[p] != ' ') return false;
      return true;
    }
    return std::string_view(Expected(n, name)).starts_with(text);
  }

 private:
  std::string CanonicalPairLine(bool seconds) const {
    std::string line;
    for (int i = 1; i < stimuli_.Count; ++i)
      for (int j = i + 1; j <= stimuli_.Count; ++j) toolkit::AppendInteger(line, seconds ? j : i, 3);
    return line;
  }

  const StimulusSet& stimuli_;
  const TrialOrder& order_;
};

SubjectResponses Check(std::string_view bytes, const StimulusSet& stimuli, const TrialOrder& order) {
  std::string_view rest;
  const std::vector<std::string_view> lines = SplitLines(bytes, rest);
  const EditorLineOf at(bytes, lines, rest);
  const Layout layout(stimuli, order);
  const int lineCount = layout.LineCount();

  SubjectResponses result;
  result.Stimuli = stimuli;
  result.Order = order;
  std::string_view name;
  int present = static_cast<int>(std::min<std::size_t>(lines.size(), static_cast<std::size_t>(lineCount)));
  for (int n = 1; n <= present; ++n) {
    std::string_view line = lines[static_cast<std::size_t>(n - 1)];
    if (n <= layout.Trials()) {
      if (line == layout.Expected(n, name)) continue;
      if (IsScheduleLine(line))
        Fail(Reason::DifferentSchedule, "提示順序がこの実験のものと異なります", at(n));
      NotAResponseFile(at(n), "提示順序の行ではありません");
    } else if (n == layout.NameLine()) {
      if (line.starts_with(NameLabel)) {
        name = line.substr(NameLabel.size());
        continue;
      }
      if (IsScheduleLine(line))
        Fail(Reason::DifferentSchedule, "提示順序がこの実験のものより長くなっています", at(n));
      NotAResponseFile(at(n), "\"Subject Name = \" の行がありません");
    } else if (n == layout.FirstsLine() || n == layout.SecondsLine()) {
      if (line != layout.Expected(n, name)) NotAResponseFile(at(n), "対の順序の行ではありません");
    } else if (n == layout.SecondNameLine()) {
      if (line != name) NotAResponseFile(at(n), "名前が " + std::to_string(at(layout.NameLine())) + " 行目と異なります");
      result.SubjectName = std::string(line);
    } else if (n == layout.ResponsesLine()) {
      bool valid = line.size() == 3 * static_cast<std::size_t>(layout.Trials());
      for (int k = 1; valid && k <= layout.Trials(); ++k) {
        std::string_view item = line.substr(3 * static_cast<std::size_t>(k - 1), 3);
        valid = item == "  1" || item == "  2";
        if (valid) result.Responses(k) = item[2] - '0';
      }
      if (!valid) NotAResponseFile(at(n), "応答は 1 か 2 の " + std::to_string(layout.Trials()) + " 個です");
    } else if (n >= layout.FirstStimulusLine() && n <= layout.LastStimulusLine()) {
      if (line != layout.Expected(n, name))
        Fail(Reason::DifferentStimulusSet, "刺激の名前がこの実験のものと異なります", at(n));
    } else if (!line.empty()) {
      // The empty lines. One more name where the last should be empty is another set.
      if (n == lineCount) Fail(Reason::DifferentStimulusSet, "刺激の名前がこの実験のものより多くあります", at(n));
      NotAResponseFile(at(n), "空行のはずです");
    }
  }

  const auto count = static_cast<std::size_t>(lineCount);
  if (lines.size() > count || (lines.size() == count && !rest.empty()))
    NotAResponseFile(at(lineCount + 1), std::to_string(at(lineCount)) + " 行目の後にも続きがあります");
  if (lines.size() < count) {
    // A line cut short is the beginning of the line due there, perhaps with the
    // CR of its line end.
    std::string_view text = rest.ends_with('\r') ? rest.substr(0, rest.size() - 1) : rest;
    if (text.find_first_of("\r\n") != std::string_view::npos)
      NotAResponseFile(at(present + 1), "行の区切りが CR LF ではありません");
    if (!layout.CanBegin(present + 1, text, name))
      NotAResponseFile(at(present + 1), "途中で切れた行がこの行の始まりと合いません");
    Fail(Reason::Incomplete,
         "応答ファイルが途中で終わっています（" + std::to_string(lineCount) + " 行のうち " + std::to_string(present) +
             " 行）",
         at(present + 1));
  }
  return result;
}

// The study's response file: its schedule read from the head, then checked
// as a whole.
SubjectResponses ReadStudy(std::string_view bytes) {
  std::string_view rest;
  const std::vector<std::string_view> lines = SplitLines(bytes, rest);
  const EditorLineOf at(bytes, lines, rest);
  // The head: schedule lines up to the name line. Where there is none, or it
  // cannot be told yet, the file is checked as one of the eight fruits in their
  // fixed order, which names the first line that does not fit.
  std::size_t m = 0;
  while (m < lines.size() && IsScheduleLine(lines[m])) ++m;
  if (m == lines.size() || !lines[m].starts_with(NameLabel)) return ReadResponseFile(bytes);

  int n = MinStimulusCount;
  while (n < MaxStimulusCount && TrialCountFor(n) < static_cast<int>(m)) ++n;
  if (TrialCountFor(n) != static_cast<int>(m))
    Fail(Reason::DifferentSchedule,
         "提示順序が " + std::to_string(m) + " 行で、2 から 20 個の刺激の対の数ではありません",
         at(static_cast<int>(m) + 1));
  TrialOrder order;
  order.Stimuli = n;
  order.Trials = static_cast<int>(m);
  std::set<std::pair<int, int>> seen;
  for (int t = 1; t <= order.Trials; ++t) {
    const std::string_view line = lines[static_cast<std::size_t>(t - 1)];
    const int left = NumberOf(line.substr(0, 5)), right = NumberOf(line.substr(5, 10));
    if (left < 1 || left > n || right < 1 || right > n || left == right ||
        !seen.insert({std::min(left, right), std::max(left, right)}).second)
      Fail(Reason::DifferentSchedule,
           "提示順序が " + std::to_string(n) + " 個の刺激の対をひとつずつ示していません", at(t));
    order.Entries(t) = {left, right};
  }

  StimulusSet stimuli;
  stimuli.Count = n;
  const Layout layout(stimuli, order);
  for (int s = 1; s <= n; ++s) {
    const auto index = static_cast<std::size_t>(layout.FirstStimulusLine() + s - 2);
    if (index < lines.size()) stimuli.Names(s) = std::string(lines[index]);
    // A name cut short is taken as it stands, so that the file is Incomplete.
    if (index == lines.size()) stimuli.Names(s) = std::string(rest.ends_with('\r') ? rest.substr(0, rest.size() - 1) : rest);
  }
  return Check(bytes, stimuli, order);
}

}  // namespace

ResponseFileError::ResponseFileError(Reason reason, std::string message, int line)
    : toolkit::KitError(std::move(message), toolkit::InputPlace{line, {}, {}}), reason_(reason) {}

SubjectResponses ReadResponseFile(std::string_view bytes) {
  return NotingLineEnds(bytes, [&] { return Check(bytes, DesignedStimuli(), DesignedSchedule()); });
}

SubjectResponses ReadStudyResponseFile(std::string_view bytes) {
  return NotingLineEnds(bytes, [&] { return ReadStudy(bytes); });
}

}  // namespace kit::experiment