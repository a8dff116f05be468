#include "plot/figure_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

#include "plot/label_placement.h"

namespace kit::plot {

namespace {

using namespace figure_style;

constexpr double PointsPerMm = 72 / 25.4;

struct Range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void Take(double value) {
    if (!std::isfinite(value)) return;
    low = std::min(low, value);
    high = std::max(high, value);
  }
  double Span() const { return high - low; }
  double Centre() const { return (low + high) / 2; }
};

// Multiples of `step` within [low, high], as whole multiples.
std::vector<long long> Multiples(double low, double high, double step) {
  std::vector<long long> multiples;
  const double first = std::ceil(low / step - 1e-9);
  const double last = std::floor(high / step + 1e-9);
  for (double k = first; k <= last && multiples.size() < 1000; ++k) multiples.push_back(static_cast<long long>(k));
  return multiples;
}

// The step's power of ten: step = m x 10^k with m in {1, 2, 5}.
int StepExponent(double step) { return static_cast<int>(std::floor(std::log10(step) + 1e-9)); }

}  // namespace

double NiceStep(double wanted) {
  const int exponent = static_cast<int>(std::floor(std::log10(wanted)));
  double best = 0;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (int e = exponent - 1; e <= exponent + 1; ++e)
    for (double m : {1.0, 2.0, 5.0}) {
      const double candidate = m * std::pow(10.0, e);
      const double distance = std::fabs(std::log(candidate / wanted));
      if (distance < bestDistance - 1e-12) {
        best = candidate;
        bestDistance = distance;
      }
    }
  return best;
}

double NextSmallerStep(double step) {
  const int exponent = StepExponent(step);
  const double mantissa = std::round(step / std::pow(10.0, exponent));
  if (mantissa >= 5) return 2 * std::pow(10.0, exponent);
  if (mantissa >= 2) return std::pow(10.0, exponent);
  return 5 * std::pow(10.0, exponent - 1);
}

std::string TickText(long long multiple, double step) {
  // The value is multiple x m x 10^k: a whole number of 10^-decimals, so it
  // is written from integers and never rounds.
  const int exponent = StepExponent(step);
  const long long mantissa = std::llround(step / std::pow(10.0, exponent));
  long long units = multiple * mantissa;
  const int decimals = exponent < 0 ? -exponent : 0;
  for (int e = 0; e < exponent; ++e) units *= 10;
  std::string text;
  if (units < 0) text = "-";
  const unsigned long long magnitude = units < 0 ? 0ULL - static_cast<unsigned long long>(units)
                                                 : static_cast<unsigned long long>(units);
  char digits[32];
  auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  std::string whole(digits, end);
  if (decimals > 0) {
    if (static_cast<int>(whole.size()) <= decimals) whole.insert(0, std::size_t(decimals + 1 - whole.size()), '0');
    whole.insert(whole.size() - std::size_t(decimals), ".");
  }
  return text + whole;
}

FigureEllipse EllipseOnPage(const FigureMark& mark, const analysis::ConfidenceEllipse& ellipse,
                            const FigureLayout& layout) {
  // The angle counts from the first dimension's axis towards the second's;
  // the page's y points down, so on the page it reads counter-clockwise too.
  FigureEllipse drawn;
  drawn.centre = layout.Map(mark.x, mark.y);
  drawn.semiAxisA = static_cast<double>(ellipse.semiMajor) * layout.unitsPerScore;
  drawn.semiAxisB = static_cast<double>(ellipse.semiMinor) * layout.unitsPerScore;
  drawn.angle = static_cast<double>(ellipse.angle * 180 / std::numbers::pi_v<long double>);
  drawn.width = EllipseWidthMm * layout.page.unitsPerMm;
  drawn.color = FigureStimulusColor;
  return drawn;
}

std::vector<FigurePoint> EllipseOutline(const FigureEllipse& ellipse, int count) {
  // The semi-axis A along (cos φ, -sin φ) and B along (sin φ, cos φ): turned
  // counter-clockwise on a page whose y points down.
  const double phi = ellipse.angle * M_PI / 180;
  const double ax = std::cos(phi), ay = -std::sin(phi);
  const double bx = std::sin(phi), by = std::cos(phi);
  std::vector<FigurePoint> points;
  points.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int k = 0; k < count; ++k) {
    const double t = 2 * M_PI * k / count;
    const double a = ellipse.semiAxisA * std::cos(t);
    const double b = ellipse.semiAxisB * std::sin(t);
    points.push_back({ellipse.centre.x + a * ax + b * bx, ellipse.centre.y + a * ay + b * by});
  }
  return points;
}

