#include "response_file_reader.h"

#include <algorithm>
#include <vector>

namespace {

using Reason = ResponseFileError::Reason;

constexpr int LineCount = 44;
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

std::string Field(std::int32_t value, int width) {
  std::string text = std::to_string(value);
  if (text.size() < static_cast<std::size_t>(width)) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

bool IsScheduleLine(std::string_view line) {
  return line.size() == 15 && IsNumberField(line.substr(0, 5)) && IsNumberField(line.substr(5, 10));
}

std::string CanonicalPairLine(bool seconds) {
  std::string line;
  for (int i = 1; i < StimulusCount; ++i)
    for (int j = i + 1; j <= StimulusCount; ++j) line += Field(seconds ? j : i, 3);
  return line;
}

// Line n of a complete file of this experiment for the subject `name`, except
// the responses of line 34.
std::string ExpectedLine(int n, std::string_view name) {
  if (n <= TrialCount) return Field(TrialSchedule(n).Left, 5) + Field(TrialSchedule(n).Right, 10);
  if (n == 29) return std::string(NameLabel).append(name);
  if (n == 31 || n == 32) return CanonicalPairLine(n == 32);
  if (n == 33) return std::string(name);
  if (n >= 36 && n <= 35 + StimulusCount) return std::string(StimulusNames(n - 35));
  return {};
}

// `text` can be the beginning of line n, which a file cut short ends with.
bool CanBeginLine(int n, std::string_view text, std::string_view name) {
  if (n == 29) return NameLabel.starts_with(text) || text.starts_with(NameLabel);
  if (n == 34) {
    if (text.size() > 3 * TrialCount) return false;
    for (std::size_t p = 0; p < text.size(); ++p)
      if (p % 3 == 2 ? text[p] != '1' && text[p] != '2' : text[p] != ' ') return false;
    return true;
  }
  return std::string_view(ExpectedLine(n, name)).starts_with(text);
}

}  // namespace

ResponseFileError::ResponseFileError(Reason reason, std::string message, int line)
    : KitError(std::move(message), InputPlace{line, {}, {}}), reason_(reason) {}

SubjectResponses ReadResponseFile(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string_view::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  std::string_view rest = bytes.substr(start);

  SubjectResponses result;
  std::string_view name;
  int present = static_cast<int>(std::min<std::size_t>(lines.size(), LineCount));
  for (int n = 1; n <= present; ++n) {
    std::string_view line = lines[static_cast<std::size_t>(n - 1)];
    if (n <= TrialCount) {
      if (line == ExpectedLine(n, name)) continue;
      if (IsScheduleLine(line))
        Fail(Reason::DifferentSchedule, "提示順序がこの実験のものと異なります", n);
      NotAResponseFile(n, "提示順序の行ではありません");
    } else if (n == TrialCount + 1) {
      if (line.starts_with(NameLabel)) {
        name = line.substr(NameLabel.size());
        continue;
      }
      if (IsScheduleLine(line))
        Fail(Reason::DifferentSchedule, "提示順序がこの実験のものより長くなっています", n);
      NotAResponseFile(n, "\"Subject Name = \" の行がありません");
    } else if (n == 31 || n == 32) {
      if (line != ExpectedLine(n, name)) NotAResponseFile(n, "対の順序の行ではありません");
    } else if (n == 33) {
      if (line != name) NotAResponseFile(n, "名前が 29 行目と異なります");
      result.SubjectName = std::string(line);
    } else if (n == 34) {
      bool valid = line.size() == 3 * TrialCount;
      for (int k = 1; valid && k <= TrialCount; ++k) {
        std::string_view item = line.substr(3 * static_cast<std::size_t>(k - 1), 3);
        valid = item == "  1" || item == "  2";
        if (valid) result.Responses(k) = item[2] - '0';
      }
      if (!valid) NotAResponseFile(n, "応答は 1 か 2 の 28 個です");
    } else if (n >= 36 && n <= 35 + StimulusCount) {
      if (line != StimulusNames(n - 35))
        Fail(Reason::DifferentStimulusSet, "刺激の名前がこの実験のものと異なります", n);
    } else if (!line.empty()) {
      // Lines 30, 35 and 44. A ninth name where 44 should be empty is another set.
      if (n == LineCount) Fail(Reason::DifferentStimulusSet, "刺激の名前がこの実験のものより多くあります", n);
      NotAResponseFile(n, "空行のはずです");
    }
  }

  if (lines.size() > LineCount || (lines.size() == LineCount && !rest.empty()))
    NotAResponseFile(LineCount + 1, "44 行目の後にも続きがあります");
  if (lines.size() < LineCount) {
    // A line cut short is the beginning of the line due there, perhaps with the
    // CR of its line end.
    std::string_view text = rest.ends_with('\r') ? rest.substr(0, rest.size() - 1) : rest;
    if (text.find_first_of("\r\n") != std::string_view::npos)
      NotAResponseFile(present + 1, "行の区切りが CR LF ではありません");
    if (!CanBeginLine(present + 1, text, name))
      NotAResponseFile(present + 1, "途中で切れた行がこの行の始まりと合いません");
    Fail(Reason::Incomplete,
         "応答ファイルが途中で終わっています（44 行のうち " + std::to_string(present) + " 行）", present + 1);
  }
  return result;
}
