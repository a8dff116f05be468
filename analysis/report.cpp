/*
 * Writes the blocks of the analysis report from the workspace, each a title line (none for the
 * design) and then one line per row: the responses F, the design, the dominance E, the eigenvalues
 * and the subject and stimulus scores. Each row is built in one reused Line buffer and written
 * whole. The Japanese titles are converted to Shift-JIS once, on first use, and shared by the
 * writers. The score writers change the workspace they print, so each must run once per analysis.
 */
#include "analysis/report.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstring>

#include "analysis/dual_scaling.h"
#include "analysis/number_format.h"
#include "toolkit/integer_text.h"
#include "toolkit/shift_jis.h"

namespace kit::analysis {

namespace {

// The Japanese titles in Shift-JIS, converted once.
struct ReportTitles {
  std::string input = toolkit::ToShiftJis("入力データファイル ==> ");
  std::string eigenvalues = toolkit::ToShiftJis("固有値（eta**2）=");
  std::string subjectScores = toolkit::ToShiftJis("個人得点 =");
  std::string stimulusScores = toolkit::ToShiftJis("刺激得点 =");
};

// The function-local static is built on the first call only; later calls reuse the converted
// titles.
const ReportTitles& Titles() {
  static const ReportTitles titles;
  return titles;
}

// Each line is formatted into one string and written whole.
class Line {
 public:
  // The reserve lets most lines be built without reallocating, since Start clears the text but
  // keeps its capacity.
  Line() { text_.reserve(1024); }
  std::string& Start() {
    text_.clear();
    return text_;
  }
  void WriteTo(toolkit::TextOutput& report) { report.WriteLine(text_); }

 private:
  std::string text_;
};

// Multiplies each score of solutions 1..m in rows 1..rows by √λ, writing the
// result back before it is printed.
template <typename Scores>
void WriteScoreBlock(toolkit::TextOutput& report, AnalysisWorkspace& w, Scores& scores, int rows,
                     const std::string& title) {
  report.EndLine();
  report.WriteLine(title);
  Line line;
  for (int row = 1; row <= rows; ++row) {
    std::string& text = line.Start();
    toolkit::AppendInteger(text, row, 3);
    text += "  ";
    for (int k = 1; k <= w.SolutionCount; ++k) {
      // The scaled value is stored back before it is printed, so a second call on the same
      // workspace would scale the scores again.
      scores(row, k) = TimesEigenvalueRoot(scores(row, k), w.Eigenvalues(k));
      AppendFixed10_5(text, scores(row, k));
    }
    line.WriteTo(report);
  }
}

}  // namespace

ReportStyle UserReportStyle() {
  ReportStyle style;
  // An empty locale name takes LC_NUMERIC from the environment without touching the process
  // locale; if it cannot be built, the default "." stays.
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) return style;
  const char* point = nl_langinfo_l(RADIXCHAR, user);
  // An empty radix string also leaves the default ".".
  if (point != nullptr && std::strlen(point) == 1) style.decimalSeparator = point[0];
  freelocale(user);
  return style;
}

void WriteInputLine(toolkit::TextOutput& report, const std::string& inputName) {
  report.Write(Titles().input);
  // The name is converted so that the whole line is in Shift-JIS, like its title.
  report.WriteLine(toolkit::ToShiftJis(inputName));
}

void WriteResponseBlock(toolkit::TextOutput& report, const AnalysisWorkspace& w) {
  report.EndLine();
  report.WriteLine("F =");
  Line line;
  for (int s = 1; s <= w.SubjectCount; ++s) {
    std::string& text = line.Start();
    toolkit::AppendInteger(text, s, 5);
    text += "  ";
    for (int k = 1; k <= w.PairCount; ++k) {
      const std::int32_t code = w.Responses(s, k);
      // A code from 0 to 9 is written as two spaces and its digit, the same three characters
      // AppendInteger gives with width 3; code 2 gives "  2".
      if (code >= 0 && code <= 9) {  // the codes of most studies, as AppendInteger writes them
        const char cell[3] = {' ', ' ', static_cast<char>('0' + code)};
        text.append(cell, 3);
      } else {
        toolkit::AppendInteger(text, code, 3);
      }
    }
    line.WriteTo(report);
  }
}

void WriteDesignBlock(toolkit::TextOutput& report, const AnalysisWorkspace& w) {
  report.EndLine();
  // Two line ends and no title: the design rows follow a blank line.
  report.EndLine();
  Line line;
  for (int k = 1; k <= w.PairCount; ++k) {
    std::string& text = line.Start();
    // One line per pair, one column three wide per stimulus.
    for (int i = 1; i <= w.StimulusCount; ++i) toolkit::AppendInteger(text, w.Design(k, i), 3);
    line.WriteTo(report);
  }
}

void WriteDominanceBlock(toolkit::TextOutput& report, const AnalysisWorkspace& w) {
  report.EndLine();
  report.WriteLine("E =");
  Line line;
  for (int s = 1; s <= w.SubjectCount; ++s) {
    std::string& text = line.Start();
    toolkit::AppendInteger(text, s, 5);
    text += "  ";
    for (int i = 1; i <= w.StimulusCount; ++i) toolkit::AppendInteger(text, w.Dominance(s, i), 5);
    line.WriteTo(report);
  }
}

void WriteEigenvalueBlock(toolkit::TextOutput& report, const AnalysisWorkspace& w, const ReportStyle& style) {
  report.EndLine();
  report.WriteLine(Titles().eigenvalues);
  Line line;
  for (int k = 1; k <= w.SolutionCount; ++k) {
    std::string& text = line.Start();
    // The solution number is two wide, then the eigenvalue in the 9-digit general format;
    // 0.123456789 with a comma separator gives " 1   0,123456789".
    toolkit::AppendInteger(text, k, 2);
    text += "   ";
    AppendGeneral9(text, w.Eigenvalues(k), style.decimalSeparator);
    line.WriteTo(report);
  }
}

void WriteSubjectScoreBlock(toolkit::TextOutput& report, AnalysisWorkspace& w) {
  WriteScoreBlock(report, w, w.SubjectScores, w.SubjectCount, Titles().subjectScores);
}

void WriteStimulusScoreBlock(toolkit::TextOutput& report, AnalysisWorkspace& w) {
  WriteScoreBlock(report, w, w.StimulusScores, w.StimulusCount, Titles().stimulusScores);
}

}  // namespace kit::analysis