namespace {

// The steps of LayOutFigure, in the order they run and paint: each reads what
// the steps before it settled.
class FigureLayoutSteps {
 public:
  FigureLayoutSteps(const FigureContent& content, const FigurePage& page, FigureTextMeasure& measure)
      : content_(content),
        page_(page),
        measure_(measure),
        mm_(page.unitsPerMm),
        pt_(mm_ / PointsPerMm),
        showSubjects_(content.subjectMarks != SubjectMarks::None),
        labelSubjects_(content.subjectMarks == SubjectMarks::Labels),
        stimulusRadius_(StimulusRadiusMm * mm_),
        subjectHalf_(SubjectHalfSideMm * mm_),
        markerPen_(MarkerPenMm * mm_),
        tickLength_(TickLengthMm * mm_),
        tickGap_(TickGapMm * mm_) {
    layout_.page = page;
  }

  FigureLayout Run() {
    Bands();
    Scale();
    Guides();
    Ellipses();
    MarksAndLabels();
    Frame();
    AxisTitles();
    Legend();
    Title();
    return std::move(layout_);
  }

 private:
  TextExtent Extent(const std::string& text, double points) { return measure_.Measure(text, points * pt_); }
  static double LineHeight(const TextExtent& e) { return e.ascent + e.descent; }

  // The bands around the frame: the title and the legend's line above it,
  // the tick numbers and the axis titles below it and left of it.
  void Bands() {
    top_ = MarginMm * mm_;
    if (!content_.title.empty()) {
      const TextExtent title = Extent(content_.title, TitlePoints);
      titleAt_ = {(page_.width - title.width) / 2, top_ + title.ascent};
      top_ += LineHeight(title) + GapMm * mm_;
    }
    legendText_ = Extent("Xg", LegendPoints);
    legendBaseline_ = top_ + legendText_.ascent;
    top_ += LineHeight(legendText_) + GapMm * mm_;

    horizontalTitle_ = Extent(content_.horizontalTitle, AxisTitlePoints);
    verticalTitle_ = Extent(content_.verticalTitle, AxisTitlePoints);
    const TextExtent tickSample = Extent("0", TickPoints);
    bottom_ = page_.height - MarginMm * mm_ - LineHeight(horizontalTitle_) - GapMm * mm_ - LineHeight(tickSample) -
              tickGap_ - tickLength_;
    leftFixed_ = MarginMm * mm_ + LineHeight(verticalTitle_) + GapMm * mm_ + tickGap_ + tickLength_;
  }

  // One scale for both axes, the frame and the ticks.
  void Scale() {
    // What the scale must show: every shown mark, the origin, the ellipses.
    Range xs, ys;
    xs.Take(0);
    ys.Take(0);
    auto takeMark = [&](const FigureMark& mark) {
      xs.Take(mark.x);
      ys.Take(mark.y);
      for (const analysis::ConfidenceEllipse& e : mark.ellipses) {
        const auto rx = static_cast<double>(e.HalfWidth());
        const auto ry = static_cast<double>(e.HalfHeight());
        xs.Take(mark.x - rx);
        xs.Take(mark.x + rx);
        ys.Take(mark.y - ry);
        ys.Take(mark.y + ry);
      }
    };
    for (const FigureMark& mark : content_.stimuli) takeMark(mark);
    if (showSubjects_)
      for (const FigureMark& mark : content_.subjects) takeMark(mark);
    // Room inside the frame for a label on either side of an outermost mark.
    labelHeight_ = LineHeight(Extent("Xg", StimulusLabelPoints));
    const double inset = stimulusRadius_ + 1.5 * labelHeight_;

    // The frame's left side waits for the widest tick number, which waits for
    // the scale: a few rounds settle it.
    double tickWidth = Extent("-0.0", TickPoints).width;
    double rightMargin = MarginMm * mm_ + tickWidth / 2;
    for (int round = 0; round < 4; ++round) {
      layout_.frame = {leftFixed_ + tickWidth, top_, page_.width - rightMargin, bottom_};
      const double frameWidth = std::max(layout_.frame.right - layout_.frame.left, 1e-9);
      const double frameHeight = std::max(layout_.frame.bottom - layout_.frame.top, 1e-9);
      const double usableWidth = std::max(frameWidth - 2 * inset, frameWidth / 2);
      const double usableHeight = std::max(frameHeight - 2 * inset, frameHeight / 2);
      const double spanX = xs.Span() > 0 ? xs.Span() : 1;
      const double spanY = ys.Span() > 0 ? ys.Span() : 1;
      layout_.unitsPerScore = std::min(usableWidth / spanX, usableHeight / spanY);
      const double u = layout_.unitsPerScore;
      layout_.origin = {(layout_.frame.left + layout_.frame.right) / 2 - xs.Centre() * u,
                        (layout_.frame.top + layout_.frame.bottom) / 2 + ys.Centre() * u};
      const double widest = Ticks();
      double lastHalf = 0;
      if (!layout_.horizontalTickTexts.empty())
        lastHalf = Extent(layout_.horizontalTickTexts.back(), TickPoints).width / 2;
      const double newRight = MarginMm * mm_ + lastHalf;
      if (widest == tickWidth && newRight == rightMargin) break;
      tickWidth = widest;
      rightMargin = newRight;
    }
  }

