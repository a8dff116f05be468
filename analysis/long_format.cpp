#include "analysis/long_format.h"

#include <array>
#include <cassert>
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

namespace kit::analysis {

namespace {

constexpr std::array<std::string_view, 4> NeededColumns = {"subject", "left_label", "right_label", "choice"};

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

// The response code of an answer in the workspace (ResponseRows).
constexpr std::int8_t CodeOf(std::int8_t answer) {
  return answer == Tied ? static_cast<std::int8_t>(ResponseRows::Tie) : answer;
}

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
  LongReader(toolkit::CsvRecordReader& records, LongFormatReading& reading)
      : records_(records), r_(reading), stimuli_(reading.stimuli) {}

  void Read(AnalysisWorkspace& workspace, IncompleteSubjects incomplete) {
    ReadHeader();
    while (records_.Next()) ReadRow(records_.Fields());
    Finish(workspace, incomplete);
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
  }

  bool IsHeader(const std::vector<std::string_view>& fields) const {
    for (std::size_t at = 0; at < fields.size(); ++at)
      if (fields[at] != header_[at]) return false;
    return true;
  }

  // ", in the row of subject "S"", for the messages about a row.
  std::string OfSubject(std::string_view subject) const { return ", in the row of subject " + Quoted(subject); }

  void ReadRow(const std::vector<std::string_view>& fields) {
    const int line = records_.Line();
    if (fields.size() != header_.size()) {
      std::string expected = Plural(static_cast<std::int64_t>(header_.size()), "cell", "cells") +
                             ", one for each column of the header";
      if (static_cast<std::size_t>(r_.subjectColumn) < fields.size())
        expected += OfSubject(fields[static_cast<std::size_t>(r_.subjectColumn)]);
      Fail("a row has " + Plural(static_cast<std::int64_t>(fields.size()), "cell", "cells") + " where the header has " +
               toolkit::IntegerText(header_.size()),
           line, std::nullopt, std::move(expected));
    }
    if (Same(fields[0], header_[0]) && IsHeader(fields)) {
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
      Fail("the two labels of a row are one", line, toolkit::CellShown(leftLabel),
           "two different stimuli in left_label and right_label" + OfSubject(subject));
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
      Fail("a choice that is neither left nor right", line, toolkit::CellShown(choice),
           "left or right in the choice column" + OfSubject(subject));

    const int s = SubjectNumber(subject, line);
    SubjectRows& rows = subjects_[static_cast<std::size_t>(s)];
    std::int8_t& answer = answers_[static_cast<std::size_t>(s) * stride_ + static_cast<std::size_t>(TriangleIndex(first, second))];
    if (answer != NotJudged)
      Fail("a subject judged a pair twice", line, std::nullopt,
           "one judgement of " + Quoted(stimuli_[first - 1]) + " and " + Quoted(stimuli_[second - 1]) +
               " by subject " + Quoted(subject) + ", whose rows start on line " +
               toolkit::IntegerText(rows.firstLine));
    answer = given;
    ++rows.judged;
    rows.lastLine = line;
    ++r_.judgements;
    if (given == Tied) ++r_.ties;
  }

  // The stimulus of a label, a new one when it is met for the first time.
  int Stimulus(std::string_view label, const char* column, std::string_view subject, int line) {
    if (const int found = index_.Find(label); found != 0) return found;
    return NewStimulus(label, column, subject, line);
  }

  // A label not met before (an empty one is never met).
  [[gnu::noinline]] int NewStimulus(std::string_view label, const char* column, std::string_view subject, int line) {
    if (label.empty())
      Fail("a stimulus label is empty", line, std::nullopt,
           std::string("a label in the ") + column + " column" + OfSubject(subject));
    if (stimuli_.size() == static_cast<std::size_t>(MaxStimuli))
      Fail("more than " + toolkit::IntegerText(MaxStimuli) + " stimuli", line, toolkit::CellShown(label),
           "one of the " + toolkit::IntegerText(MaxStimuli) + " labels met before this row" + OfSubject(subject));
    stimuli_.emplace_back(label);
    r_.stimulusLines.push_back(line);
    const int stimulus = static_cast<int>(stimuli_.size());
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
        Fail("more than " + toolkit::IntegerText(MaxLongSubjects) + " subjects", line, toolkit::CellShown(subject),
             "one of the subjects met before this row");
      names_.Add(subject, hash);
      subjects_.push_back({line, line, 0});
      answers_.resize(answers_.size() + stride_, NotJudged);
      ++r_.subjectsMet;
    }
    last_ = s;
    return s;
  }

