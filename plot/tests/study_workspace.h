#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "analysis/workspace.h"

namespace kit::plot {

// The small study that the plot's tests draw.
namespace plot_test {

inline analysis::ShortLabel Label(const char* bytes) {
  analysis::ShortLabel label;
  label.length = static_cast<std::int32_t>(std::char_traits<char>::length(bytes));
  for (int i = 0; i < label.length; ++i) label.bytes[i] = bytes[i];
  return label;
}

// Three stimuli and two subjects with three kept solutions. S = 2 comes from
// the third dimension; subject 2 lies three scales out. On the 1000 x 700
// window (cx 500, cy 350, R 280, U 14) stimulus 1 lands at (640, 280),
// stimulus 2 at (360, 490), stimulus 3 at the centre, subject 1 at (710, 490)
// and subject 2 off the surface.
inline std::unique_ptr<analysis::AnalysisWorkspace> StudyWorkspace(const char* secondSubjectLabel = "") {
  auto workspace = std::make_unique<analysis::AnalysisWorkspace>();
  workspace->StimulusCount = 3;
  workspace->SubjectCount = 2;
  workspace->SolutionCount = 3;
  const long double stimuli[3][3] = {{1, 0.5L, 0}, {-1, -1, 2}, {0, 0, -0.5L}};
  const long double subjects[2][3] = {{1.5L, -1, 0}, {-6, 0.25L, 0}};
  for (int k = 1; k <= 3; ++k) {
    for (int i = 1; i <= 3; ++i) workspace->StimulusScores(i, k) = stimuli[i - 1][k - 1];
    for (int s = 1; s <= 2; ++s) workspace->SubjectScores(s, k) = subjects[s - 1][k - 1];
  }
  workspace->StimulusLabels(1) = Label("\x97\xd1");  // 林 in Shift-JIS
  workspace->StimulusLabels(2) = Label("\x97\x9c");  // 梨
  workspace->StimulusLabels(3) = Label("\x93\x8d");  // 桃
  workspace->SubjectLabels(1) = Label("01");
  workspace->SubjectLabels(2) = Label(secondSubjectLabel);
  return workspace;
}

}  // namespace plot_test

}  // namespace kit::plot
