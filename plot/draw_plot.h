#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "analysis/workspace.h"
#include "plot/plot_geometry.h"
#include "plot/plot_state.h"
#include "plot/plot_surface.h"

namespace kit::plot {

// "第 n 次元": the caption of the axis that shows dimension n.
std::string AxisCaption(std::int32_t dimension);

// The vertical axis's caption before it is turned: `caption` black on white
// in the surface's current font, at (1, 1) of a bitmap sized for a
// three-digit dimension, whose text is `width` x `height` pixels there.
struct CaptionBitmap {
  std::unique_ptr<PlotBitmap> bitmap;
  std::int32_t width;
  std::int32_t height;
};
CaptionBitmap DrawCaptionBitmap(PlotSurface& surface, const std::string& caption);

// Draws the joint plot of state.Dim1 across and state.Dim2 upward on `surface`,
// whose label font MakePlotGeometry has set, in this order: stimuli (circles
// of radius U, in the pen and font colours the surface has), subjects (blue
// squares of half-side round(U x 0.8)), the vertical axis's caption below its
// lower end, `flush` when given, the horizontal axis's caption turned a
// quarter turn counter-clockwise left of the axis, then both axes in black with
// pen width `axisPenWidth`, over everything else, reaching U + 3 beyond +-S.
// Reads the workspace's counts, labels and columns Dim1 and Dim2 of the score
// matrices. Leaves the surface with a black pen of `axisPenWidth`, a clear
// brush and the plot face at 2 x U in black.
// Throws PlotError, having drawn nothing, when PlotRefusal turns the state down.
void DrawPlot(PlotSurface& surface, const PlotGeometry& geometry, const PlotState& state,
              const analysis::AnalysisWorkspace& workspace, int axisPenWidth, const std::function<void()>& flush);

}  // namespace kit::plot