  // The ticks of the frame at the scale chosen; returns the width of the
  // widest number up the side.
  double Ticks() {
    const double u = layout_.unitsPerScore;
    const double lowX = (layout_.frame.left - layout_.origin.x) / u;
    const double highX = (layout_.frame.right - layout_.origin.x) / u;
    const double lowY = (layout_.origin.y - layout_.frame.bottom) / u;
    const double highY = (layout_.origin.y - layout_.frame.top) / u;

    double stepSize = NiceStep(TickSpacingMm * mm_ / u);
    std::vector<long long> across, up;
    for (int tries = 0; tries < 6; ++tries) {
      across = Multiples(lowX, highX, stepSize);
      up = Multiples(lowY, highY, stepSize);
      if (across.size() >= 2 && up.size() >= 2) break;
      stepSize = NextSmallerStep(stepSize);
    }
    layout_.tickStep = stepSize;
    layout_.horizontalTicks.clear();
    layout_.verticalTicks.clear();
    layout_.horizontalTickTexts.clear();
    layout_.verticalTickTexts.clear();
    for (long long k : across) {
      layout_.horizontalTicks.push_back(static_cast<double>(k) * stepSize);
      layout_.horizontalTickTexts.push_back(TickText(k, stepSize));
    }
    double widest = 0;
    for (long long k : up) {
      layout_.verticalTicks.push_back(static_cast<double>(k) * stepSize);
      layout_.verticalTickTexts.push_back(TickText(k, stepSize));
      widest = std::max(widest, Extent(layout_.verticalTickTexts.back(), TickPoints).width);
    }
    return widest;
  }

  // Guides through the origin, where it lies inside the frame.
  void Guides() {
    const FigureBox& frame = layout_.frame;
    const double guide = GuideWidthMm * mm_;
    if (layout_.origin.y > frame.top && layout_.origin.y < frame.bottom)
      layout_.items.push_back(FigureLine{{frame.left, layout_.origin.y}, {frame.right, layout_.origin.y}, guide,
                                         FigureGuideColor, true});
    if (layout_.origin.x > frame.left && layout_.origin.x < frame.right)
      layout_.items.push_back(FigureLine{{layout_.origin.x, frame.top}, {layout_.origin.x, frame.bottom}, guide,
                                         FigureGuideColor, true});
  }

  // The ellipses, each stimulus's outlines kept for its label.
  void Ellipses() {
    outlines_.resize(content_.stimuli.size());
    for (std::size_t i = 0; i < content_.stimuli.size(); ++i)
      for (const analysis::ConfidenceEllipse& e : content_.stimuli[i].ellipses) {
        const FigureEllipse drawn = EllipseOnPage(content_.stimuli[i], e, layout_);
        layout_.items.push_back(drawn);
        anyEllipse_ = true;
        // 1° a side: the polygon stays within 0.02% of the radius of the curve.
        const std::vector<FigurePoint> outline = EllipseOutline(drawn, 360);
        std::vector<FigurePoint>& own = outlines_[i];
        if (!own.empty()) own.push_back({std::nan(""), std::nan("")});  // a break between two outlines
        own.insert(own.end(), outline.begin(), outline.end());
        own.push_back(outline.front());
      }
  }

