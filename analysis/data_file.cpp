#include "analysis/data_file.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/integer_text.h"
#include "toolkit/line_ends.h"
#include "toolkit/shift_jis.h"
#include "toolkit/text_encoding.h"

namespace kit::analysis {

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

// Text of the file for a message: blanks at both ends dropped, at most
// `MaxShown` bytes, converted to UTF-8, control bytes inside shown as spaces.
constexpr std::size_t MaxShown = 40;

std::string Shown(std::string_view bytes) {
  while (!bytes.empty() && IsBlank(bytes.front())) bytes.remove_prefix(1);
  while (!bytes.empty() && IsBlank(bytes.back())) bytes.remove_suffix(1);
  const bool cut = bytes.size() > MaxShown;
  std::string text = toolkit::FromShiftJis(cut ? bytes.substr(0, MaxShown) : bytes);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return cut ? text + "..." : text;
}

// The blank-separated tokens of a text.
std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    std::size_t start = at;
    while (at < text.size() && !IsBlank(text[at])) ++at;
    if (at > start) tokens.push_back(text.substr(start, at - start));
  }
  return tokens;
}

bool IsNumber(std::string_view token) { return token.size() <= MaxTokenLength && ParseInteger(token).has_value(); }

bool IsBlankText(std::string_view text) {
  for (char byte : text)
    if (!IsBlank(byte)) return false;
  return true;
}

// The byte-level reading operations over the content of one data file. The
// line of a position is the one an editor shows, whichever line end the
// reader goes by.
class DataCursor {
 public:
  explicit DataCursor(std::string_view content)
      : content_(content.substr(0, content.find(EndOfContent))),
        lineEnd_(content_.find(CarriageReturn) == std::string_view::npos ? LineFeed : CarriageReturn),
        lines_(content_) {}

  bool AtEnd() const { return position_ >= content_.size(); }
  int Line() const { return lines_.LineAt(position_); }
  const toolkit::EditorLines& Lines() const { return lines_; }
  std::string_view Content() const { return content_; }
  std::size_t Position() const { return position_; }
  bool LineFeedEndsLines() const { return lineEnd_ == LineFeed; }

  // The rest of the current line, up to and not including its line end.
  std::string_view ReadRestOfLine() {
    std::string_view text = PeekRestOfLine();
    position_ += text.size();
    return text;
  }

  std::string_view PeekRestOfLine() const {
    if (AtEnd()) return {};
    std::size_t end = content_.find(lineEnd_, position_);
    if (end == std::string_view::npos) end = content_.size();
    return content_.substr(position_, end - position_);
  }

