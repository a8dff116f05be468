#include "analysis/long_format.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "toolkit/csv.h"
#include "toolkit/integer_text.h"
#include "toolkit/shift_jis.h"
#include "toolkit/text_encoding.h"

namespace kit::analysis {

namespace {

constexpr std::array<std::string_view, 4> NeededColumns = {"subject", "left_label", "right_label", "choice"};

// The columns of the stimulus numbers, where a file has them as wendro's logs
// do: the stimuli are then numbered by them.
constexpr std::string_view LeftNumberColumn = "left";
constexpr std::string_view RightNumberColumn = "right";

// How the report and the plot cut a label, for the warning of two that are one so.
constexpr std::string_view LongFormatCutNote = "the report and the plot show the first two bytes of a label in "
                                               "Shift-JIS, make those differ";

// How much of the start of a file is looked at for UTF-16 and UTF-32.
constexpr std::size_t StartLookedAt = 4096;

// A label without the spaces and tabs at its ends, which are no byte of a
// Shift-JIS or UTF-8 character beyond ASCII.
inline std::string_view Trimmed(std::string_view label) {
  while (!label.empty() && (label.front() == ' ' || label.front() == '\t')) label.remove_prefix(1);
  while (!label.empty() && (label.back() == ' ' || label.back() == '\t')) label.remove_suffix(1);
  return label;
}

bool AllEmpty(const std::vector<std::string_view>& fields) {
  return std::all_of(fields.begin(), fields.end(), [](std::string_view field) { return field.empty(); });
}

// The pairs of up to MaxStimuli stimuli in an order that does not depend on n:
// pair (i, j), i < j, at (j-1)(j-2)/2 + (i-1). The pairs of the first m
// stimuli come first, m(m-1)/2 of them, so a subject's row grows at its end
// when a stimulus is met. The report's order, (1,2), (1,3), ..., (n-1,n), is
// set once n is known at the end.
constexpr int TriangleIndex(int i, int j) { return (j - 1) * (j - 2) / 2 + (i - 1); }
constexpr int PairsOf(int stimuli) { return stimuli * (stimuli - 1) / 2; }

// A subject's answer to a pair while the file is read, a byte: not judged
// yet, or which of the pair's two stimuli (in order of first appearance) was
// chosen, or a tie.
enum Answer : std::int8_t { NotJudged = 0, FirstChosen = 1, SecondChosen = 2, Tied = 3 };

// The response code of an answer in the workspace (ResponseRows), by the
// answer: as read, and for a pair that the stimuli's numbers turn round.
constexpr std::array<std::int8_t, 4> Codes = {NotJudged, 1, 2, static_cast<std::int8_t>(ResponseRows::Tie)};
constexpr std::array<std::int8_t, 4> TurnedCodes = {NotJudged, 2, 1, static_cast<std::int8_t>(ResponseRows::Tie)};

std::string Quoted(std::string_view text) { return "\"" + toolkit::CellShown(text) + "\""; }

std::string Lines(int first, int last) {
  return first == last ? "line " + toolkit::IntegerText(first)
                       : "lines " + toolkit::IntegerText(first) + "-" + toolkit::IntegerText(last);
}

std::string Plural(std::int64_t count, const char* one, const char* many) {
  return toolkit::IntegerText(count) + " " + (count == 1 ? one : many);
}

[[noreturn]] void Fail(std::string message, int line, std::optional<std::string> token, std::string expected) {
  throw LongFormatError(std::move(message), toolkit::InputPlace{line, std::move(token), std::move(expected)});
}

// Up to eight bytes of a label, loaded whole (no byte stored and read back):
// its first eight, or for a shorter one two overlapping halves, or for one
// of up to three bytes its first, middle and last. With the length, all of a
// label of up to eight bytes.
inline std::uint64_t KeyOf(std::string_view label) {
  const char* const bytes = label.data();
  const std::size_t size = label.size();
  if (size >= 8) {
    std::uint64_t head;
    std::memcpy(&head, bytes, 8);
    return head;
  }
  if (size >= 4) {
    std::uint32_t first;
    std::uint32_t last;
    std::memcpy(&first, bytes, 4);
    std::memcpy(&last, bytes + size - 4, 4);
    return first | static_cast<std::uint64_t>(last) << 32;
  }
  if (size == 0) return 0;
  return static_cast<unsigned char>(bytes[0]) | static_cast<unsigned>(static_cast<unsigned char>(bytes[size / 2])) << 8 |
         static_cast<unsigned>(static_cast<unsigned char>(bytes[size - 1])) << 16;
}

// a == b, without a call to compare the bytes of eight or fewer.
inline bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return a.size() <= 8 ? KeyOf(a) == KeyOf(b) : std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// The stimuli met so far, found by label: an open-addressed table of 64
// places for at most 20 labels. A place keeps its label's length and key
// (KeyOf), so that a label of up to eight bytes is told by two comparisons of
// numbers; a longer one is compared whole after them.
class StimulusIndex {
 public:
  // The stimulus (1-based) of `label`, or 0.
  int Find(std::string_view label) const {
    const std::uint64_t key = KeyOf(label);
    for (std::size_t at = Hash(label, key);; at = (at + 1) % Places) {
      const Place& place = places_[at];
      if (place.stimulus == 0) return 0;
      if (place.key == key && place.size == label.size() &&
          (label.size() <= 8 || labels_[static_cast<std::size_t>(place.stimulus - 1)] == label))
        return place.stimulus;
    }
  }
  void Add(std::string_view label, int stimulus) {
    const std::uint64_t key = KeyOf(label);
    std::size_t at = Hash(label, key);
    while (places_[at].stimulus != 0) at = (at + 1) % Places;
    places_[at] = {key, label.size(), stimulus};
    labels_[static_cast<std::size_t>(stimulus - 1)] = label;
  }

