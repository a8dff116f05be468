#include "plot/label_placement.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kit::plot {

namespace {

// The rings tried at most, and the positions on one ring at most: a bound on
// the work of a label with nowhere to go (about 2 000 positions).
constexpr int MaxRings = 48;
constexpr int MaxPositionsOnRing = 64;
// From this ring on, the label has moved off its point far enough that a
// line shows whose it is.
constexpr int FirstLeaderRing = 2;

// The eight positions of a ring as the box centre's offset in units of the
// ring's half-extents: right, left, above, below, then the corners.
constexpr std::array<std::array<double, 2>, 8> Principal{{
    {1, 0}, {-1, 0}, {0, -1}, {0, 1}, {1, -1}, {-1, -1}, {1, 1}, {-1, 1}}};

// The point at `t` (0..1) along the perimeter of the rectangle of
// half-extents ax, ay about the origin, from its right middle counter-
// clockwise (upward on the page first), as unit offsets.
std::array<double, 2> AlongPerimeter(double t, double ax, double ay) {
  const double perimeter = 4 * (ax + ay);
  double s = t * perimeter;
  // Right side, upper half; top; left; bottom; right side, lower half.
  if (s < ay) return {1, -s / ay};
  s -= ay;
  if (s < 2 * ax) return {1 - s / ax, -1};
  s -= 2 * ax;
  if (s < 2 * ay) return {-1, -1 + s / ay};
  s -= 2 * ay;
  if (s < 2 * ax) return {-1 + s / ax, 1};
  s -= 2 * ax;
  return {1, 1 - s / ay};
}

FigurePoint Nearest(const FigureBox& box, FigurePoint p) {
  return {std::clamp(p.x, box.left, box.right), std::clamp(p.y, box.top, box.bottom)};
}

}  // namespace

std::vector<LabelPlacement> PlaceLabels(const std::vector<LabelRequest>& labels, const std::vector<FigureBox>& markers,
                                        const FigureBox& area, double gap, double step) {
  std::vector<LabelPlacement> placements(labels.size());
  std::vector<FigureBox> placed;
  placed.reserve(labels.size());
  const double reach = std::hypot(area.right - area.left, area.bottom - area.top);
  const double ringStep = step > 0 ? step : 1;

  for (std::size_t i = 0; i < labels.size(); ++i) {
    const LabelRequest& label = labels[i];
    auto isFree = [&](const FigureBox& box) {
      const FigureBox grown = box.Grown(gap);
      if (!area.Contains(grown)) return false;
      for (const FigureBox& marker : markers)
        if (grown.Overlaps(marker)) return false;
      for (const FigureBox& other : placed)
        if (grown.Overlaps(other)) return false;
      return true;
    };
    auto boxAt = [&](double cx, double cy) {
      return FigureBox{cx - label.width / 2, cy - label.height / 2, cx + label.width / 2, cy + label.height / 2};
    };

    LabelPlacement& result = placements[i];
    for (int ring = 0; ring < MaxRings && !result.placed; ++ring) {
      const double distance = gap + ring * ringStep;
      if (distance > reach) break;
      // The box centre on this ring keeps the box `distance` clear of the
      // marker's square, whichever side it is on.
      const double ax = label.markerHalfSize + distance + label.width / 2;
      const double ay = label.markerHalfSize + distance + label.height / 2;
      auto tryAt = [&](std::array<double, 2> unit) {
        const FigureBox box = boxAt(label.at.x + unit[0] * ax, label.at.y + unit[1] * ay);
        if (!isFree(box)) return false;
        result.placed = true;
        result.box = box;
        return true;
      };
      bool found = false;
      for (const auto& unit : Principal)
        if ((found = tryAt(unit))) break;
      const int between = ring == 0 ? 0 : std::min(MaxPositionsOnRing, 8 * (ring + 1));
      for (int k = 0; !found && k < between; ++k)
        found = tryAt(AlongPerimeter((k + 0.5) / between, ax, ay));
      if (found && ring >= FirstLeaderRing) {
        result.leader = true;
        result.leaderTo = Nearest(result.box, label.at);
        const double dx = result.leaderTo.x - label.at.x;
        const double dy = result.leaderTo.y - label.at.y;
        const double length = std::hypot(dx, dy);
        const double from = length > 0 ? std::min(1.0, label.markerHalfSize / length) : 0;
        result.leaderFrom = {label.at.x + dx * from, label.at.y + dy * from};
      }
    }
    if (result.placed) placed.push_back(result.box);
  }
  return placements;
}

}  // namespace kit::plot