  // The markers, every box an obstacle for every label, and the labels
  // placed among them.
  void MarksAndLabels() {
    std::vector<LabelRequest> requests;
    std::vector<FigureMarker> markers;
    for (const FigureMark& mark : content_.stimuli) {
      const FigurePoint at = layout_.Map(mark.x, mark.y);
      markers.push_back(
          {FigureMarker::Shape::Circle, at, stimulusRadius_, markerPen_, FigureStimulusColor, FigureWhite});
    }
    std::vector<FigureMarker> subjectMarkers;
    if (showSubjects_)
      for (const FigureMark& mark : content_.subjects) {
        const FigurePoint at = layout_.Map(mark.x, mark.y);
        subjectMarkers.push_back(
            {FigureMarker::Shape::Square, at, subjectHalf_, markerPen_, FigureSubjectColor, FigureSubjectColor});
      }
    auto boxOf = [](const FigureMarker& m) {
      const double half = m.halfSize + m.penWidth / 2;
      return FigureBox{m.centre.x - half, m.centre.y - half, m.centre.x + half, m.centre.y + half};
    };
    for (const FigureMarker& m : markers) layout_.markerBoxes.push_back(boxOf(m));
    for (const FigureMarker& m : subjectMarkers) layout_.markerBoxes.push_back(boxOf(m));

    struct LabelText {
      std::string text;
      double size;
      double ascent;
      FigureColor color;
      bool stimulus;
      int number;
    };
    std::vector<LabelText> texts;
    auto request = [&](const FigureMark& mark, const FigureMarker& marker, double points, FigureColor color,
                       bool stimulus, int number, std::vector<FigurePoint> outline) {
      if (mark.label.empty()) return;
      const TextExtent e = Extent(mark.label, points);
      requests.push_back(
          {marker.centre, marker.halfSize + marker.penWidth / 2, e.width, LineHeight(e), std::move(outline)});
      texts.push_back({mark.label, points * pt_, e.ascent, color, stimulus, number});
    };
    for (std::size_t i = 0; i < markers.size(); ++i)
      request(content_.stimuli[i], markers[i], StimulusLabelPoints, FigureBlack, true, static_cast<int>(i + 1),
              std::move(outlines_[i]));
    if (labelSubjects_)
      for (std::size_t i = 0; i < subjectMarkers.size(); ++i)
        request(content_.subjects[i], subjectMarkers[i], SubjectLabelPoints, FigureSubjectColor, false,
                static_cast<int>(i + 1), {});
    const std::vector<LabelPlacement> placements =
        PlaceLabels(requests, layout_.markerBoxes, layout_.frame, LabelGapMm * mm_, labelHeight_ / 2);

    std::vector<FigureItem>& items = layout_.items;
    const double leaderWidth = LeaderWidthMm * mm_;
    for (const LabelPlacement& p : placements)
      if (p.leader) items.push_back(FigureLine{p.leaderFrom, p.leaderTo, leaderWidth, FigureGuideColor, false});
    for (const FigureMarker& m : subjectMarkers) items.push_back(m);
    for (const FigureMarker& m : markers) items.push_back(m);
    for (std::size_t i = 0; i < placements.size(); ++i) {
      const LabelText& t = texts[i];
      if (!placements[i].placed) {
        layout_.unplaced.push_back({t.stimulus, t.number, t.text});
        continue;
      }
      layout_.labelBoxes.push_back(placements[i].box);
      items.push_back(FigureText{t.text, t.size, {placements[i].box.left, placements[i].box.top + t.ascent}, false,
                                 t.color});
    }
  }

  // The frame over the guides' ends, its ticks and their numbers.
  void Frame() {
    const FigureBox& frame = layout_.frame;
    const double u = layout_.unitsPerScore;
    std::vector<FigureItem>& items = layout_.items;
    const double frameWidth = FrameWidthMm * mm_;
    items.push_back(FigureRectangle{frame, frameWidth, FigureBlack});
    const double tickSize = TickPoints * pt_;
    for (std::size_t i = 0; i < layout_.horizontalTicks.size(); ++i) {
      const double x = layout_.origin.x + layout_.horizontalTicks[i] * u;
      items.push_back(FigureLine{{x, frame.bottom}, {x, frame.bottom + tickLength_}, frameWidth, FigureBlack, false});
      const TextExtent e = Extent(layout_.horizontalTickTexts[i], TickPoints);
      items.push_back(FigureText{layout_.horizontalTickTexts[i], tickSize,
                                 {x - e.width / 2, frame.bottom + tickLength_ + tickGap_ + e.ascent}, false,
                                 FigureBlack});
    }
    for (std::size_t i = 0; i < layout_.verticalTicks.size(); ++i) {
      const double y = layout_.origin.y - layout_.verticalTicks[i] * u;
      items.push_back(FigureLine{{frame.left - tickLength_, y}, {frame.left, y}, frameWidth, FigureBlack, false});
      const TextExtent e = Extent(layout_.verticalTickTexts[i], TickPoints);
      items.push_back(FigureText{layout_.verticalTickTexts[i], tickSize,
                                 {frame.left - tickLength_ - tickGap_ - e.width, y + (e.ascent - e.descent) / 2},
                                 false, FigureBlack});
    }
  }