 private:
  struct Place {
    std::uint64_t key = 0;
    std::size_t size = 0;
    int stimulus = 0;  // 0: an empty place
  };
  static constexpr std::size_t Places = 64;
  static_assert(Places > 2 * MaxStimuli);
  // The key, the last eight bytes of a longer label and the length, folded
  // so that every byte reaches the low half and mixed by one multiplication;
  // the top six bits of the product choose the place.
  static std::size_t Hash(std::string_view label, std::uint64_t key) {
    std::uint64_t tail = 0;
    if (label.size() > 8) std::memcpy(&tail, label.data() + label.size() - 8, 8);
    std::uint64_t mixed = key ^ (tail << 29 | tail >> 35) ^ label.size();
    mixed ^= mixed >> 32;
    mixed ^= mixed >> 16;
    return static_cast<std::size_t>((mixed * 0x9E3779B97F4A7C15u) >> 58);
  }
  std::array<Place, Places> places_{};
  std::array<std::string, MaxStimuli> labels_;
};

// The subjects met, found by name: their names one after another in one
// string, and an open-addressed table of their places, at most half full. A
// subject costs its name's bytes and some 24 bytes more.
class SubjectIndex {
 public:
  int Count() const { return static_cast<int>(ends_.size()); }
  std::string_view Name(int s) const {
    const std::size_t begin = s == 0 ? 0 : ends_[static_cast<std::size_t>(s - 1)];
    return std::string_view(bytes_).substr(begin, ends_[static_cast<std::size_t>(s)] - begin);
  }
  // The place (0-based) of `name`, or -1 when it has not been met.
  int Find(std::string_view name, std::uint32_t hash) const {
    if (slots_.empty()) return -1;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const std::int32_t slot = slots_[at];
      if (slot == 0) return -1;
      const int s = slot - 1;
      if (hashes_[static_cast<std::size_t>(s)] == hash && Name(s) == name) return s;
    }
  }
  // Adds a name not met before, at place Count().
  void Add(std::string_view name, std::uint32_t hash) {
    if (2 * (ends_.size() + 1) > slots_.size()) Grow();
    bytes_.append(name);
    ends_.push_back(bytes_.size());
    hashes_.push_back(hash);
    Place(ends_.size() - 1);
  }
  static std::uint32_t Hash(std::string_view name) {
    const std::size_t hash = std::hash<std::string_view>{}(name);
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
  }

 private:
  void Place(std::size_t s) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hashes_[s] & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = static_cast<std::int32_t>(s + 1);
  }
  void Grow() {
    slots_.assign(slots_.empty() ? 64 : 2 * slots_.size(), 0);
    for (std::size_t s = 0; s < ends_.size(); ++s) Place(s);
  }

  std::string bytes_;
  std::vector<std::size_t> ends_;      // where each name ends in bytes_
  std::vector<std::uint32_t> hashes_;  // each name's hash
  std::vector<std::int32_t> slots_;    // a place + 1, or 0 where free; a power of two of them
};

// Each subject met: where its rows are and how many pairs it has judged.
struct SubjectRows {
  int firstLine = 0;
  int lastLine = 0;
  int judged = 0;
};

// The most subjects: their places are 32-bit numbers.
constexpr int MaxLongSubjects = std::numeric_limits<std::int32_t>::max() - 1;

class LongReader {
 public:
  LongReader(toolkit::CsvRecordReader& records, LongFormatReading& reading, DataEncoding encoding)
      : records_(records), r_(reading), given_(encoding) {}

