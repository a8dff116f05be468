#pragma once

#include <string>
#include <variant>
#include <vector>

#include "plot/plot_surface.h"

namespace kit::plot {

// The figure for a paper: two dimensions of a solution as a correspondence
// map, laid out on a page of any size without any window system. The layout
// works in page units (y down, origin at the page's top left) of which the
// caller says how many make a millimetre; the texts are measured through
// FigureTextMeasure, so the same layout serves a PDF, an SVG and a PNG, and
// the tests with a measure of their own. The result is a list of items in
// the order they are painted, and the boxes the tests look at.

struct FigurePoint {
  double x = 0;
  double y = 0;
};

// left <= right, top <= bottom.
struct FigureBox {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  // Whether the interiors meet: boxes that only touch do not overlap.
  bool Overlaps(const FigureBox& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
  bool Contains(const FigureBox& other) const {
    return left <= other.left && other.right <= right && top <= other.top && other.bottom <= bottom;
  }
  FigureBox Grown(double by) const { return {left - by, top - by, right + by, bottom + by}; }
};

// A confidence region of a stimulus in the scores of the figure's two
// dimensions: the points p with (p - c)ᵀ Σ⁻¹ (p - c) = radius², Σ the 2 x 2
// covariance [[varianceX, covariance], [covariance, varianceY]] (positive
// semi-definite) and c = (centreX, centreY). radius scales Σ to the level
// asked, e.g. √χ²₂(0.95) for a 95 % region of a normal distribution.
struct ConfidenceEllipse {
  double centreX = 0;
  double centreY = 0;
  double varianceX = 0;
  double covariance = 0;
  double varianceY = 0;
  double radius = 1;
};

// One stimulus or subject: its scores across and up, its label (UTF-8), and
// for a stimulus the confidence regions to draw around it, if any.
struct FigureMark {
  double x = 0;
  double y = 0;
  std::string label;
  std::vector<ConfidenceEllipse> ellipses;
};

enum class SubjectMarks { Labels, Points, None };

// What the figure shows, in words and scores.
struct FigureContent {
  std::string title;            // above the map; none when empty
  std::string horizontalTitle;  // below the horizontal axis
  std::string verticalTitle;    // turned, left of the vertical axis
  std::string stimulusLegend;
  std::string subjectLegend;
  std::string ellipseLegend;  // shown where a stimulus has an ellipse
  std::vector<FigureMark> stimuli;
  std::vector<FigureMark> subjects;
  SubjectMarks subjectMarks = SubjectMarks::Labels;
};

struct FigurePage {
  double width = 0;  // page units
  double height = 0;
  double unitsPerMm = 1;
};

// A text's advance width and its font's ascent and descent, in page units,
// at a font size of `size` page units (the em).
struct TextExtent {
  double width = 0;
  double ascent = 0;
  double descent = 0;
};

class FigureTextMeasure {
 public:
  virtual ~FigureTextMeasure() = default;
  virtual TextExtent Measure(const std::string& text, double size) = 0;
};

// The figure's colours are the plot's colour type.
using FigureColor = PlotColor;

inline constexpr FigureColor FigureBlack{0, 0, 0};
inline constexpr FigureColor FigureWhite{255, 255, 255};
inline constexpr FigureColor FigureStimulusColor{0, 0, 0};
inline constexpr FigureColor FigureSubjectColor{0, 70, 200};
inline constexpr FigureColor FigureGuideColor{128, 128, 128};

// The items painted, all sizes and widths in page units.
struct FigureLine {
  FigurePoint from;
  FigurePoint to;
  double width = 0;
  FigureColor color;
  bool dashed = false;
};

// An outline.
struct FigureRectangle {
  FigureBox box;
  double width = 0;
  FigureColor color;
};

struct FigureMarker {
  enum class Shape { Circle, Square };
  Shape shape = Shape::Circle;
  FigurePoint centre;
  double halfSize = 0;  // the radius, or half the side
  double penWidth = 0;
  FigureColor color;    // the outline
  FigureColor fill;     // inside
};

// An outline turned `angle` degrees counter-clockwise on the page, its semi-
// axis `semiAxisA` along the turned horizontal.
struct FigureEllipse {
  FigurePoint centre;
  double semiAxisA = 0;
  double semiAxisB = 0;
  double angle = 0;
  double width = 0;
  FigureColor color;
};

// `text` from `baseline`, its start on the baseline; turned a quarter
// counter-clockwise about that point when `turned`, reading upward.
struct FigureText {
  std::string text;
  double size = 0;
  FigurePoint baseline;
  bool turned = false;
  FigureColor color;
};

using FigureItem = std::variant<FigureLine, FigureRectangle, FigureMarker, FigureEllipse, FigureText>;

// A label that found no room, and so is left out; its marker is drawn.
struct UnplacedLabel {
  bool stimulus = true;
  int number = 0;  // 1-based, within its kind
  std::string label;
};

// The text sizes in points and the lengths in millimetres of the figure.
namespace figure_style {
inline constexpr double TitlePoints = 10;
inline constexpr double AxisTitlePoints = 9;
inline constexpr double TickPoints = 8;
inline constexpr double StimulusLabelPoints = 8;
inline constexpr double SubjectLabelPoints = 7;
inline constexpr double LegendPoints = 8;
inline constexpr double MarginMm = 1.5;
inline constexpr double GapMm = 1.5;
inline constexpr double TickLengthMm = 1.2;
inline constexpr double TickGapMm = 0.8;
inline constexpr double TickSpacingMm = 18;  // the aim; steps are 1, 2 or 5 times a power of 10
inline constexpr double FrameWidthMm = 0.25;
inline constexpr double GuideWidthMm = 0.18;
inline constexpr double LeaderWidthMm = 0.12;
inline constexpr double StimulusRadiusMm = 1.1;
inline constexpr double SubjectHalfSideMm = 0.6;
inline constexpr double MarkerPenMm = 0.25;
inline constexpr double EllipseWidthMm = 0.15;
inline constexpr double LabelGapMm = 0.35;  // between a label and anything else
}  // namespace figure_style

struct FigureLayout {
  FigurePage page;
  FigureBox frame;
  double unitsPerScore = 0;  // page units per score unit, across and up alike
  FigurePoint origin;        // where the scores (0, 0) land
  double tickStep = 0;       // in scores, the same on both axes
  std::vector<double> horizontalTicks;
  std::vector<double> verticalTicks;
  std::vector<std::string> horizontalTickTexts;
  std::vector<std::string> verticalTickTexts;
  std::vector<FigureBox> markerBoxes;  // every marker drawn, stimuli first
  std::vector<FigureBox> labelBoxes;   // every label drawn
  std::vector<UnplacedLabel> unplaced;
  std::vector<FigureItem> items;  // in the order they are painted
  // Where a score lands on the page.
  FigurePoint Map(double x, double y) const {
    return {origin.x + x * unitsPerScore, origin.y - y * unitsPerScore};
  }
};

// Lays out `content` on `page`:
// - a frame filling what the title, the legend (one line above the frame,
//   flush right), the tick numbers and the axis titles leave, inside a margin;
// - one scale for both axes (unitsPerScore), large enough for every shown
//   mark, the origin and the ellipses with room for a label around each, the
//   data centred, the longer side of the frame showing more of its axis;
// - ticks outward on the lower and left sides at every multiple of one step
//   (1, 2 or 5 x 10^k, about TickSpacingMm apart, at least two ticks a side
//   where that can be) that the frame spans, with their numbers;
// - thin dashed lines through the origin, the ellipses behind the markers,
//   subjects' squares under stimuli's circles;
// - the labels by PlaceLabels: no two labels overlap, none overlaps a marker,
//   all inside the frame; a label far from its point gets a leader line; a
//   stimulus's label stays off the outline of its own ellipses where it can;
// - the legend: a sample of each marker and, where a stimulus has one, of an
//   ellipse, each with its name.
FigureLayout LayOutFigure(const FigureContent& content, const FigurePage& page, FigureTextMeasure& measure);

// A tick step: 1, 2 or 5 x 10^k, the one nearest to `wanted` (> 0) on a
// logarithmic scale; the next smaller such step is NextSmallerStep.
double NiceStep(double wanted);
double NextSmallerStep(double step);

// The tick value `multiple` x `step` as its number: as many decimals as the
// step has, "-" for negatives, never "-0".
std::string TickText(long long multiple, double step);

// The semi-axes and angle on the page of a confidence ellipse at `unitsPerScore`.
FigureEllipse EllipseOnPage(const ConfidenceEllipse& ellipse, const FigureLayout& layout);

// `count` points along the outline of `ellipse`, evenly spaced in its
// parameter, starting at the end of the semi-axis A.
std::vector<FigurePoint> EllipseOutline(const FigureEllipse& ellipse, int count);

}  // namespace kit::plot
