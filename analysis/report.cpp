#include "report.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstring>

#include "number_format.h"
#include "shift_jis.h"

namespace {

// The Japanese titles in Shift-JIS, converted once.
struct ReportTitles {
  std::string input = ToShiftJis("入力データファイル ==> ");
  std::string eigenvalues = ToShiftJis("固有値（eta**2）=");
  std::string subjectScores = ToShiftJis("個人得点 =");
  std::string stimulusScores = ToShiftJis("刺激得点 =");
};

const ReportTitles& Titles() {
  static const ReportTitles titles;
  return titles;
}

void WriteLine(TextOutput& report, std::string_view text) {
  report.Write(text);
  report.EndLine();
}

// Multiplies each score of solutions 1..m in rows 1..rows by √λ, writing the
// result back before it is printed.
void WriteScoreBlock(TextOutput& report, AnalysisWorkspace& w, RealMatrix& scores, int rows,
                     const std::string& title) {
  report.EndLine();
  WriteLine(report, title);
  for (int row = 1; row <= rows; ++row) {
    report.Write(FormatInteger(row, 3));
    report.Write("  ");
    for (int k = 1; k <= w.SolutionCount; ++k) {
      scores(row, k) = scores(row, k) * std::sqrt(w.Eigenvalues(k));
      report.Write(FormatFixed10_5(scores(row, k)));
    }
    report.EndLine();
  }
}

}  // namespace

ReportStyle UserReportStyle() {
  ReportStyle style;
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) return style;
  const char* point = nl_langinfo_l(RADIXCHAR, user);
  if (point != nullptr && std::strlen(point) == 1) style.decimalSeparator = point[0];
  freelocale(user);
  return style;
}

void WriteInputLine(TextOutput& report, const std::string& inputName) {
  report.Write(Titles().input);
  WriteLine(report, ToShiftJis(inputName));
}

void WriteResponseBlock(TextOutput& report, const AnalysisWorkspace& w) {
  report.EndLine();
  WriteLine(report, "F =");
  for (int s = 1; s <= w.SubjectCount; ++s) {
    report.Write(FormatInteger(s, 5));
    report.Write("  ");
    for (int k = 1; k <= w.PairCount; ++k) report.Write(FormatInteger(w.Responses(s, k), 3));
    report.EndLine();
  }
}

void WriteDesignBlock(TextOutput& report, const AnalysisWorkspace& w) {
  report.EndLine();
  report.EndLine();
  for (int k = 1; k <= w.PairCount; ++k) {
    for (int i = 1; i <= w.StimulusCount; ++i) report.Write(FormatInteger(w.Design(k, i), 3));
    report.EndLine();
  }
}

void WriteDominanceBlock(TextOutput& report, const AnalysisWorkspace& w) {
  report.EndLine();
  WriteLine(report, "E =");
  for (int s = 1; s <= w.SubjectCount; ++s) {
    report.Write(FormatInteger(s, 5));
    report.Write("  ");
    for (int i = 1; i <= w.StimulusCount; ++i) report.Write(FormatInteger(w.Dominance(s, i), 5));
    report.EndLine();
  }
}

void WriteEigenvalueBlock(TextOutput& report, const AnalysisWorkspace& w, const ReportStyle& style) {
  report.EndLine();
  WriteLine(report, Titles().eigenvalues);
  for (int k = 1; k <= w.SolutionCount; ++k) {
    report.Write(FormatInteger(k, 2));
    report.Write("   ");
    WriteLine(report, FormatGeneral9(w.Eigenvalues(k), style.decimalSeparator));
  }
}

void WriteSubjectScoreBlock(TextOutput& report, AnalysisWorkspace& w) {
  WriteScoreBlock(report, w, w.SubjectScores, w.SubjectCount, Titles().subjectScores);
}

void WriteStimulusScoreBlock(TextOutput& report, AnalysisWorkspace& w) {
  WriteScoreBlock(report, w, w.StimulusScores, w.StimulusCount, Titles().stimulusScores);
}