  void Read(AnalysisWorkspace& workspace, IncompleteSubjects incomplete) {
    const std::string_view start = records_.Start(StartLookedAt);
    toolkit::RefuseWideText(start, "the data file");
    if (start.starts_with(toolkit::Utf8Mark)) evidence_.AddMark();
    try {
      ReadHeader();
      while (records_.Next()) {
        const std::vector<std::string_view>& fields = records_.Fields();
        // Blank rows at the end are passed over, as spreadsheets write them;
        // one with rows after it is read, and refused, where it stands.
        if (fields[0].empty() && AllEmpty(fields)) {
          if (blankLine_ == 0) {
            blankLine_ = records_.Line();
            blankCells_ = fields.size();
          }
          continue;
        }
        if (blankLine_ != 0) ReadRow(std::vector<std::string_view>(blankCells_), blankLine_);
        ReadRow(fields, records_.Line());
      }
      Finish(workspace, incomplete);
    } catch (const toolkit::KitError&) {
      if (r_.stimuli.empty()) Publish(Shown());
      throw;
    }
  }

 private:
  void ReadHeader() {
    if (!records_.Next())
      Fail("the file is empty", 1, std::nullopt,
           "a header row naming the columns subject, left_label, right_label and choice");
    r_.headerLine = records_.Line();
    for (std::string_view field : records_.Fields()) header_.emplace_back(field);
    int* const columns[] = {&r_.subjectColumn, &r_.leftColumn, &r_.rightColumn, &r_.choiceColumn};
    for (std::size_t c = 0; c < NeededColumns.size(); ++c) {
      for (std::size_t at = 0; at < header_.size() && *columns[c] < 0; ++at)
        if (header_[at] == NeededColumns[c]) *columns[c] = static_cast<int>(at);
      if (*columns[c] < 0)
        Fail("a column that is needed is missing", r_.headerLine, std::nullopt,
             "a column named \"" + std::string(NeededColumns[c]) +
                 "\" in the header (the long format needs subject, left_label, right_label and choice)");
    }
    for (std::size_t at = 0; at < header_.size(); ++at) {
      if (header_[at] == LeftNumberColumn && leftNumberColumn_ < 0) leftNumberColumn_ = static_cast<int>(at);
      if (header_[at] == RightNumberColumn && rightNumberColumn_ < 0) rightNumberColumn_ = static_cast<int>(at);
    }
    if (leftNumberColumn_ < 0 || rightNumberColumn_ < 0) leftNumberColumn_ = rightNumberColumn_ = -1;
    r_.numbered = leftNumberColumn_ >= 0;
  }

  // A row equal to the header; in logs joined with `cat`, each file's header
  // may start with its own byte-order mark.
  bool IsHeader(const std::vector<std::string_view>& fields) const {
    std::string_view first = fields[0];
    if (first.starts_with(toolkit::Utf8Mark)) first.remove_prefix(toolkit::Utf8Mark.size());
    if (!Same(first, header_[0])) return false;
    for (std::size_t at = 1; at < fields.size(); ++at)
      if (fields[at] != header_[at]) return false;
    return true;
  }

  // The encoding text is shown in before the choice: the one the file leans to so far.
  toolkit::Encoding Shown() const {
    if (given_ != DataEncoding::Detect)
      return given_ == DataEncoding::Utf8 ? toolkit::Encoding::Utf8 : toolkit::Encoding::ShiftJis;
    return evidence_.Leading(toolkit::Encoding::Utf8);
  }

  // A cell in UTF-8 for a message.
  std::string Text(std::string_view bytes) const {
    const toolkit::Encoding encoding = decided_ ? encoding_ : Shown();
    if (std::optional<std::string> text = toolkit::Utf8Of(bytes, encoding)) return std::move(*text);
    return toolkit::Utf8Shown(bytes, encoding);
  }
  std::string QuotedCell(std::string_view bytes) const { return Quoted(Text(bytes)); }

  // ", in the row of subject "S"", for the messages about a row.
  std::string OfSubject(std::string_view subject) const { return ", in the row of subject " + QuotedCell(subject); }