  // Axis titles centred on the frame: below it, and turned left of it.
  void AxisTitles() {
    const FigureBox& frame = layout_.frame;
    const double titleSize = AxisTitlePoints * pt_;
    layout_.items.push_back(FigureText{content_.horizontalTitle, titleSize,
                                       {(frame.left + frame.right - horizontalTitle_.width) / 2,
                                        page_.height - MarginMm * mm_ - horizontalTitle_.descent},
                                       false, FigureBlack});
    layout_.items.push_back(FigureText{content_.verticalTitle, titleSize,
                                       {MarginMm * mm_ + verticalTitle_.ascent,
                                        (frame.top + frame.bottom + verticalTitle_.width) / 2},
                                       true, FigureBlack});
  }

  // The legend, flush right above the frame: a sample of each marker, then its name.
  void Legend() {
    std::vector<FigureItem>& items = layout_.items;
    const double legendSize = LegendPoints * pt_;
    double x = layout_.frame.right;
    const double legendMiddle = legendBaseline_ - (legendText_.ascent - legendText_.descent) / 2;
    auto legendName = [&](const std::string& name) {
      x -= Extent(name, LegendPoints).width;
      items.push_back(FigureText{name, legendSize, {x, legendBaseline_}, false, FigureBlack});
    };
    auto legendEntry = [&](const std::string& name, const FigureMarker& sample) {
      legendName(name);
      x -= 1.0 * mm_ + sample.halfSize;
      FigureMarker shown = sample;
      shown.centre = {x, legendMiddle};
      items.push_back(shown);
      x -= sample.halfSize + 3.0 * mm_;
    };
    if (anyEllipse_) {
      // A flat ellipse about a stimulus's circle, as the map shows them.
      legendName(content_.ellipseLegend);
      const double semiA = 2.6 * mm_, semiB = 1.4 * mm_;
      x -= 1.0 * mm_ + semiA;
      items.push_back(
          FigureEllipse{{x, legendMiddle}, semiA, semiB, 0, EllipseWidthMm * mm_, FigureStimulusColor});
      items.push_back(FigureMarker{FigureMarker::Shape::Circle, {x, legendMiddle}, stimulusRadius_, markerPen_,
                                   FigureStimulusColor, FigureWhite});
      x -= semiA + 3.0 * mm_;
    }
    if (showSubjects_)
      legendEntry(content_.subjectLegend, {FigureMarker::Shape::Square, {}, subjectHalf_, markerPen_,
                                           FigureSubjectColor, FigureSubjectColor});
    legendEntry(content_.stimulusLegend,
                {FigureMarker::Shape::Circle, {}, stimulusRadius_, markerPen_, FigureStimulusColor, FigureWhite});
  }

  void Title() {
    if (!content_.title.empty())
      layout_.items.push_back(FigureText{content_.title, TitlePoints * pt_, titleAt_, false, FigureBlack});
  }

  const FigureContent& content_;
  const FigurePage& page_;
  FigureTextMeasure& measure_;
  FigureLayout layout_;
  const double mm_;
  const double pt_;
  const bool showSubjects_;
  const bool labelSubjects_;
  const double stimulusRadius_;
  const double subjectHalf_;
  const double markerPen_;
  const double tickLength_;
  const double tickGap_;
  // Settled by Bands.
  double top_ = 0;
  double bottom_ = 0;
  double leftFixed_ = 0;
  FigurePoint titleAt_;
  TextExtent legendText_;
  double legendBaseline_ = 0;
  TextExtent horizontalTitle_;
  TextExtent verticalTitle_;
  // Settled by Scale.
  double labelHeight_ = 0;
  // Settled by Ellipses.
  std::vector<std::vector<FigurePoint>> outlines_;
  bool anyEllipse_ = false;
};

}  // namespace

FigureLayout LayOutFigure(const FigureContent& content, const FigurePage& page, FigureTextMeasure& measure) {
  return FigureLayoutSteps(content, page, measure).Run();
}

}  // namespace kit::plot
