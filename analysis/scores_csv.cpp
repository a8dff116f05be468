/*
 * Builds the scores table as UTF-8 CSV. It has a header, one row per solution with its eta², its
 * share and its cumulative share of the eigenvalue total, one row per stimulus with its scores,
 * and one row per subject with its circular triads, Kendall's zeta and scores.
 * ForEachScoresCsvPart produces the text and hands it to a callback in parts, which ScoresCsv
 * collects into a string and WriteScoresCsv sends to an output. Labels are the workspace's short
 * Shift-JIS labels unless whole labels are given. Numbers use to_chars, independent of the locale.
 */
#include "analysis/scores_csv.h"

#include <charconv>
#include <cstdint>

#include "toolkit/csv.h"
#include "toolkit/integer_text.h"
#include "toolkit/shift_jis.h"

namespace kit::analysis {

namespace {


template <typename Scores>
void AppendScores(std::string& out, const Scores& scores, int row, int solutions) {
  for (int k = 1; k <= solutions; ++k) {
    out += ',';
    // The long double score is narrowed to double and written in the shortest form that reads back
    // as that double.
    AppendCsvNumber(out, static_cast<double>(scores(row, k)));
  }
  out += '\n';
}

std::int64_t Choose2(std::int64_t a) { return a * (a - 1) / 2; }

}  // namespace

void AppendCsvNumber(std::string& out, double value) {
  char digits[32];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  // On an error nothing is appended, so the cell stays empty.
  out.append(digits, error == std::errc() ? end : digits);
}

std::vector<std::string> StimulusLabelsUtf8(const AnalysisWorkspace& w) {
  std::vector<std::string> labels;
  for (int i = 1; i <= w.StimulusCount; ++i) labels.push_back(toolkit::FromShiftJis(w.StimulusLabels(i).Bytes()));
  return labels;
}


int CircularTriads(const AnalysisWorkspace& w, int subject) {
  const std::int64_t n = w.StimulusCount;
  std::int64_t transitive = 0;
  for (int i = 1; i <= n; ++i) {
    // This takes the dominance value as wins less losses against the n−1 other stimuli, so wins =
    // (d + n − 1) / 2; with n = 4 and d = 1 that gives 2 wins.
    const std::int64_t wins = (w.Dominance(subject, i) + n - 1) / 2;
    transitive += Choose2(wins);
  }
  // The circular triads are all triads C(n,3) less the transitive ones, Σ C(wins,2). With n = 3,
  // wins 1,1,1 give 1 − 0 = 1 and wins 2,1,0 give 1 − 1 = 0.
  return static_cast<int>(n * (n - 1) * (n - 2) / 6 - transitive);
}

bool HasTie(const AnalysisWorkspace& w, int subject) {
  // When the responses report no ties, no row is scanned.
  if (!w.Responses.HoldsTies()) return false;
  for (int k = 1; k <= w.PairCount; ++k)
    if (w.Responses(subject, k) == ResponseRows::Tie) return true;  // as read, and recoded alike
  return false;
}

// Below three stimuli there are no triads, and with n = 2 the even denominator n³ − 4n would be 0.
bool HasKendallZeta(int stimulusCount) { return stimulusCount >= 3; }

double KendallZeta(int circularTriads, int stimulusCount) {
  const double n = stimulusCount;
  // The denominator is 24 times the largest possible triad count, so zeta falls from 1 to 0; with
  // n = 4 it is 48, so 2 triads give 0.
  const double denominator = stimulusCount % 2 == 1 ? n * n * n - n : n * n * n - 4 * n;
  return 1.0 - 24.0 * circularTriads / denominator;
}

void BeginCsvRow(std::string& out, const char* kind, int number, const std::string& label) {
  out += kind;
  out += ',';
  toolkit::AppendInteger(out, number);
  out += ',';
  toolkit::AppendCsvField(out, label);
  out += ',';
}

std::string ScoresCsv(const AnalysisWorkspace& w) { return ScoresCsv(w, StudyLabels{}); }

StudyLabels WholeLabels(const AnalysisWorkspace& w, const DataFileReading& reading) {
  // Maps numbers 1..count to whole labels converted from Shift-JIS; numbers past the reading's
  // list get an empty label.
  auto whole = [](const auto& lines, int count, auto line) {
    std::vector<std::string> labels;
    for (int number = 1; number <= count; ++number) {
      const auto index = static_cast<std::size_t>(number - 1);
      labels.push_back(index < lines.size() ? toolkit::FromShiftJis(line(lines[index])) : std::string());
    }
    return labels;
  };
  return {whole(reading.stimulusLabels, w.StimulusCount, [](const std::string& text) { return text; }),
          whole(reading.subjects, w.SubjectCount, [](const DataFileReading::Subject& subject) { return subject.label; })};
}

std::string ScoresCsv(const AnalysisWorkspace& w, const DataFileReading& reading) {
  return ScoresCsv(w, WholeLabels(w, reading));
}

std::string ScoresCsv(const AnalysisWorkspace& w, const StudyLabels& labels) {
  std::string table;
  ForEachScoresCsvPart(w, labels, [&](std::string_view part) { table += part; });
  return table;
}

void WriteScoresCsv(toolkit::TextOutput& output, const AnalysisWorkspace& w, const StudyLabels& labels) {
  ForEachScoresCsvPart(w, labels, [&](std::string_view part) { output.Write(part); });
}

void ForEachScoresCsvPart(const AnalysisWorkspace& w, const StudyLabels& labels,
                          const std::function<void(std::string_view)>& take) {
  // The rows are handed on some 64 KiB at a time.
  constexpr std::size_t Part = std::size_t{1} << 16;
  const int m = w.SolutionCount;
  std::string out = "kind,number,label,eta2,percent,cumulative_percent,circular_triads,kendall_zeta";
  for (int k = 1; k <= m; ++k) {
    out += ",dim";
    toolkit::AppendInteger(out, k);
  }
  out += '\n';

  long double total = 0;
  for (int k = 1; k <= m; ++k) total += w.Eigenvalues(k);
  long double cumulative = 0;
  for (int k = 1; k <= m; ++k) {
    cumulative += w.Eigenvalues(k);
    BeginCsvRow(out, "solution", k, "");
    AppendCsvNumber(out, static_cast<double>(w.Eigenvalues(k)));
    out += ',';
    AppendCsvNumber(out, static_cast<double>(100 * w.Eigenvalues(k) / total));
    out += ',';
    AppendCsvNumber(out, static_cast<double>(100 * cumulative / total));
    // The circular_triads and kendall_zeta cells stay empty; the m further commas close zeta and
    // leave every dim cell empty, keeping 8 + m cells a row.
    out += ",,";
    out.append(static_cast<std::size_t>(m), ',');
    out += '\n';
  }

  for (int i = 1; i <= w.StimulusCount; ++i) {
    BeginCsvRow(out, "stimulus", i,
             labels.stimuli.empty() ? toolkit::FromShiftJis(w.StimulusLabels(i).Bytes())
                                    : labels.stimuli[static_cast<std::size_t>(i - 1)]);
    // Four empty cells (eta2 to circular_triads); AppendScores' leading comma then leaves
    // kendall_zeta empty.
    out += ",,,,";
    AppendScores(out, w.StimulusScores, i, m);
  }

  for (int s = 1; s <= w.SubjectCount; ++s) {
    BeginCsvRow(out, "subject", s,
             labels.subjects.empty() ? toolkit::FromShiftJis(w.SubjectLabels(s).Bytes())
                                     : labels.subjects[static_cast<std::size_t>(s - 1)]);
    out += ",,,";
    // The triad count assumes every pair has a winner, so a subject with any tie gets empty triad
    // and zeta cells.
    if (HasTie(w, s)) {
      out += ',';
    } else {
      const int triads = CircularTriads(w, s);
      toolkit::AppendInteger(out, triads);
      out += ',';
      if (HasKendallZeta(w.StimulusCount)) AppendCsvNumber(out, KendallZeta(triads, w.StimulusCount));
    }
    AppendScores(out, w.SubjectScores, s, m);
    // The buffer is only handed on between subject rows, so the header, solution and stimulus rows
    // go with the first part. The final take runs even when a flush has just emptied the buffer.
    if (out.size() >= Part) {
      take(out);
      out.clear();
    }
  }
  take(out);
}

}  // namespace kit::analysis
