#include "analysis/long_format.h"

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <tuple>
#include <string>
#include <unordered_map>
#include <utility>

#include "toolkit/csv.h"
#include "toolkit/integer_text.h"
#include "toolkit/shift_jis.h"

namespace kit::analysis {

namespace {

constexpr std::array<std::string_view, 4> NeededColumns = {"subject", "left_label", "right_label", "choice"};

// The pairs of up to MaxStimuli stimuli in an order that does not depend on n:
// pair (i, j), i < j, at (j-1)(j-2)/2 + (i-1). The report's order, (1,2),
// (1,3), ..., (n-1,n), is set once n is known at the end.
constexpr int TriangleIndex(int i, int j) { return (j - 1) * (j - 2) / 2 + (i - 1); }

// A subject's answer to a pair, one byte: not judged yet, or the response code.
constexpr std::int8_t NotJudged = 0;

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

struct TransparentHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The stimuli met so far, found by label: an open-addressed table of 64
// places for at most 20 labels, hashed over the label's bytes.
class StimulusIndex {
 public:
  // The stimulus (1-based) of `label`, or 0.
  int Find(std::string_view label) const {
    for (std::size_t at = Hash(label);; at = (at + 1) % Places) {
      const int stimulus = places_[at];
      if (stimulus == 0 || (*labels_)[static_cast<std::size_t>(stimulus - 1)] == label) return stimulus;
    }
  }
  void Add(std::string_view label, int stimulus) {
    std::size_t at = Hash(label);
    while (places_[at] != 0) at = (at + 1) % Places;
    places_[at] = stimulus;
  }
  explicit StimulusIndex(const std::vector<std::string>& labels) : labels_(&labels) {}

 private:
  static constexpr std::size_t Places = 64;
  static_assert(Places > 2 * MaxStimuli);
  static std::size_t Hash(std::string_view label) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (char byte : label) hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
    return hash % Places;
  }
  std::array<int, Places> places_{};
  const std::vector<std::string>* labels_;
};

// Each subject met: where its rows are and how many pairs it has judged.
struct SubjectRows {
  int firstLine = 0;
  int lastLine = 0;
  int judged = 0;
};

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
    if (fields[0] == header_[0] && IsHeader(fields)) {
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
    bool leftChosen;
    if (choice == "left")
      leftChosen = true;
    else if (choice == "right")
      leftChosen = false;
    else
      Fail("a choice that is neither left nor right", line, toolkit::CellShown(choice),
           "left or right in the choice column" + OfSubject(subject));

    const int s = SubjectNumber(subject, line);
    SubjectRows& rows = subjects_[static_cast<std::size_t>(s)];
    const int first = left < right ? left : right;
    const int second = left < right ? right : left;
    std::int8_t& answer = answers_[static_cast<std::size_t>(s) * MaxPairs + TriangleIndex(first, second)];
    if (answer != NotJudged)
      Fail("a subject judged a pair twice", line, std::nullopt,
           "one judgement of " + Quoted(stimuli_[first - 1]) + " and " + Quoted(stimuli_[second - 1]) +
               " by subject " + Quoted(subject) + ", whose rows start on line " +
               toolkit::IntegerText(rows.firstLine));
    answer = (left == first) == leftChosen ? 1 : 2;
    ++rows.judged;
    rows.lastLine = line;
    ++r_.judgements;
  }

  // The stimulus of a label, a new one when it is met for the first time.
  int Stimulus(std::string_view label, const char* column, std::string_view subject, int line) {
    if (label.empty())
      Fail("a stimulus label is empty", line, std::nullopt,
           std::string("a label in the ") + column + " column" + OfSubject(subject));
    if (const int found = index_.Find(label); found != 0) return found;
    if (stimuli_.size() == static_cast<std::size_t>(MaxStimuli))
      Fail("more than " + toolkit::IntegerText(MaxStimuli) + " stimuli", line, toolkit::CellShown(label),
           "one of the " + toolkit::IntegerText(MaxStimuli) + " labels met before this row" + OfSubject(subject));
    stimuli_.emplace_back(label);
    r_.stimulusLines.push_back(line);
    const int stimulus = static_cast<int>(stimuli_.size());
    index_.Add(label, stimulus);
    return stimulus;
  }

  // The subject's place (0-based), a new one when it is met for the first
  // time. Rows of one subject mostly follow one another: the last one found
  // is tried first.
  int SubjectNumber(std::string_view subject, int line) {
    if (last_ >= 0 && subject == names_[static_cast<std::size_t>(last_)]) return last_;
    auto found = numbers_.find(subject);
    if (found == numbers_.end()) {
      const int s = static_cast<int>(names_.size());
      found = numbers_.emplace(std::string(subject), s).first;
      names_.push_back(found->first);
      subjects_.push_back({line, line, 0});
      answers_.resize(answers_.size() + MaxPairs, NotJudged);
      ++r_.subjectsMet;
    }
    last_ = found->second;
    return last_;
  }

  void Finish(AnalysisWorkspace& w, IncompleteSubjects incomplete) {
    const int n = static_cast<int>(stimuli_.size());
    if (r_.judgements == 0)
      Fail("no judgements", r_.headerLine, std::nullopt,
           "rows of judgements after the header, one for each pair that each subject judged");
    const int p = n * (n - 1) / 2;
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

    std::vector<int> kept;
    kept.reserve(names_.size());
    for (std::size_t s = 0; s < names_.size(); ++s) {
      const SubjectRows& rows = subjects_[s];
      if (rows.judged == p) {
        kept.push_back(static_cast<int>(s));
        continue;
      }
      IncompleteSubject& missing = r_.incomplete.emplace_back();
      missing.name = names_[s];
      missing.firstLine = rows.firstLine;
      missing.lastLine = rows.lastLine;
      missing.judged = rows.judged;
      for (std::size_t k = 0; k < pairs.size() && missing.missingFirst == 0; ++k)
        if (answers_[s * MaxPairs + static_cast<std::size_t>(order[k])] == NotJudged)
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
    if (kept.empty())
      Fail("no subject has judged every pair", r_.incomplete.back().lastLine, std::nullopt,
           "a subject with " + everyPair);

    const int N = static_cast<int>(kept.size());
    w.SizeForSubjects(N);
    w.StimulusCount = n;
    w.SubjectCount = N;
    w.PairCount = p;
    for (int i = 1; i <= n; ++i) w.StimulusLabels(i) = ShortLabelOf(stimuli_[static_cast<std::size_t>(i - 1)]);
    r_.analysed.reserve(kept.size());
    for (int s = 1; s <= N; ++s) {
      const auto from = static_cast<std::size_t>(kept[static_cast<std::size_t>(s - 1)]);
      const std::int8_t* answers = &answers_[from * MaxPairs];
      for (int k = 1; k <= p; ++k) w.Responses(s, k) = answers[order[static_cast<std::size_t>(k - 1)]];
      w.SubjectLabels(s) = ShortLabelOf(names_[from]);
      r_.analysed.emplace_back(names_[from]);
    }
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
  StimulusIndex index_{stimuli_};
  std::vector<std::string> header_;
  std::unordered_map<std::string, int, TransparentHash, std::equal_to<>> numbers_;
  std::vector<std::string_view> names_;  // the map's keys, by place
  std::vector<SubjectRows> subjects_;
  std::vector<std::int8_t> answers_;  // MaxPairs a subject, by TriangleIndex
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