  void ReadRow(const std::vector<std::string_view>& fields, int line) {
    if (fields.size() != header_.size()) {
      std::string expected = Plural(static_cast<std::int64_t>(header_.size()), "cell", "cells") +
                             ", one for each column of the header";
      if (static_cast<std::size_t>(r_.subjectColumn) < fields.size())
        expected += OfSubject(fields[static_cast<std::size_t>(r_.subjectColumn)]);
      Fail("a row has " + Plural(static_cast<std::int64_t>(fields.size()), "cell", "cells") + " where the header has " +
               toolkit::IntegerText(header_.size()),
           line, std::nullopt, std::move(expected));
    }
    if (IsHeader(fields)) {
      if (fields[0].starts_with(toolkit::Utf8Mark)) evidence_.Add(toolkit::Utf8Mark, line);
      ++r_.repeatedHeaders;
      return;
    }
    const std::string_view subject = fields[static_cast<std::size_t>(r_.subjectColumn)];
    const std::string_view leftLabel = fields[static_cast<std::size_t>(r_.leftColumn)];
    const std::string_view rightLabel = fields[static_cast<std::size_t>(r_.rightColumn)];
    const std::string_view choice = fields[static_cast<std::size_t>(r_.choiceColumn)];

    const int left = Stimulus(leftLabel, "left_label", subject, line);
    const int right = Stimulus(rightLabel, "right_label", subject, line);
    if (left == right)
      Fail("the two labels of a row are one", line, toolkit::CellShown(Text(Trimmed(leftLabel))),
           "two different stimuli in left_label and right_label" + OfSubject(subject));
    if (r_.numbered) {
      Number(left, fields[static_cast<std::size_t>(leftNumberColumn_)], LeftNumberColumn, "left_label", subject, line);
      Number(right, fields[static_cast<std::size_t>(rightNumberColumn_)], RightNumberColumn, "right_label", subject,
             line);
    }
    const int first = left < right ? left : right;
    const int second = left < right ? right : left;
    Answer given;
    if (Same(choice, "left"))
      given = left == first ? FirstChosen : SecondChosen;
    else if (Same(choice, "right"))
      given = right == first ? FirstChosen : SecondChosen;
    else if (Same(choice, "tie"))
      given = Tied;
    else
      Fail("a choice that is neither left nor right", line, toolkit::CellShown(Text(choice)),
           "left or right in the choice column" + OfSubject(subject));

    const int s = SubjectNumber(subject, line);
    SubjectRows& rows = subjects_[static_cast<std::size_t>(s)];
    std::int8_t& answer = answers_[static_cast<std::size_t>(s) * stride_ + static_cast<std::size_t>(TriangleIndex(first, second))];
    if (answer != NotJudged)
      Fail("a subject judged a pair twice", line, std::nullopt,
           "one judgement of " + QuotedCell(raw_[first - 1]) + " and " + QuotedCell(raw_[second - 1]) +
               " by subject " + QuotedCell(subject) + ", whose rows start on line " +
               toolkit::IntegerText(rows.firstLine));
    answer = given;
    ++rows.judged;
    rows.lastLine = line;
    ++r_.judgements;
    if (given == Tied) ++r_.ties;
  }

  // The stimulus of a label, a new one when it is met for the first time.
  // Labels that differ only by spaces at their ends are one stimulus.
  [[gnu::always_inline]] int Stimulus(std::string_view cell, const char* column, std::string_view subject, int line) {
    const std::string_view label = Trimmed(cell);
    if (const int found = index_.Find(label); found != 0) {
      const auto at = static_cast<std::size_t>(found - 1);
      // The cell is its first spelling unless either has spaces at its ends.
      if ((cell.size() != label.size() || padded_[at]) && !variants_[at] && cell != forms_[at])
        variants_[at] = Variant{std::string(cell), line};
      return found;
    }
    return NewStimulus(cell, label, column, subject, line);
  }

  // A label not met before (an empty one is never met).
  [[gnu::noinline]] int NewStimulus(std::string_view cell, std::string_view label, const char* column,
                                    std::string_view subject, int line) {
    if (label.empty())
      Fail("a stimulus label is empty", line, std::nullopt,
           std::string("a label in the ") + column + " column" + OfSubject(subject));
    if (raw_.size() == static_cast<std::size_t>(MaxStimuli))
      Fail("more than " + toolkit::IntegerText(MaxStimuli) + " stimuli", line, toolkit::CellShown(Text(label)),
           "one of the " + toolkit::IntegerText(MaxStimuli) + " labels met before this row" + OfSubject(subject));
    padded_[raw_.size()] = cell.size() != label.size();
    raw_.emplace_back(label);
    forms_.emplace_back(cell);
    variants_.emplace_back();
    fileNumbers_.push_back(-1);
    numberLines_.push_back(0);
    r_.stimulusLines.push_back(line);
    evidence_.Add(label, line);
    const int stimulus = static_cast<int>(raw_.size());
    index_.Add(label, stimulus);
    Widen(stimulus);
    return stimulus;
  }

  // Rows of the pairs of `stimuli` stimuli, each row moved to its new place,
  // from the last, with the new pairs not judged.
  void Widen(int stimuli) {
    const std::size_t from = stride_;
    const std::size_t to = static_cast<std::size_t>(PairsOf(stimuli));
    const std::size_t rows = subjects_.size();
    answers_.resize(rows * to);
    std::int8_t* const data = answers_.data();
    for (std::size_t s = rows; s-- > 1;) {
      std::memmove(data + s * to, data + s * from, from);
      std::memset(data + s * to + from, NotJudged, to - from);
    }
    if (rows > 0) std::memset(data + from, NotJudged, to - from);
    stride_ = to;
  }

