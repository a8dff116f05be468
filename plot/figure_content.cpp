/*
 * Turns a finished analysis workspace into the texts and points of the figure. FigureLabelsOf
 * takes each label from the study's whole labels or else the workspace's. FigureRefusal checks the
 * requested dimensions and that the shown scores are finite. MakeFigureContent runs that check,
 * titles both axes through RomanNumeral and DimensionTitle, and copies the two score columns and
 * the labels into marks with no ellipses. SubjectMarksFor settles how subjects appear, from the
 * request or from the subject count.
 */
#include "plot/figure_content.h"

#include <charconv>
#include <cmath>

#include "toolkit/integer_text.h"
#include "toolkit/shift_jis.h"

namespace kit::plot {

namespace {

// `value` with `decimals` digits after the full stop, rounded to nearest,
// whatever the C library's locale.
std::string Fixed(long double value, int decimals) {
  // to_chars ignores the locale and writes no terminating zero, so the text is cut at the returned
  // end; a value needing more than 64 characters fails and comes back as "?".
  char digits[64];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value),
                                    std::chars_format::fixed, decimals);
  return error == std::errc() ? std::string(digits, end) : std::string("?");
}

// Ends the note on a bad dimension; for example, kept 3 gives "the study keeps dimensions 1 to 3".
std::string KeptDimensions(int kept) {
  if (kept == 0) return "the study keeps no dimension";
  if (kept == 1) return "the study keeps only dimension 1";
  return "the study keeps dimensions 1 to " + toolkit::IntegerText(kept);
}

}  // namespace

FigureLabels FigureLabelsOf(const analysis::AnalysisWorkspace& workspace, const analysis::StudyLabels& whole) {
  // The whole label where the study has one, else the workspace's.
  auto label = [](const std::vector<std::string>& labels, int number, std::string_view kept) {
    // Numbers start at 1, so number 1 reads labels[0]; a list shorter than the study, or an empty
    // entry, falls back to the workspace's Shift JIS label converted to UTF-8.
    const auto index = static_cast<std::size_t>(number - 1);
    return index < labels.size() && !labels[index].empty() ? labels[index] : toolkit::FromShiftJis(kept);
  };
  FigureLabels labels;
  for (int i = 1; i <= workspace.StimulusCount; ++i)
    labels.stimuli.push_back(label(whole.stimuli, i, workspace.StimulusLabels(i).Bytes()));
  for (int s = 1; s <= workspace.SubjectCount; ++s)
    labels.subjects.push_back(label(whole.subjects, s, workspace.SubjectLabels(s).Bytes()));
  return labels;
}

std::string RomanNumeral(int number) {
  static constexpr struct {
    int value;
    const char* text;
  } Numerals[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                  {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
  std::string text;
  // Greedy: each value, largest first, is taken as often as it still fits. For 1994 this gives M,
  // CM, XC and IV, so "MCMXCIV"; zero or a negative number gives an empty string.
  for (const auto& numeral : Numerals)
    while (number >= numeral.value) {
      text += numeral.text;
      number -= numeral.value;
    }
  return text;
}

std::string DimensionTitle(int dimension, long double eta2, long double percent, FigureLanguage language) {
  // Both numbers go through Fixed, so eta2 0.4123 and percent 41.23 read "(η² = 0.412, 41.2%)".
  const std::string values = " (η² = " + Fixed(eta2, 3) + ", " + Fixed(percent, 1) + "%)";
  if (language == FigureLanguage::English) return "Dimension " + RomanNumeral(dimension) + values;
  return "第 " + RomanNumeral(dimension) + " 次元" + values;
}

SubjectMarks SubjectMarksFor(const FigureRequest& request, int subjectCount) {
  if (request.subjectMarks) return *request.subjectMarks;
  // When the request makes no choice, 200 subjects still get labels and 201 become points.
  return subjectCount > MostLabelledSubjects ? SubjectMarks::Points : SubjectMarks::Labels;
}

std::optional<FigureError> FigureRefusal(const analysis::AnalysisWorkspace& workspace, const FigureRequest& request) {
  const int kept = workspace.SolutionCount;
  // Both dimensions must lie in 1..SolutionCount, and the first one outside is reported,
  // dimension1 before dimension2.
  for (int dimension : {request.dimension1, request.dimension2})
    if (dimension < 1 || dimension > kept) {
      FigureError error("図に描く次元がありません");
      error.SetNote("dimension " + toolkit::IntegerText(dimension) + " was asked for; " + KeptDimensions(kept));
      return error;
    }
  auto finite = [&](const auto& scores, int row) {
    return std::isfinite(scores(row, request.dimension1)) && std::isfinite(scores(row, request.dimension2));
  };
  for (int i = 1; i <= workspace.StimulusCount; ++i)
    if (!finite(workspace.StimulusScores, i)) {
      FigureError error("刺激の得点に有限でない値があるので描画できません");
      error.SetNote("stimulus " + toolkit::IntegerText(i));
      return error;
    }
  // An unset subjectMarks compares unequal to None, so subjects are checked then too; only an
  // explicit None skips them.
  if (request.subjectMarks != SubjectMarks::None)
    for (int s = 1; s <= workspace.SubjectCount; ++s)
      if (!finite(workspace.SubjectScores, s)) {
        FigureError error("被験者の得点に有限でない値があるので描画できません");
        error.SetNote("subject " + toolkit::IntegerText(s));
        return error;
      }
  return std::nullopt;
}

FigureContent MakeFigureContent(const analysis::AnalysisWorkspace& workspace, const FigureLabels& labels,
                                const FigureRequest& request) {
  if (std::optional<FigureError> refusal = FigureRefusal(workspace, request)) throw *refusal;
  const int i = request.dimension1;
  const int j = request.dimension2;
  // The share of each dimension, as the scores CSV gives it.
  long double total = 0;
  for (int k = 1; k <= workspace.SolutionCount; ++k) total += workspace.Eigenvalues(k);
  auto title = [&](int k) {
    // Each axis title carries its own eigenvalue and that eigenvalue's percent of the sum over all
    // kept dimensions, not only the two drawn.
    return DimensionTitle(k, workspace.Eigenvalues(k), 100 * workspace.Eigenvalues(k) / total, request.language);
  };
  FigureContent content;
  content.title = request.title;
  content.horizontalTitle = title(i);
  content.verticalTitle = title(j);
  const bool english = request.language == FigureLanguage::English;
  content.stimulusLegend = english ? "Stimuli" : "刺激";
  content.subjectLegend = english ? "Subjects" : "被験者";
  content.ellipseLegend = english ? "95% confidence ellipse" : "95% 信頼楕円";
  content.subjectMarks = SubjectMarksFor(request, workspace.SubjectCount);
  // Unlike FigureLabelsOf, a missing label becomes an empty string, which LayOutFigure leaves
  // unlabelled and does not list as unplaced.
  auto label = [](const std::vector<std::string>& all, int number) {
    return number <= static_cast<int>(all.size()) ? all[std::size_t(number - 1)] : std::string();
  };
  for (int s = 1; s <= workspace.StimulusCount; ++s)
    content.stimuli.push_back({static_cast<double>(workspace.StimulusScores(s, i)),
                               static_cast<double>(workspace.StimulusScores(s, j)), label(labels.stimuli, s), {}});
  for (int s = 1; s <= workspace.SubjectCount; ++s)
    content.subjects.push_back({static_cast<double>(workspace.SubjectScores(s, i)),
                                static_cast<double>(workspace.SubjectScores(s, j)), label(labels.subjects, s), {}});
  return content;
}

}  // namespace kit::plot
