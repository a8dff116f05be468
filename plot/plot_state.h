#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "analysis/workspace.h"
#include "toolkit/errors.h"

namespace kit::plot {

// What the user last asked to plot. Written each time a plot is asked for;
// printing reads it as that left it.
struct PlotState {
  long double Scale = 0;       // S: largest |stimulus score| over every kept dimension
  std::int32_t Dim1 = 0;       // dimension across, 1-based
  std::int32_t Dim2 = 0;       // dimension upward, 1-based
  std::int32_t DimLimit = 0;   // SolutionCount when the plot was asked for
};

// S = max |StimulusScores(i, k)| over i = 1..StimulusCount and
// k = 1..SolutionCount; 0 when there is no stimulus or no kept dimension.
// Subjects do not count, so every pair of dimensions is drawn at one scale.
// A NaN score never becomes S (it compares false); an infinite one does.
long double ComputePlotScale(const analysis::AnalysisWorkspace& workspace);

// `entered` below 1 gives 1, then above `dimLimit` gives `dimLimit`; so a
// limit of 0 gives 0, which PlotRefusal turns down.
std::int32_t ClampAxisNumber(std::int32_t entered, std::int32_t dimLimit);

// The state of a plot asked for with the dimension numbers `entered1` across
// and `entered2` upward, in the order the window takes them: DimLimit =
// SolutionCount, Dim1 and then Dim2 clamped by ClampAxisNumber, then Scale by
// ComputePlotScale. Whether it can be drawn is PlotRefusal's question.
PlotState RequestedPlotState(const analysis::AnalysisWorkspace& workspace, std::int32_t entered1,
                             std::int32_t entered2);

// The plot cannot be drawn from this state and workspace.
class PlotError : public toolkit::KitError {
 public:
  using toolkit::KitError::KitError;
};

// Why `state` cannot be drawn from `workspace`, as the message for the user,
// or nothing when it can. It can when 1 <= Dim1, Dim2 <= DimLimit <=
// SolutionCount (so only kept columns of the score matrices are read) and
// 0 < Scale < infinity (the mapping divides by S and needs R / S finite).
std::optional<std::string> PlotRefusal(const PlotState& state, const analysis::AnalysisWorkspace& workspace);

// Throws PlotError with PlotRefusal's message when there is one.
void CheckPlotDrawable(const PlotState& state, const analysis::AnalysisWorkspace& workspace);

}  // namespace kit::plot