  // The stimulus number in `cell` for `stimulus`: a whole number, the same
  // for every row of the stimulus and no other stimulus's.
  // A cell spelt as the one that gave the stimulus its number (up to eight
  // bytes, as most are) is that number, and is not read again.
  void Number(int stimulus, std::string_view cell, std::string_view column, const char* labelColumn,
              std::string_view subject, int line) {
    const auto at = static_cast<std::size_t>(stimulus - 1);
    if (cell.size() + 1 == numberCellSize_[at] && cell.size() <= 8 && KeyOf(cell) == numberCellKey_[at]) return;
    NewNumber(stimulus, cell, column, labelColumn, subject, line);
  }

  [[gnu::noinline]] void NewNumber(int stimulus, std::string_view cell, std::string_view column,
                                   const char* labelColumn, std::string_view subject, int line) {
    std::int64_t number = -1;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), number);
    if (cell.empty() || error != std::errc() || end != cell.data() + cell.size() || number < 0)
      Fail("a stimulus number that is not a whole number", line, toolkit::CellShown(Text(cell)),
           "the number of the stimulus in " + std::string(labelColumn) + " in the " + std::string(column) +
               " column" + OfSubject(subject));
    const auto at = static_cast<std::size_t>(stimulus - 1);
    std::int64_t& known = fileNumbers_[at];
    if (known == number) return;
    if (known >= 0)
      Fail("one stimulus has two numbers", line, toolkit::CellShown(Text(cell)),
           "the number " + toolkit::IntegerText(known) + " of " + QuotedCell(raw_[at]) + " in the " +
               std::string(column) + " column, as on line " + toolkit::IntegerText(numberLines_[at]) +
               OfSubject(subject));
    for (std::size_t other = 0; other < fileNumbers_.size(); ++other)
      if (fileNumbers_[other] == number)
        Fail("one stimulus number stands for two labels", line, toolkit::CellShown(Text(cell)),
             "a number of its own for " + QuotedCell(raw_[at]) + " in the " + std::string(column) +
                 " column: on line " + toolkit::IntegerText(numberLines_[other]) + " it is the number of " +
                 QuotedCell(raw_[other]) + OfSubject(subject));
    known = number;
    numberLines_[at] = line;
    numberCellSize_[at] = cell.size() + 1;
    numberCellKey_[at] = KeyOf(cell);
  }

  // The subject's place (0-based), a new one when it is met for the first
  // time. Rows of one subject mostly follow one another: the last one found
  // is tried first.
  int SubjectNumber(std::string_view subject, int line) {
    if (last_ >= 0 && Same(subject, names_.Name(last_))) return last_;
    const std::uint32_t hash = SubjectIndex::Hash(subject);
    int s = names_.Find(subject, hash);
    if (s < 0) {
      s = names_.Count();
      if (s == MaxLongSubjects)
        Fail("more than " + toolkit::IntegerText(MaxLongSubjects) + " subjects", line,
             toolkit::CellShown(Text(subject)), "one of the subjects met before this row");
      names_.Add(subject, hash);
      subjects_.push_back({line, line, 0});
      answers_.resize(answers_.size() + stride_, NotJudged);
      evidence_.Add(subject, line);
      ++r_.subjectsMet;
    }
    last_ = s;
    return s;
  }

  // The whole labels in UTF-8 in `reading`, in the order of their numbers.
  void Publish(toolkit::Encoding encoding) {
    r_.stimuli.clear();
    for (std::size_t i : order_.empty() ? Identity() : order_) {
      std::optional<std::string> text = toolkit::Utf8Of(raw_[i], encoding);
      r_.stimuli.push_back(text ? std::move(*text) : toolkit::Utf8Shown(raw_[i], encoding));
    }
  }

  std::vector<std::size_t> Identity() const {
    std::vector<std::size_t> identity(raw_.size());
    for (std::size_t i = 0; i < identity.size(); ++i) identity[i] = i;
    return identity;
  }

  // A cell of the chosen encoding in UTF-8; refused, on its line, when its
  // bytes are not that encoding's.
  std::string Decoded(std::string_view bytes, int line, const std::string& encodingText) const {
    if (std::optional<std::string> text = toolkit::Utf8Of(bytes, encoding_)) return std::move(*text);
    const std::string name(toolkit::EncodingName(encoding_));
    LongFormatError error("the data file holds text that is not " + name,
                          toolkit::InputPlace{line, toolkit::CellShown(toolkit::Utf8Shown(bytes, encoding_)),
                                              name + " text, as the file is read"});
    error.SetNote("the file is read as " + encodingText);
    throw error;
  }

  // The stimuli in the report's order: by their numbers where the file has
  // them, else in order of first appearance.
  void NumberStimuli() {
    order_ = Identity();
    if (r_.numbered)
      std::stable_sort(order_.begin(), order_.end(),
                       [&](std::size_t a, std::size_t b) { return fileNumbers_[a] < fileNumbers_[b]; });
    std::vector<int> lines;
    for (std::size_t i : order_) {
      lines.push_back(r_.stimulusLines[i]);
      if (r_.numbered) r_.stimulusNumbers.push_back(fileNumbers_[i]);
    }
    r_.stimulusLines = std::move(lines);
  }

  // The warnings about the labels: spaces at their ends, the same two bytes.
  void NoteLabels() {
    for (std::size_t i = 0; i < order_.size(); ++i) {
      const std::optional<Variant>& variant = variants_[order_[i]];
      if (!variant) continue;
      r_.warnings.push_back("labels that differ only by spaces at their ends are one stimulus: " +
                            Quoted(Text(forms_[order_[i]])) + " (line " +
                            toolkit::IntegerText(r_.stimulusLines[i]) + ") and " + Quoted(Text(variant->cell)) +
                            " (line " + toolkit::IntegerText(variant->line) + ") are stimulus " +
                            toolkit::IntegerText(i + 1) + ", " + Quoted(r_.stimuli[i]));
    }
    std::vector<ShortLabel> labels;
    for (const std::string& label : r_.stimuli) labels.push_back(ShortLabelOf(label));
    for (const EqualShortLabels& equal : FindEqualShortLabels(labels)) {
      const std::size_t a = equal.earlier, b = equal.later;
      r_.warnings.push_back(EqualLabelsText("stimuli", static_cast<int>(a + 1), static_cast<int>(b + 1),
                                            labels[b], r_.stimulusLines[a], r_.stimulusLines[b],
                                            toolkit::CellShown(r_.stimuli[a]), toolkit::CellShown(r_.stimuli[b]),
                                            LongFormatCutNote));
    }
  }

  void Finish(AnalysisWorkspace& w, IncompleteSubjects incomplete) {
    const int n = static_cast<int>(raw_.size());
    if (r_.judgements == 0)
      Fail("no judgements", r_.headerLine, std::nullopt,
           "rows of judgements after the header, one for each pair that each subject judged");
    const toolkit::EncodingChoice choice = evidence_.Choose(given_, toolkit::Encoding::Utf8);
    encoding_ = choice.encoding;
    decided_ = true;
    r_.encoding = choice.description;
    NumberStimuli();
    r_.stimuli.clear();
    for (std::size_t i = 0; i < order_.size(); ++i)
      r_.stimuli.push_back(Decoded(raw_[order_[i]], r_.stimulusLines[i], choice.description));
    if (choice.validInBoth) {
      const bool label = std::find(raw_.begin(), raw_.end(), choice.validInBoth->bytes) != raw_.end();
      r_.warnings.push_back(toolkit::ValidInBothWarning(
          encoding_, std::string(label ? "the label" : "the subject") + " on line " +
                         toolkit::IntegerText(choice.validInBoth->line),
          choice.validInBoth->bytes));
    }
    NoteLabels();

    const int p = PairsOf(n);
    assert(stride_ == static_cast<std::size_t>(p));
    // The report's pairs, where each is kept (TriangleIndex) and whether the
    // stimuli's numbers turn it round.
    std::vector<std::pair<int, int>> pairs;
    std::vector<int> order;
    std::vector<const std::int8_t*> codes;  // Codes or TurnedCodes, by pair
    pairs.reserve(static_cast<std::size_t>(p));
    order.reserve(static_cast<std::size_t>(p));
    codes.reserve(static_cast<std::size_t>(p));
    for (int i = 1; i < n; ++i)
      for (int j = i + 1; j <= n; ++j) {
        const int a = static_cast<int>(order_[static_cast<std::size_t>(i - 1)]) + 1;
        const int b = static_cast<int>(order_[static_cast<std::size_t>(j - 1)]) + 1;
        pairs.emplace_back(i, j);
        order.push_back(TriangleIndex(std::min(a, b), std::max(a, b)));
        codes.push_back(a > b ? TurnedCodes.data() : Codes.data());
      }

    std::size_t keptCount = 0;
    for (std::size_t s = 0; s < subjects_.size(); ++s) {
      const SubjectRows& rows = subjects_[s];
      if (rows.judged == p) {
        ++keptCount;
        continue;
      }
      IncompleteSubject& missing = r_.incomplete.emplace_back();
      missing.name = Decoded(names_.Name(static_cast<int>(s)), rows.firstLine, choice.description);
      missing.firstLine = rows.firstLine;
      missing.lastLine = rows.lastLine;
      missing.judged = rows.judged;
      for (std::size_t k = 0; k < pairs.size() && missing.missingFirst == 0; ++k)
        if (answers_[s * stride_ + static_cast<std::size_t>(order[k])] == NotJudged)
          std::tie(missing.missingFirst, missing.missingSecond) = pairs[k];
    }
    const std::string everyPair = "all " + Plural(p, "pair", "pairs") + " of the " + toolkit::IntegerText(n) +
                                  " stimuli";
    if (!r_.incomplete.empty()) {
      if (incomplete == IncompleteSubjects::Refused) {
        const IncompleteSubject& first = r_.incomplete.front();
        LongFormatError error("a subject has not judged every pair",
                              toolkit::InputPlace{first.lastLine, std::nullopt,
                                                  everyPair + " from subject " + Quoted(first.name) +
                                                      ", whose rows start on line " +
                                                      toolkit::IntegerText(first.firstLine) + ": " +
                                                      MissingText(first, p)});
        error.SetNote(Plural(static_cast<std::int64_t>(r_.incomplete.size()), "subject has", "subjects have") +
                      " pairs missing; --skip-incomplete leaves them out");
        throw error;
      }
      r_.leftOutWarning = static_cast<int>(r_.warnings.size());
      r_.warnings.push_back(LeftOutText());
    }
    if (keptCount == 0)
      Fail("no subject has judged every pair", r_.incomplete.back().lastLine, std::nullopt,
           "a subject with " + everyPair);

    // Each kept subject's row, in the report's order of pairs and with the
    // workspace's codes, moved up over the rows of the subjects left out:
    // the rows become the workspace's responses where they stand.
    const int N = static_cast<int>(keptCount);
    r_.analysed.reserve(keptCount);
    std::array<std::int8_t, MaxPairs> row{};
    std::size_t kept = 0;
    for (std::size_t s = 0; s < subjects_.size(); ++s) {
      if (subjects_[s].judged != p) continue;
      const std::int8_t* const from = answers_.data() + s * stride_;
      for (std::size_t k = 0; k < static_cast<std::size_t>(p); ++k) row[k] = codes[k][from[order[k]]];
      std::memcpy(answers_.data() + kept * stride_, row.data(), stride_);
      r_.analysed.push_back(Decoded(names_.Name(static_cast<int>(s)), subjects_[s].firstLine, choice.description));
      ++kept;
    }
    answers_.resize(keptCount * stride_);
    if (answers_.capacity() > 2 * answers_.size()) answers_.shrink_to_fit();
    subjects_ = {};

    w.Responses.TakeBytes(std::move(answers_), N, p);
    w.SizeForSubjects(N, n);
    w.StimulusCount = n;
    w.SubjectCount = N;
    w.PairCount = p;
    for (int i = 1; i <= n; ++i) w.StimulusLabels(i) = ShortLabelOf(r_.stimuli[static_cast<std::size_t>(i - 1)]);
    for (int s = 1; s <= N; ++s) w.SubjectLabels(s) = ShortLabelOf(r_.analysed[static_cast<std::size_t>(s - 1)]);
  }

  std::string MissingText(const IncompleteSubject& subject, int p) const {
    return Plural(p - subject.judged, "is", "are") + " missing, the first " +
           Quoted(r_.stimuli[static_cast<std::size_t>(subject.missingFirst - 1)]) + " and " +
           Quoted(r_.stimuli[static_cast<std::size_t>(subject.missingSecond - 1)]);
  }

  // The one warning about the subjects left out: the first few by name.
  std::string LeftOutText() const {
    constexpr std::size_t Named = 5;
    const std::size_t count = r_.incomplete.size();
    std::string text = Plural(static_cast<std::int64_t>(count), "subject", "subjects") +
                       " left out, who did not judge every pair: ";
    for (std::size_t at = 0; at < count && at < Named; ++at) {
      const IncompleteSubject& subject = r_.incomplete[at];
      if (at > 0) text += ", ";
      text += Quoted(subject.name) + " (" + Lines(subject.firstLine, subject.lastLine) + ")";
    }
    if (count > Named) text += " and " + toolkit::IntegerText(count - Named) + " more (orvik --check lists them all)";
    return text;
  }

  // A spelling of a stimulus's label other than its first, with spaces at its ends.
  struct Variant {
    std::string cell;
    int line = 0;
  };

  toolkit::CsvRecordReader& records_;
  LongFormatReading& r_;
  const DataEncoding given_;
  toolkit::EncodingEvidence evidence_;
  toolkit::Encoding encoding_ = toolkit::Encoding::Utf8;  // once decided_
  bool decided_ = false;
  // Each stimulus in order of first appearance: its label's bytes without the
  // spaces at its ends, the cell it was first met in (and whether that had
  // spaces at its ends), another spelling met later, its number in the file
  // (-1 until met) and where that was first met.
  std::vector<std::string> raw_;
  std::vector<std::string> forms_;
  std::array<bool, MaxStimuli> padded_{};
  std::vector<std::optional<Variant>> variants_;
  std::vector<std::int64_t> fileNumbers_;
  std::vector<int> numberLines_;
  // The spelling of each stimulus's number when first met: its length + 1
  // (0 until met) and KeyOf, which holds all of it up to eight bytes.
  std::array<std::size_t, MaxStimuli> numberCellSize_{};
  std::array<std::uint64_t, MaxStimuli> numberCellKey_{};
  std::vector<std::size_t> order_;  // the stimuli (0-based, by first appearance) in the report's order
  StimulusIndex index_;
  std::vector<std::string> header_;
  int leftNumberColumn_ = -1;
  int rightNumberColumn_ = -1;
  int blankLine_ = 0;  // the first blank row after the last row read, 0 when none
  std::size_t blankCells_ = 0;
  SubjectIndex names_;
  std::vector<SubjectRows> subjects_;
  // A row a subject, of the pairs of the stimuli met so far (stride_ of
  // them, by TriangleIndex), an Answer each.
  std::vector<std::int8_t> answers_;
  std::size_t stride_ = 0;
  int last_ = -1;
};