  // At most two bytes of the current line, ending between characters: a
  // second byte that starts a double-byte character is left out.
  ShortLabel ReadLabel() {
    const std::size_t start = position_;
    while (position_ - start < 2 && !AtEnd() && content_[position_] != lineEnd_) ++position_;
    return ShortLabel::Cut(content_.substr(start, position_ - start));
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

  // Moves past blanks; true when the content ends there, so that no number follows.
  bool AtEndAfterBlanks() {
    while (!AtEnd() && IsBlank(content_[position_])) ++position_;
    return AtEnd();
  }

  // Skips blanks, then takes the token of non-blank bytes; 0 at the end of the
  // content. `expected()` says what the number is, for the error.
  template <class Expected>
  std::int32_t ReadNumber(const Expected& expected) {
    AtEndAfterBlanks();
    std::size_t start = position_;
    tokenLine_ = Line();
    while (!AtEnd() && !IsBlank(content_[position_])) ++position_;
    token_ = content_.substr(start, position_ - start);
    if (token_.empty()) return 0;
    std::optional<std::int32_t> value;
    if (token_.size() <= MaxTokenLength) value = ParseInteger(token_);
    if (!value) throw toolkit::InOutError(toolkit::io_code::InvalidNumber, LastToken(expected()));
    return *value;
  }

  // The last number's line and token (none at the end of the content), as the
  // user would see them.
  toolkit::InputPlace LastToken(std::string expected) const {
    toolkit::InputPlace place{tokenLine_, std::nullopt, std::move(expected)};
    if (!token_.empty())
      place.token = token_.size() > MaxTokenLength ? toolkit::FromShiftJis(token_.substr(0, MaxTokenLength)) + "..."
                                                   : toolkit::FromShiftJis(token_);
    return place;
  }
  int TokenLine() const { return tokenLine_; }

  // The first line from the position on that holds a non-blank byte, and its
  // text; line 0 when there is none.
  std::pair<int, std::string_view> NextNonBlankLine() {
    while (!AtEnd()) {
      int line = Line();
      std::string_view text = ReadRestOfLine();
      if (!IsBlankText(text)) return {line, text};
      SkipLineEnd();
    }
    return {0, {}};
  }

 private:
  std::string_view content_;
  char lineEnd_;
  toolkit::EditorLines lines_;
  std::size_t position_ = 0;
  int tokenLine_ = 1;
  std::string_view token_;
};

void CheckCount(const DataCursor& cursor, std::int32_t count, int limit, const char* what,
                const std::string& expected) {
  if (count >= 1 && count <= limit) return;
  throw DataFileError(std::string(what) + "の数 " + std::to_string(count) + " が範囲外です（1 から " +
                          std::to_string(limit) + " まで）",
                      cursor.LastToken(expected + " (1 to " + std::to_string(limit) + ")"));
}

std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A label line as kept beside its label: the line without the blanks at its end.
std::string WholeLabel(std::string_view line) {
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return std::string(line);
}

// Line ends of more than one kind from the slash line on, which starts at
// `dataStart`: the head lines before it are free text. The warning stands on
// the first line that ends otherwise than the slash line does.
void NoteMixedLineEnds(const DataCursor& cursor, std::size_t dataStart, DataFileReading& r) {
  const toolkit::EditorLines lines(cursor.Content().substr(dataStart));
  if (!lines.Mixed()) return;
  using End = toolkit::EditorLines::End;
  int line = 0;
  for (End end : {End::CrLf, End::Lf, End::Cr})
    if (end != lines.FirstEnd() && lines.Count(end) > 0 && (line == 0 || lines.FirstLine(end) < line))
      line = lines.FirstLine(end);
  line += cursor.Lines().LineAt(dataStart) - 1;
  std::string text = "the file mixes line ends (" + lines.Tally() + ")";
  if (lines.Count(End::Lf) > 0)
    text += ": in a file with a carriage return only a carriage return ends a line, so where a line feed stands "
            "alone the reader goes on as on the same line; line numbers here count every line end";
  r.warnings.push_back({line, std::move(text)});
}

// The warnings of labels that the plot could not tell apart, on the later
// one's line.
void NoteEqualLabels(const char* plural, const std::vector<int>& lines, const std::vector<std::string>& wholes,
                     const std::vector<ShortLabel>& labels, DataFileReading& r) {
  for (const EqualShortLabels& equal : FindEqualShortLabels(labels, lines))
    r.warnings.push_back({lines[equal.later],
                          EqualLabelsText(plural, static_cast<int>(equal.earlier + 1), static_cast<int>(equal.later + 1),
                                          labels[equal.later], lines[equal.earlier], lines[equal.later],
                                          Shown(wholes[equal.earlier]), Shown(wholes[equal.later]),
                                          "a label is the first two bytes of its line, make those differ")});
}

// The pieces of text whose encoding is looked at: runs of bytes from 0x40
// up, which split no character of either encoding (Shift-JIS's second bytes
// are 0x40 or above, UTF-8's bytes beyond ASCII 0x80 or above), that hold a
// byte beyond ASCII. The head lines, free text that the reader passes over,
// vote but are not refused for the encoding they are in.
void AddWords(std::string_view content, toolkit::EncodingEvidence& evidence) {
  const toolkit::EditorLines lines(content);
  // Where the first line that starts with "/" starts, after a byte-order mark.
  std::size_t headEnd = content.starts_with(toolkit::Utf8Mark) ? toolkit::Utf8Mark.size() : 0;
  while (headEnd < content.size() && content[headEnd] != '/') {
    const std::size_t end = content.find_first_of("\r\n", headEnd);
    if (end == std::string_view::npos) {
      headEnd = content.size();
      break;
    }
    headEnd = end + (content.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  for (std::size_t at = 0; at < content.size();) {
    if (static_cast<unsigned char>(content[at]) < 0x40) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    bool beyond = false;
    for (; at < content.size() && static_cast<unsigned char>(content[at]) >= 0x40; ++at)
      beyond = beyond || static_cast<unsigned char>(content[at]) > 0x7F;
    if (beyond) evidence.Add(content.substr(start, at - start), lines.LineAt(start), start >= headEnd);
  }
}

// Line `number` (1-based) of `content` as an editor numbers lines, without
// its line end and the blanks at its end.
std::string_view EditorLine(std::string_view content, int number) {
  std::size_t start = 0;
  for (int line = 1; line < number && start < content.size(); ++line) {
    const std::size_t end = content.find_first_of("\r\n", start);
    if (end == std::string_view::npos) return {};
    start = end + (content.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  std::size_t end = std::min(content.find_first_of("\r\n", start), content.size());
  while (end > start && IsBlank(content[end - 1])) --end;
  return content.substr(start, end - start);
}

// The warning for a file valid in both encodings, on the first label line
// beyond ASCII (subjects' before stimuli's, as in the file), or else on the
// first text beyond ASCII; first among the warnings, as it concerns the whole
// file. `bytes` are the file's as read.
void NoteValidInBoth(std::string_view bytes, const toolkit::EncodingChoice& choice, DataFileReading& r) {
  const std::string_view content = bytes.substr(0, bytes.find(EndOfContent));
  int line = 0;
  std::string_view text;
  auto consider = [&](int labelLine) {
    if (line != 0 || labelLine == 0) return;
    const std::string_view whole = EditorLine(content, labelLine);
    if (std::any_of(whole.begin(), whole.end(), [](char byte) { return static_cast<unsigned char>(byte) > 0x7F; })) {
      line = labelLine;
      text = whole;
    }
  };
  for (const DataFileReading::Subject& subject : r.subjects) consider(subject.labelLine);
  for (int labelLine : r.stimulusLabelLines) consider(labelLine);
  std::string what = "the label line";
  if (line == 0) {
    line = choice.validInBoth->line;
    text = choice.validInBoth->bytes;
    what = "the text";
  }
  r.warnings.insert(r.warnings.begin(), {line, toolkit::ValidInBothWarning(choice.encoding, what, text)});
}

}  // namespace

bool IsSlashLine(std::string_view text) { return !text.empty() && text[0] == '/'; }

std::vector<EqualShortLabels> FindEqualShortLabels(const std::vector<ShortLabel>& labels,
                                                   const std::vector<int>& lines) {
  std::vector<EqualShortLabels> equal;
  auto inFile = [&](std::size_t at) { return at >= lines.size() || lines[at] != 0; };
  for (std::size_t later = 1; later < labels.size(); ++later) {
    if (IsBlankText(labels[later].Bytes()) || !inFile(later)) continue;
    for (std::size_t earlier = 0; earlier < later; ++earlier) {
      if (labels[earlier].Bytes() != labels[later].Bytes() || !inFile(earlier)) continue;
      equal.push_back({earlier, later});
      break;
    }
  }
  return equal;
}

std::string EqualLabelsText(const char* plural, int earlier, int later, const ShortLabel& label, int earlierLine,
                            int laterLine, std::string_view earlierWhole, std::string_view laterWhole,
                            std::string_view rule) {
  return std::string(plural) + " " + std::to_string(earlier) + " and " + std::to_string(later) +
         " have the same label \"" + LabelForPerson(label) + "\" (lines " + std::to_string(earlierLine) + " and " +
         std::to_string(laterLine) + ": \"" + std::string(earlierWhole) + "\" and \"" + std::string(laterWhole) +
         "\"); " + std::string(rule);
}

std::string LabelForPerson(const ShortLabel& label) {
  std::string text = toolkit::FromShiftJis(label.Bytes());
  std::string shown;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 32) {
      static constexpr char Hex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += Hex[(c >> 4) & 0xF];
      shown += Hex[c & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string DataFileContent(std::string bytes, DataEncoding encoding, std::string* description,
                            toolkit::EncodingChoice* choice) {
  toolkit::EncodingChoice chosen;
  // The reader stops at Ctrl-Z; what follows is neither looked at nor converted.
  const std::string_view content = std::string_view(bytes).substr(0, bytes.find(EndOfContent));
  const bool marked = content.starts_with(toolkit::Utf8Mark);
  toolkit::EncodingEvidence evidence;
  if (encoding == DataEncoding::Detect) {
    toolkit::RefuseWideText(bytes, "the data file");
    if (marked) evidence.AddMark();
    AddWords(content, evidence);
  }
  chosen = evidence.Choose(encoding, toolkit::Encoding::ShiftJis);
  if (description != nullptr) *description = chosen.description;
  const toolkit::Encoding taken = chosen.encoding;
  if (choice != nullptr) *choice = std::move(chosen);
  if (taken == toolkit::Encoding::ShiftJis) return bytes;

  const std::string_view utf8 = marked ? content.substr(toolkit::Utf8Mark.size()) : content;
  std::string sjis;
  sjis.reserve(utf8.size());
  const std::size_t done = toolkit::ToShiftJisUpTo(utf8, sjis);
  if (done == utf8.size()) return sjis;

  const std::string_view rest = utf8.substr(done);
  const std::string_view character = toolkit::FirstCharacters(rest, 1);
  const bool isUtf8 = toolkit::IsUtf8(character);
  toolkit::InputPlace place{toolkit::EditorLines(utf8).LineAt(done), std::nullopt, {}};
  if (isUtf8) place.token = std::string(character);
  DataFileError error(isUtf8 ? "the data file holds a character that Shift-JIS cannot hold"
                             : "the data file is not UTF-8 text",
                      std::move(place));
  error.SetNote(isUtf8 ? "the file is read as UTF-8 and converted to Shift-JIS; replace the character"
                       : "the file is read as UTF-8, and the bytes there are not UTF-8");
  throw error;
}

void ReadDataFile(toolkit::TextInput& input, AnalysisWorkspace& workspace, DataFileReading* reading,
                  DataEncoding encoding) {
  DataFileReading local;
  DataFileReading& r = reading != nullptr ? *reading : local;
  r.file = input.Described();
  try {
    const std::string bytes = input.ReadAll(MaxDataFileSize);
    toolkit::EncodingChoice choice;
    const std::string content = DataFileContent(bytes, encoding, &r.encoding, &choice);
    ReadDataContent(content, workspace, &r);
    if (choice.validInBoth) NoteValidInBoth(bytes, choice, r);
  } catch (toolkit::KitError& error) {
    error.NameFile(input.Described());
    throw;
  }
}

void ReadDataContent(std::string_view content, AnalysisWorkspace& workspace, DataFileReading* reading) {
  DataFileReading local;
  DataFileReading& r = reading != nullptr ? *reading : local;
  DataCursor cursor(content);

  for (;;) {
    if (cursor.AtEnd()) {
      DataFileError error("見出しの終わりを示す \"/\" で始まる行がありません");
      error.SetNote("no line starts with \"/\" to end the head lines");
      throw error;
    }
    const std::size_t lineStart = cursor.Position();
    std::string_view text = cursor.ReadRestOfLine();
    cursor.SkipLineEnd();
    if (IsSlashLine(text)) {
      NoteMixedLineEnds(cursor, lineStart, r);
      break;
    }
  }

  const std::string stimuliExpected = "the number of stimuli on the count line";
  workspace.StimulusCount = cursor.ReadNumber([&] { return stimuliExpected; });
  r.stimulusCountLine = cursor.TokenLine();
  CheckCount(cursor, workspace.StimulusCount, MaxStimuli, "刺激", stimuliExpected);
  const std::string subjectsExpected = "the number of subjects on the count line";
  workspace.SubjectCount = cursor.ReadNumber([&] { return subjectsExpected; });
  r.subjectCountLine = cursor.TokenLine();
  CheckCount(cursor, workspace.SubjectCount, MaxSubjects, "被験者", subjectsExpected);
  cursor.SkipLineEnd();
  const bool merged = cursor.PeekRestOfLine() == MergedSubjectLinesNote;
  cursor.SkipLineEnd();
  cursor.SkipLineEnd();

  const int n = workspace.StimulusCount;
  const int N = workspace.SubjectCount;
  const int p = n * (n - 1) / 2;
  workspace.PairCount = p;

  const std::string counts = "(the count line says " + Plural(n, "stimulus", "stimuli") + " and " +
                             Plural(N, "subject", "subjects") + ")";
  bool endNoted = false;
  auto noteEnd = [&](const std::string& missing) {
    if (endNoted) return;
    endNoted = true;
    r.warnings.push_back({cursor.Line(), "the file ends before " + missing + " " + counts});
  };

  for (int s = 1; s <= N; ++s) {
    DataFileReading::Subject& subject = r.subjects.emplace_back();
    const std::string ofSubject = " of subject " + std::to_string(s);
    if (cursor.AtEnd()) {
      noteEnd("the label" + ofSubject);
    } else {
      subject.labelLine = cursor.Line();
      std::string_view line = cursor.PeekRestOfLine();
      subject.label = WholeLabel(line);
      std::vector<std::string_view> tokens = Tokens(line);
      // One number is a fair label ("01"); a row of them is a response line
      // that the responses above did not reach or ran past. The merge writes
      // the subject's number and the name, which may be a number too.
      const bool writtenByMerge = merged && line.starts_with(toolkit::IntegerText(s, 2, '0') + " ");
      if (!writtenByMerge && tokens.size() >= 2 && std::all_of(tokens.begin(), tokens.end(), IsNumber))
        r.warnings.push_back({subject.labelLine, "the label line" + ofSubject + " holds only numbers: \"" +
                                                     Shown(line) + "\"; responses above it may be missing or extra"});
    }
    const bool labelBlank = IsBlankText(cursor.PeekRestOfLine());
    workspace.SubjectLabels(s) = cursor.ReadLabel();
    cursor.SkipLineEnd();

    for (int k = 1; k <= p; ++k) {
      const bool missing = cursor.AtEndAfterBlanks();
      if (missing) noteEnd("response " + std::to_string(k) + ofSubject);
      workspace.Responses.Set(s, k, cursor.ReadNumber([&] {
        std::string expected = "response " + std::to_string(k) + ofSubject + ", whose label ";
        expected += labelBlank ? "line " + std::to_string(subject.labelLine) + " is blank"
                               : "\"" + LabelForPerson(workspace.SubjectLabels(s)) + "\" is on line " +
                                     std::to_string(subject.labelLine);
        if (subject.firstResponseLine != 0 && subject.firstResponseLine != cursor.TokenLine())
          expected += " and whose responses start on line " + std::to_string(subject.firstResponseLine);
        return expected;
      }));
      if (missing) continue;
      if (subject.firstResponseLine == 0) subject.firstResponseLine = cursor.TokenLine();
      subject.lastResponseLine = cursor.TokenLine();
    }
    // Words after the last response may be a note; a number there is a
    // response the count line has no pair for.
    if (p > 0 && subject.lastResponseLine != 0) {
      std::string_view rest = cursor.PeekRestOfLine();
      std::vector<std::string_view> left = Tokens(rest);
      if (!left.empty() && IsNumber(left.front())) {
        std::string text = "responses left over after the " + Plural(p, "response", "responses") + ofSubject +
                           ": \"" + Shown(rest) + "\" (" + Plural(n, "stimulus makes", "stimuli make") + " " +
                           Plural(p, "pair", "pairs") + ")";
        r.warnings.push_back({subject.lastResponseLine, std::move(text)});
      }
    }
    cursor.SkipLineEnd();
  }
  for (int i = 1; i <= n; ++i) {
    int line = 0;
    if (cursor.AtEnd()) noteEnd("stimulus label " + std::to_string(i));
    else line = cursor.Line();
    r.stimulusLabelLines.push_back(line);
    r.stimulusLabels.push_back(WholeLabel(cursor.PeekRestOfLine()));
    workspace.StimulusLabels(i) = cursor.ReadLabel();
    cursor.SkipLineEnd();
  }
  if (auto [line, text] = cursor.NextNonBlankLine(); line != 0)
    r.warnings.push_back({line, "text after the last stimulus label: \"" + Shown(text) + "\" " + counts});

  std::vector<int> lines;
  std::vector<std::string> wholes;
  std::vector<ShortLabel> labels;
  for (int s = 1; s <= N; ++s) {
    lines.push_back(r.subjects[static_cast<std::size_t>(s - 1)].labelLine);
    wholes.push_back(r.subjects[static_cast<std::size_t>(s - 1)].label);
    labels.push_back(workspace.SubjectLabels(s));
  }
  NoteEqualLabels("subjects", lines, wholes, labels, r);
  labels.clear();
  for (int i = 1; i <= n; ++i) labels.push_back(workspace.StimulusLabels(i));
  NoteEqualLabels("stimuli", r.stimulusLabelLines, r.stimulusLabels, labels, r);
}

std::string DataContent(const DataFileParts& parts) {
  const auto n = static_cast<std::int32_t>(parts.stimulusLabelLines.size());
  std::string out;
  auto line = [&out](std::string_view text) {
    out += text;
    out += "\r\n";
  };
  auto textLine = [&out](std::string_view text) {
    for (char byte : text)
      out += byte == CarriageReturn || byte == LineFeed || byte == EndOfContent ? '?' : byte;
    out += "\r\n";
  };
  for (const std::string& text : parts.head) {
    assert(!IsSlashLine(text));
    textLine(text);
  }
  line("/");
  toolkit::AppendInteger(out, n);
  out += ' ';
  toolkit::AppendInteger(out, parts.subjects.size());
  line("");
  for (const std::string& note : parts.notes) textLine(note);
  for (const DataFileParts::Subject& subject : parts.subjects) {
    assert(subject.responses.size() == static_cast<std::size_t>(n * (n - 1) / 2));
    textLine(subject.labelLine);
    for (std::size_t k = 0; k < subject.responses.size(); ++k) {
      if (k > 0) out += ' ';
      toolkit::AppendInteger(out, subject.responses[k]);
    }
    line("");
  }
  for (const std::string& label : parts.stimulusLabelLines) line(label);
  return out;
}

void WriteDataFile(toolkit::TextOutput& out, const DataFileParts& parts) { out.Write(DataContent(parts)); }

std::string DescribeWarning(const DataFileWarning& warning) {
  return "line " + std::to_string(warning.line) + ": " + warning.text;
}

std::string DescribeReading(const DataFileReading& reading, const AnalysisWorkspace& workspace) {
  std::string text;
  auto lines = [](int first, int last) {
    return first == last ? "line " + std::to_string(first)
                         : "lines " + std::to_string(first) + "-" + std::to_string(last);
  };
  if (reading.subjectCountLine == 0) return text;
  const int n = workspace.StimulusCount;
  text += Plural(n, "stimulus", "stimuli") + " and " + Plural(workspace.SubjectCount, "subject", "subjects") +
          " on the count line (" + lines(reading.stimulusCountLine, reading.subjectCountLine) + "): " +
          Plural(n * (n - 1) / 2, "response", "responses") + " per subject\n";
  int s = 0;
  for (const DataFileReading::Subject& subject : reading.subjects) {
    ++s;
    text += "subject " + std::to_string(s);
    if (subject.labelLine == 0) {
      text += ": not in the file\n";
      continue;
    }
    text += " \"" + LabelForPerson(workspace.SubjectLabels(s)) + "\": label on line " +
            std::to_string(subject.labelLine) + ", ";
    if (workspace.PairCount == 0) text += "no responses (one stimulus)";
    else if (subject.firstResponseLine == 0) text += "no responses read";
    else text += "responses on " + lines(subject.firstResponseLine, subject.lastResponseLine);
    text += "\n";
  }
  int i = 0;
  for (int line : reading.stimulusLabelLines) {
    ++i;
    text += "stimulus " + std::to_string(i);
    if (line == 0) text += ": not in the file\n";
    else text += " \"" + LabelForPerson(workspace.StimulusLabels(i)) + "\": line " + std::to_string(line) + "\n";
  }
  return text;
}

}  // namespace kit::analysis
