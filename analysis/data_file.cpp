#include "data_file.h"

#include <cstdint>
#include <optional>

#include "shift_jis.h"

namespace {

constexpr char CarriageReturn = 13;
constexpr char LineFeed = 10;
constexpr char EndOfContent = 26;  // Ctrl-Z
constexpr std::size_t MaxTokenLength = 32;

bool IsBlank(char byte) { return static_cast<unsigned char>(byte) <= 32; }

int DigitValue(char byte, int base) {
  int value = byte >= '0' && byte <= '9'   ? byte - '0'
              : byte >= 'a' && byte <= 'f' ? byte - 'a' + 10
              : byte >= 'A' && byte <= 'F' ? byte - 'A' + 10
                                           : 99;
  return value < base ? value : -1;
}

// A 32-bit signed integer: [+|-] then decimal digits, or hexadecimal digits
// after "$", "x", "X", "0x" or "0X". Anything else, a trailing comma included,
// is not a number.
std::optional<std::int32_t> ParseInteger(std::string_view token) {
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  int base = 10;
  if (token.starts_with("0x") || token.starts_with("0X")) {
    base = 16;
    token.remove_prefix(2);
  } else if (token.starts_with('$') || token.starts_with('x') || token.starts_with('X')) {
    base = 16;
    token.remove_prefix(1);
  }
  if (token.empty()) return std::nullopt;
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t magnitude = 0;
  for (char byte : token) {
    int digit = DigitValue(byte, base);
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// The byte-level reading operations over the content of one data file.
class DataCursor {
 public:
  explicit DataCursor(std::string_view content)
      : content_(content.substr(0, content.find(EndOfContent))),
        lineEnd_(content_.find(CarriageReturn) == std::string_view::npos ? LineFeed
                                                                         : CarriageReturn) {}

  bool AtEnd() const { return position_ >= content_.size(); }

  // The rest of the current line, up to and not including its line end.
  std::string_view ReadRestOfLine() {
    std::size_t end = content_.find(lineEnd_, position_);
    if (end == std::string_view::npos) end = content_.size();
    std::string_view text = content_.substr(position_, end - position_);
    position_ = end;
    return text;
  }

  // At most two bytes of the current line.
  ShortLabel ReadLabel() {
    ShortLabel label;
    while (label.length < 2 && !AtEnd() && content_[position_] != lineEnd_)
      label.bytes[label.length++] = content_[position_++];
    return label;
  }

  // Past the next line end; with a carriage return, a line feed that follows it too.
  void SkipLineEnd() {
    std::size_t end = content_.find(lineEnd_, position_);
    if (end == std::string_view::npos) {
      position_ = content_.size();
      return;
    }
    position_ = end + 1;
    if (lineEnd_ == CarriageReturn && !AtEnd() && content_[position_] == LineFeed) ++position_;
  }

  // Skips blanks, then takes the token of non-blank bytes; 0 at the end of the content.
  std::int32_t ReadNumber() {
    while (!AtEnd() && IsBlank(content_[position_])) ++position_;
    std::size_t start = position_;
    lastTokenStart_ = start;
    while (!AtEnd() && !IsBlank(content_[position_])) ++position_;
    if (start == position_) return 0;
    std::string_view token = content_.substr(start, position_ - start);
    std::optional<std::int32_t> value;
    if (token.size() <= MaxTokenLength) value = ParseInteger(token);
    if (!value) throw InOutError(io_code::InvalidNumber, Where(start, token));
    return *value;
  }

  // The line of the token at `start` and the token as the user would see it.
  InputPlace Where(std::size_t start, std::string_view token) const {
    std::string shown = token.size() > MaxTokenLength
                            ? FromShiftJis(token.substr(0, MaxTokenLength)) + "..."
                            : FromShiftJis(token);
    return {LineAt(start), shown};
  }

  InputPlace WhereLastToken() const { return {LineAt(lastTokenStart_), std::nullopt}; }

 private:
  int LineAt(std::size_t offset) const {
    int line = 1;
    for (std::size_t i = 0; i < offset && i < content_.size(); ++i)
      if (content_[i] == lineEnd_) ++line;
    return line;
  }

  std::string_view content_;
  char lineEnd_;
  std::size_t position_ = 0;
  std::size_t lastTokenStart_ = 0;
};

void CheckCount(const DataCursor& cursor, std::int32_t count, int limit, const char* what) {
  if (count >= 1 && count <= limit) return;
  throw DataFileError(std::string(what) + "の数 " + std::to_string(count) + " が範囲外です（1 から " +
                          std::to_string(limit) + " まで）",
                      cursor.WhereLastToken());
}

}  // namespace

bool IsSlashLine(std::string_view text) { return !text.empty() && text[0] == '/'; }

void ReadDataFile(TextInput& input, AnalysisWorkspace& workspace) {
  ReadDataContent(input.ReadAll(), workspace);
}

void ReadDataContent(std::string_view content, AnalysisWorkspace& workspace) {
  DataCursor cursor(content);

  for (;;) {
    if (cursor.AtEnd())
      throw DataFileError("見出しの終わりを示す \"/\" で始まる行がありません");
    std::string_view text = cursor.ReadRestOfLine();
    cursor.SkipLineEnd();
    if (IsSlashLine(text)) break;
  }

  workspace.StimulusCount = cursor.ReadNumber();
  CheckCount(cursor, workspace.StimulusCount, MaxStimuli, "刺激");
  workspace.SubjectCount = cursor.ReadNumber();
  CheckCount(cursor, workspace.SubjectCount, MaxSubjects, "被験者");
  cursor.SkipLineEnd();
  cursor.SkipLineEnd();
  cursor.SkipLineEnd();

  const int n = workspace.StimulusCount;
  const int p = n * (n - 1) / 2;
  workspace.PairCount = p;

  for (int s = 1; s <= workspace.SubjectCount; ++s) {
    workspace.SubjectLabels(s) = cursor.ReadLabel();
    cursor.SkipLineEnd();
    for (int k = 1; k <= p; ++k) workspace.Responses(s, k) = cursor.ReadNumber();
    cursor.SkipLineEnd();
  }
  for (int i = 1; i <= n; ++i) {
    workspace.StimulusLabels(i) = cursor.ReadLabel();
    cursor.SkipLineEnd();
  }
}