void Read(toolkit::CsvRecordReader& records, AnalysisWorkspace& workspace, IncompleteSubjects incomplete,
          LongFormatReading* reading, DataEncoding encoding) {
  LongFormatReading local;
  LongReader(records, reading != nullptr ? *reading : local, encoding).Read(workspace, incomplete);
}

}  // namespace

ShortLabel ShortLabelOf(std::string_view utf8) {
  return ShortLabel::Cut(toolkit::ToShiftJis(toolkit::FirstCharacters(utf8, 2)));
}

bool IsLongFormatName(std::string_view name) {
  if (name.size() < 4) return false;
  std::string ending(name.substr(name.size() - 4));
  for (char& c : ending)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ending == ".csv";
}

void ReadLongFormat(toolkit::TextInput& input, AnalysisWorkspace& workspace, IncompleteSubjects incomplete,
                    LongFormatReading* reading, DataEncoding encoding) {
  if (reading != nullptr) reading->file = input.Described();
  try {
    toolkit::CsvRecordReader records(input);
    Read(records, workspace, incomplete, reading, encoding);
  } catch (toolkit::KitError& error) {
    error.NameFile(input.Described());
    throw;
  }
}

void ReadLongContent(std::string_view content, AnalysisWorkspace& workspace, IncompleteSubjects incomplete,
                     LongFormatReading* reading, DataEncoding encoding) {
  toolkit::CsvRecordReader records(content);
  Read(records, workspace, incomplete, reading, encoding);
}

