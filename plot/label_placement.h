#pragma once

#include <vector>

#include "plot/figure_layout.h"

namespace kit::plot {

// A label to put beside its point: the point, the half-size of the marker
// drawn there, and the label's box size (its text's width and height); and
// lines drawn about the point that the label keeps off where it can (its
// stimulus's ellipses): a polyline through the points in order, a point
// that is not a number (NaN) breaking it.
struct LabelRequest {
  FigurePoint at;
  double markerHalfSize = 0;
  double width = 0;
  double height = 0;
  std::vector<FigurePoint> outline;
};

struct LabelPlacement {
  bool placed = false;
  FigureBox box;
  // A thin line from the marker's edge to the box, for a label that ended up
  // away from its point.
  bool leader = false;
  FigurePoint leaderFrom;
  FigurePoint leaderTo;
};

// Places each label in turn, in the order given, at the first free position
// of a fixed sequence: rings of growing distance around its marker (the first
// touching it, `gap` away, then `step` further each), on each ring the eight
// positions right, left, above, below, upper right, upper left, lower right,
// lower left, and from the second ring on more positions between them,
// counter-clockwise from the right. A position is free when its box, grown by
// `gap`, lies inside `area` and overlaps no marker box (`markers`) and no
// label placed before it. A label beyond the first two rings gets a leader.
// One that finds no free position within the rings that reach across `area`
// is not placed. A label with an outline first looks for a free position
// whose grown box also meets no segment of it, on the rings up to one step
// beyond the outline's farthest point, and only then as any other.
// Deterministic: the same requests give the same boxes. The boxes placed
// are kept in a grid of the area, so that each position is tried against
// the few boxes near it: the time grows with the number of labels, not with
// its square.
std::vector<LabelPlacement> PlaceLabels(const std::vector<LabelRequest>& labels, const std::vector<FigureBox>& markers,
                                        const FigureBox& area, double gap, double step);

}  // namespace kit::plot
