#include "plot/label_placement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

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

// Whether the segment from a to b meets the closed box (Liang and Barsky's
// clipping: the part of the segment within each pair of sides).
bool SegmentMeetsBox(FigurePoint a, FigurePoint b, const FigureBox& box) {
  double enter = 0, leave = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  auto clip = [&](double p, double q) {  // p t <= q
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) enter = std::max(enter, t);
    else leave = std::min(leave, t);
    return enter <= leave;
  };
  return clip(-dx, a.x - box.left) && clip(dx, box.right - a.x) && clip(-dy, a.y - box.top) &&
         clip(dy, box.bottom - a.y);
}

bool PolylineMeetsBox(const std::vector<FigurePoint>& line, const FigureBox& box) {
  for (std::size_t k = 1; k < line.size(); ++k) {
    const FigurePoint& a = line[k - 1];
    const FigurePoint& b = line[k];
    if (std::isnan(a.x) || std::isnan(b.x)) continue;
    if (SegmentMeetsBox(a, b, box)) return true;
  }
  return false;
}

// The boxes of markers and placed labels, filed under every cell of a
// uniform grid over the area that each meets, so that asking whether a box
// overlaps any of them reads only the cells under it: the placement of a
// label costs about the same however many markers the figure has. Boxes
// reaching beyond the area are filed under its edge cells, and so are the
// boxes asked about; a box overlapping another shares a cell with it either
// way, so the answer is the one a look at every box would give.
class BoxGrid {
 public:
  BoxGrid(const FigureBox& area, double cell) : left_(area.left), top_(area.top) {
    const double width = std::max(area.right - area.left, 0.0);
    const double height = std::max(area.bottom - area.top, 0.0);
    cell_ = cell > 0 && std::isfinite(cell) ? cell : std::max({width, height, 1.0});
    // Not more cells than MaxCells: a wider cell where the area is large
    // against its labels.
    while ((width / cell_ + 1) * (height / cell_ + 1) > MaxCells) cell_ *= 2;
    columns_ = static_cast<int>(width / cell_) + 1;
    rows_ = static_cast<int>(height / cell_) + 1;
    cells_.resize(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_));
  }

  void Add(const FigureBox& box) {
    const Span span = SpanOf(box);
    for (int row = span.top; row <= span.bottom; ++row)
      for (int column = span.left; column <= span.right; ++column) Cell(column, row).push_back(box);
  }

  bool AnyOverlaps(const FigureBox& box) const {
    const Span span = SpanOf(box);
    for (int row = span.top; row <= span.bottom; ++row)
      for (int column = span.left; column <= span.right; ++column)
        for (const FigureBox& other : cells_[Index(column, row)])
          if (box.Overlaps(other)) return true;
    return false;
  }

 private:
  static constexpr double MaxCells = 1 << 18;

  struct Span {
    int left, top, right, bottom;
  };

  // The cell of a coordinate, the edge cells for those beyond the area.
  static int Slot(double offset, double cell, int count) {
    const double slot = std::floor(offset / cell);
    if (!(slot >= 0)) return 0;  // and NaN
    return slot >= count - 1 ? count - 1 : static_cast<int>(slot);
  }
  Span SpanOf(const FigureBox& box) const {
    return {Slot(box.left - left_, cell_, columns_), Slot(box.top - top_, cell_, rows_),
            Slot(box.right - left_, cell_, columns_), Slot(box.bottom - top_, cell_, rows_)};
  }
  std::size_t Index(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
  }
  std::vector<FigureBox>& Cell(int column, int row) { return cells_[Index(column, row)]; }

  double left_;
  double top_;
  double cell_ = 1;
  int columns_ = 1;
  int rows_ = 1;
  std::vector<std::vector<FigureBox>> cells_;
};

}  // namespace

std::vector<LabelPlacement> PlaceLabels(const std::vector<LabelRequest>& labels, const std::vector<FigureBox>& markers,
                                        const FigureBox& area, double gap, double step) {
  std::vector<LabelPlacement> placements(labels.size());
  // Cells about as tall as the labels: a label's box meets a few of them.
  double heights = 0;
  for (const LabelRequest& label : labels) heights += label.height;
  BoxGrid obstacles(area, labels.empty() ? 0 : (heights / static_cast<double>(labels.size()) + 2 * gap) / 2);
  for (const FigureBox& marker : markers) obstacles.Add(marker);
  const double reach = std::hypot(area.right - area.left, area.bottom - area.top);
  const double ringStep = step > 0 ? step : 1;

  for (std::size_t i = 0; i < labels.size(); ++i) {
    const LabelRequest& label = labels[i];
    auto boxAt = [&](double cx, double cy) {
      return FigureBox{cx - label.width / 2, cy - label.height / 2, cx + label.width / 2, cy + label.height / 2};
    };

    LabelPlacement& result = placements[i];
    // The rings out to `farthest`; with `offOutline` a position whose box
    // meets the label's outline is not free either.
    auto search = [&](double farthest, bool offOutline) {
      auto isFree = [&](const FigureBox& box) {
        const FigureBox grown = box.Grown(gap);
        return area.Contains(grown) && !obstacles.AnyOverlaps(grown) &&
               !(offOutline && PolylineMeetsBox(label.outline, grown));
      };
      for (int ring = 0; ring < MaxRings && !result.placed; ++ring) {
        const double distance = gap + ring * ringStep;
        if (distance > farthest) break;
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
    };
    if (!label.outline.empty()) {
      // Off the outline: inside it near the point, or just outside it.
      double outlineReach = 0;
      for (const FigurePoint& p : label.outline)
        if (!std::isnan(p.x)) outlineReach = std::max(outlineReach, std::hypot(p.x - label.at.x, p.y - label.at.y));
      search(std::min(reach, outlineReach + ringStep), true);
    }
    if (!result.placed) search(reach, false);
    if (result.placed) obstacles.Add(result.box);
  }
  return placements;
}

}  // namespace kit::plot
