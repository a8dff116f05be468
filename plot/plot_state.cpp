/*
 * Derives the plot's scale and axis numbers from an analysis workspace and decides whether a plot
 * can be drawn. The scale is the largest absolute stimulus score over every solution dimension,
 * used as S in MapX and MapY. PlotRefusal returns the first failing check as a message, and
 * CheckPlotDrawable throws it as PlotError.
 */
#include "plot/plot_state.h"

#include <cmath>

namespace kit::plot {

// Scores are read 1-based. A NaN score never passes the comparison, so it is skipped, while an
// infinite one makes the scale infinite. No stimuli or no dimensions give 0.
long double ComputePlotScale(const analysis::AnalysisWorkspace& workspace) {
  long double scale = 0;
  for (int i = 1; i <= workspace.StimulusCount; ++i)
    for (int k = 1; k <= workspace.SolutionCount; ++k) {
      long double magnitude = std::fabs(workspace.StimulusScores(i, k));
      if (scale < magnitude) scale = magnitude;
    }
  return scale;
}

// For example, 0 becomes 1, and 9 becomes 3 when the limit is 3. A limit below 1 returns the
// limit, which PlotRefusal then rejects.
std::int32_t ClampAxisNumber(std::int32_t entered, std::int32_t dimLimit) {
  std::int32_t dimension = entered < 1 ? 1 : entered;
  return dimension > dimLimit ? dimLimit : dimension;
}

PlotState RequestedPlotState(const analysis::AnalysisWorkspace& workspace, std::int32_t entered1,
                             std::int32_t entered2) {
  PlotState state;
  state.DimLimit = workspace.SolutionCount;
  state.Dim1 = ClampAxisNumber(entered1, state.DimLimit);
  state.Dim2 = ClampAxisNumber(entered2, state.DimLimit);
  state.Scale = ComputePlotScale(workspace);
  return state;
}

// Checked in order: no dimensions, axis numbers out of range, a non-finite scale, then a scale
// that is not positive.
std::optional<std::string> PlotRefusal(const PlotState& state, const analysis::AnalysisWorkspace& workspace) {
  if (state.DimLimit < 1) return "描画できる次元がありません";
  auto inRange = [&](std::int32_t dimension) { return dimension >= 1 && dimension <= state.DimLimit; };
  if (state.DimLimit > workspace.SolutionCount || !inRange(state.Dim1) || !inRange(state.Dim2))
    return "描画する次元の番号が範囲外です";
  if (!std::isfinite(state.Scale)) return "刺激の得点に有限でない値があるので描画できません";
  if (!(state.Scale > 0)) return "刺激の得点がすべて 0 なので描画できません";
  return std::nullopt;
}

void CheckPlotDrawable(const PlotState& state, const analysis::AnalysisWorkspace& workspace) {
  if (std::optional<std::string> refusal = PlotRefusal(state, workspace)) throw PlotError(*refusal);
}

}  // namespace kit::plot