  void Finish(AnalysisWorkspace& w, IncompleteSubjects incomplete) {
    const int n = static_cast<int>(stimuli_.size());
    if (r_.judgements == 0)
      Fail("no judgements", r_.headerLine, std::nullopt,
           "rows of judgements after the header, one for each pair that each subject judged");
    const int p = PairsOf(n);
    assert(stride_ == static_cast<std::size_t>(p));
    // The report's pairs, and where each is kept (TriangleIndex).
    std::vector<std::pair<int, int>> pairs;
    std::vector<int> order;
    pairs.reserve(static_cast<std::size_t>(p));
    order.reserve(static_cast<std::size_t>(p));
    for (int i = 1; i < n; ++i)
      for (int j = i + 1; j <= n; ++j) {
        pairs.emplace_back(i, j);
        order.push_back(TriangleIndex(i, j));
      }

    std::size_t keptCount = 0;
    for (std::size_t s = 0; s < subjects_.size(); ++s) {
      const SubjectRows& rows = subjects_[s];
      if (rows.judged == p) {
        ++keptCount;
        continue;
      }
      IncompleteSubject& missing = r_.incomplete.emplace_back();
      missing.name = names_.Name(static_cast<int>(s));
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
      for (std::size_t k = 0; k < static_cast<std::size_t>(p); ++k) row[k] = CodeOf(from[order[k]]);
      std::memcpy(answers_.data() + kept * stride_, row.data(), stride_);
      r_.analysed.emplace_back(names_.Name(static_cast<int>(s)));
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
    for (int i = 1; i <= n; ++i) w.StimulusLabels(i) = ShortLabelOf(stimuli_[static_cast<std::size_t>(i - 1)]);
    for (int s = 1; s <= N; ++s) w.SubjectLabels(s) = ShortLabelOf(r_.analysed[static_cast<std::size_t>(s - 1)]);
  }

  std::string MissingText(const IncompleteSubject& subject, int p) const {
    return Plural(p - subject.judged, "is", "are") + " missing, the first " +
           Quoted(stimuli_[static_cast<std::size_t>(subject.missingFirst - 1)]) + " and " +
           Quoted(stimuli_[static_cast<std::size_t>(subject.missingSecond - 1)]);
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

  toolkit::CsvRecordReader& records_;
  LongFormatReading& r_;
  std::vector<std::string>& stimuli_;
  StimulusIndex index_;
  std::vector<std::string> header_;
  SubjectIndex names_;
  std::vector<SubjectRows> subjects_;
  // A row a subject, of the pairs of the stimuli met so far (stride_ of
  // them, by TriangleIndex), an Answer each.
  std::vector<std::int8_t> answers_;
  std::size_t stride_ = 0;
  int last_ = -1;
};

void Read(toolkit::CsvRecordReader& records, AnalysisWorkspace& workspace, IncompleteSubjects incomplete,
          LongFormatReading* reading) {
  LongFormatReading local;
  LongReader(records, reading != nullptr ? *reading : local).Read(workspace, incomplete);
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
                    LongFormatReading* reading) {
  if (reading != nullptr) reading->file = input.Described();
  try {
    toolkit::CsvRecordReader records(input);
    Read(records, workspace, incomplete, reading);
  } catch (toolkit::KitError& error) {
    error.NameFile(input.Described());
    throw;
  }
}

void ReadLongContent(std::string_view content, AnalysisWorkspace& workspace, IncompleteSubjects incomplete,
                     LongFormatReading* reading) {
  toolkit::CsvRecordReader records(content);
  Read(records, workspace, incomplete, reading);
}

std::string DescribeLongReading(const LongFormatReading& r) {
  std::string text;
  if (r.headerLine == 0) return text;
  text += "long format, header on line " + toolkit::IntegerText(r.headerLine);
  const int columns[] = {r.subjectColumn, r.leftColumn, r.rightColumn, r.choiceColumn};
  for (std::size_t c = 0; c < NeededColumns.size(); ++c) {
    if (columns[c] < 0) return text + "\n";
    text += c == 0 ? ": " : ", ";
    text += std::string(NeededColumns[c]) + " in column " + toolkit::IntegerText(columns[c] + 1);
  }
  text += "\n";
  const auto n = static_cast<std::int64_t>(r.stimuli.size());
  text += Plural(n, "stimulus", "stimuli") + " in order of first appearance: " +
          Plural(n * (n - 1) / 2, "pair", "pairs") + " per subject\n";
  for (std::size_t i = 0; i < r.stimuli.size(); ++i)
    text += "stimulus " + toolkit::IntegerText(i + 1) + " " + Quoted(r.stimuli[i]) + ": first on line " +
            toolkit::IntegerText(r.stimulusLines[i]) + "\n";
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