std::string DescribeLongReading(const LongFormatReading& r) {
  std::string text;
  if (r.headerLine == 0) return text;
  if (!r.encoding.empty()) text += "read as " + r.encoding + "\n";
  text += "long format, header on line " + toolkit::IntegerText(r.headerLine);
  const int columns[] = {r.subjectColumn, r.leftColumn, r.rightColumn, r.choiceColumn};
  for (std::size_t c = 0; c < NeededColumns.size(); ++c) {
    if (columns[c] < 0) return text + "\n";
    text += c == 0 ? ": " : ", ";
    text += std::string(NeededColumns[c]) + " in column " + toolkit::IntegerText(columns[c] + 1);
  }
  text += "\n";
  const auto n = static_cast<std::int64_t>(r.stimuli.size());
  const bool numbered = r.numbered && r.stimulusNumbers.size() == r.stimuli.size();
  text += Plural(n, "stimulus", "stimuli") +
          (numbered ? " by their numbers in the left and right columns: " : " in order of first appearance: ") +
          Plural(n * (n - 1) / 2, "pair", "pairs") + " per subject\n";
  for (std::size_t i = 0; i < r.stimuli.size(); ++i) {
    text += "stimulus " + toolkit::IntegerText(i + 1) + " " + Quoted(r.stimuli[i]) + ": ";
    if (numbered) text += "number " + toolkit::IntegerText(r.stimulusNumbers[i]) + " in the file, ";
    text += "first on line " + toolkit::IntegerText(r.stimulusLines[i]) + "\n";
  }
  text += Plural(r.subjectsMet, "subject", "subjects") + ", " + Plural(r.judgements, "judgement", "judgements");
  if (r.ties > 0) text += ", " + toolkit::IntegerText(r.ties) + " of them " + (r.ties == 1 ? "a tie" : "ties");
  if (r.repeatedHeaders > 0) text += " (" + Plural(r.repeatedHeaders, "repeated header row", "repeated header rows") + " passed over)";
  text += "\n";
  const std::int64_t p = n * (n - 1) / 2;
  for (const IncompleteSubject& subject : r.incomplete)
    text += "incomplete: subject " + Quoted(subject.name) + ", " + Lines(subject.firstLine, subject.lastLine) +
            ": " + toolkit::IntegerText(subject.judged) + " of " +
            Plural(p, "pair", "pairs") + " judged, the first missing " +
            Quoted(r.stimuli[static_cast<std::size_t>(subject.missingFirst - 1)]) + " and " +
            Quoted(r.stimuli[static_cast<std::size_t>(subject.missingSecond - 1)]) + "\n";
  return text;
}

}  // namespace kit::analysis
