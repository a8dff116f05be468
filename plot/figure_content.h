#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/scores_csv.h"
#include "analysis/workspace.h"
#include "plot/figure_layout.h"
#include "toolkit/errors.h"

namespace kit::plot {

// What a completed analysis puts in the figure: its scores as the plot window
// uses them (the workspace's scores after a run, each dimension multiplied by
// √λ), its labels, and the axis titles with each dimension's η² and share.

enum class FigureLanguage { Japanese, English };

// The labels of the figure's points as UTF-8, stimuli and subjects in order.
struct FigureLabels {
  std::vector<std::string> stimuli;
  std::vector<std::string> subjects;
};

// The labels the figure shows, in UTF-8: the study's whole labels
// (analysis::WholeLabels of a data file, or the long format's), or the
// workspace's label (its first two bytes) where `whole` has none.
FigureLabels FigureLabelsOf(const analysis::AnalysisWorkspace& workspace, const analysis::StudyLabels& whole);

// "I", "II", ..., "XIX": `number` in Roman numerals, 1 to 3999.
std::string RomanNumeral(int number);

// "第 I 次元 (η² = 0.412, 41.2%)" or "Dimension I (η² = 0.412, 41.2%)": η² with
// three decimals, the share of the kept eigenvalues in percent with one.
std::string DimensionTitle(int dimension, long double eta2, long double percent, FigureLanguage language);

// The figure cannot be drawn from this workspace.
class FigureError : public toolkit::KitError {
 public:
  using toolkit::KitError::KitError;
};

// The most subjects whose labels a figure shows unless asked: beyond them
// the labels cover the map and cannot be read, and the subjects are points.
inline constexpr int MostLabelledSubjects = 200;

struct FigureRequest {
  int dimension1 = 1;  // across, 1-based
  int dimension2 = 2;  // up
  FigureLanguage language = FigureLanguage::Japanese;
  // None given: labels for up to MostLabelledSubjects subjects, points above.
  std::optional<SubjectMarks> subjectMarks;
  std::string title;
};

// How the request shows the subjects of a study of `subjectCount`.
SubjectMarks SubjectMarksFor(const FigureRequest& request, int subjectCount);

// Why the figure of `request` cannot be drawn, as a FigureError: a dimension
// asked for that the study does not keep (the detail names those it keeps),
// or a score of a shown mark that is not finite. Nothing when it can.
std::optional<FigureError> FigureRefusal(const analysis::AnalysisWorkspace& workspace, const FigureRequest& request);

// The content of the figure; throws FigureRefusal's error first.
FigureContent MakeFigureContent(const analysis::AnalysisWorkspace& workspace, const FigureLabels& labels,
                                const FigureRequest& request);

}  // namespace kit::plot
