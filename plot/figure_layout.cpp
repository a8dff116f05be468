/*
 * Lays out the figure on a page in page units, measuring every text through a FigureTextMeasure.
 * It sets bands for the title, legend, tick numbers and axis titles around a frame. It then fits
 * one scale for both axes so that every shown mark, the origin and each ellipse fit inside the
 * frame with room for labels, and picks ticks at multiples of 1, 2 or 5 times a power of ten.
 * Marks are mapped only after the loop that settles the frame, origin and scale. Items follow in
 * this order: guides, ellipses, leader lines, subject markers, stimulus markers, placed labels,
 * frame, ticks, axis titles, legend and title.
 */
#include "plot/figure_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "plot/label_placement.h"

namespace kit::plot {

namespace {

using namespace figure_style;

// There are 72 points to an inch of 25.4 mm, about 2.835 points per mm; dividing page units per mm
// by this gives page units per point.
constexpr double PointsPerMm = 72 / 25.4;

// Starts empty, with low above high, and takes only finite values, so a NaN or infinite score
// never widens the scale.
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
  // The 1e-9 lets a bound that is a multiple up to rounding still count: low -0.73, high 1.2 and
  // step 0.5 give -1, 0, 1 and 2.
  const double first = std::ceil(low / step - 1e-9);
  const double last = std::floor(high / step + 1e-9);
  for (double k = first; k <= last && multiples.size() < 1000; ++k) multiples.push_back(static_cast<long long>(k));
  return multiples;
}

// The step's power of ten: step = m x 10^k with m in {1, 2, 5}.
int StepExponent(double step) { return static_cast<int>(std::floor(std::log10(step) + 1e-9)); }

}  // namespace

// Tries 1, 2 and 5 times the powers of ten around wanted's own and keeps the candidate nearest by
// ratio: wanted 3.3 gives 5, because 5/3.3 is nearer 1 than 3.3/2.
double NiceStep(double wanted) {
  const int exponent = static_cast<int>(std::floor(std::log10(wanted)));
  double best = 0;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (int e = exponent - 1; e <= exponent + 1; ++e)
    for (double m : {1.0, 2.0, 5.0}) {
      const double candidate = m * std::pow(10.0, e);
      const double distance = std::fabs(std::log(candidate / wanted));
      // The 1e-12 keeps the earlier, smaller candidate when two lie equally far off.
      if (distance < bestDistance - 1e-12) {
        best = candidate;
        bestDistance = distance;
      }
    }
  return best;
}

// Moves one step down the 5, 2, 1 ladder: 5 x 10^k gives 2 x 10^k, 2 x 10^k gives 10^k, and 10^k
// gives 5 x 10^(k-1), so 0.5 becomes 0.2.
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
  // For multiple -3 and step 0.5: exponent -1, mantissa 5, units -15 and one decimal, so "-1.5".
  // For step 200 the loop below multiplies units by 100 and no point is written.
  long long units = multiple * mantissa;
  const int decimals = exponent < 0 ? -exponent : 0;
  for (int e = 0; e < exponent; ++e) units *= 10;
  std::string text;
  if (units < 0) text = "-";
  // The magnitude is taken in unsigned arithmetic, which negates any negative units without signed
  // overflow.
  const unsigned long long magnitude = units < 0 ? 0ULL - static_cast<unsigned long long>(units)
                                                 : static_cast<unsigned long long>(units);
  char digits[32];
  auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  std::string whole(digits, end);
  if (decimals > 0) {
    // Pads to one digit more than the decimals, so multiple 1 of step 0.05 turns "5" into "005"
    // and then "0.05".
    if (static_cast<int>(whole.size()) <= decimals) whole.insert(0, std::size_t(decimals + 1 - whole.size()), '0');
    whole.insert(whole.size() - std::size_t(decimals), ".");
  }
  return text + whole;
}

FigureEllipse EllipseOnPage(const ConfidenceEllipse& ellipse, const FigureLayout& layout) {
  // The eigenvalues of the symmetric 2 x 2 covariance, and the direction of
  // the larger one (in scores, counter-clockwise from the first dimension;
  // the page's y points down, so on the page the same angle reads
  // counter-clockwise too).
  const double a = ellipse.varianceX;
  const double b = ellipse.varianceY;
  const double c = ellipse.covariance;
  const double mean = (a + b) / 2;
  // mean ± half are the two eigenvalues. Variances 4 and 1 with covariance 0 give 4 and 1 at 0°;
  // variances 1 and 1 with covariance 0.5 give 1.5 and 0.5 at 45°.
  const double half = std::hypot((a - b) / 2, c);
  // Clamped at zero so that rounding cannot pass a negative value to sqrt below.
  const double major = std::max(0.0, mean + half);
  const double minor = std::max(0.0, mean - half);
  const double angle = 0.5 * std::atan2(2 * c, a - b) * 180 / M_PI;
  FigureEllipse drawn;
  drawn.centre = layout.Map(ellipse.centreX, ellipse.centreY);
  // Each semi-axis is radius standard deviations along its principal direction, converted to page
  // units.
  drawn.semiAxisA = ellipse.radius * std::sqrt(major) * layout.unitsPerScore;
  drawn.semiAxisB = ellipse.radius * std::sqrt(minor) * layout.unitsPerScore;
  drawn.angle = angle;
  drawn.width = EllipseWidthMm * layout.page.unitsPerMm;
  drawn.color = FigureStimulusColor;
  return drawn;
}

// Returns count points spaced evenly in the ellipse's own parameter, without repeating the first;
// a zero or negative count gives none.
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
    // At t = 0 the point lies semiAxisA from the centre along the major direction.
    const double a = ellipse.semiAxisA * std::cos(t);
    const double b = ellipse.semiAxisB * std::sin(t);
    points.push_back({ellipse.centre.x + a * ax + b * bx, ellipse.centre.y + a * ay + b * by});
  }
  return points;
}

FigureLayout LayOutFigure(const FigureContent& content, const FigurePage& page, FigureTextMeasure& measure) {
  FigureLayout layout;
  layout.page = page;
  const double mm = page.unitsPerMm;
  const double pt = mm / PointsPerMm;
  auto extent = [&](const std::string& text, double points) { return measure.Measure(text, points * pt); };
  auto lineHeight = [](const TextExtent& e) { return e.ascent + e.descent; };

  const bool showSubjects = content.subjectMarks != SubjectMarks::None;
  const bool labelSubjects = content.subjectMarks == SubjectMarks::Labels;
  const double stimulusRadius = StimulusRadiusMm * mm;
  const double subjectHalf = SubjectHalfSideMm * mm;
  const double markerPen = MarkerPenMm * mm;

  // The bands around the frame.
  double top = MarginMm * mm;
  FigurePoint titleAt;
  // Without a title no title band is taken, and the legend line starts at the top margin.
  if (!content.title.empty()) {
    const TextExtent title = extent(content.title, TitlePoints);
    // The title is centred on the page width, its baseline one ascent below the band's top.
    titleAt = {(page.width - title.width) / 2, top + title.ascent};
    top += lineHeight(title) + GapMm * mm;
  }
  // "Xg" samples a capital and a descender, so the legend line is as tall as any legend text.
  const TextExtent legendText = extent("Xg", LegendPoints);
  const double legendBaseline = top + legendText.ascent;
  top += lineHeight(legendText) + GapMm * mm;

  const TextExtent horizontalTitle = extent(content.horizontalTitle, AxisTitlePoints);
  const TextExtent verticalTitle = extent(content.verticalTitle, AxisTitlePoints);
  const TextExtent tickSample = extent("0", TickPoints);
  const double tickLength = TickLengthMm * mm;
  const double tickGap = TickGapMm * mm;
  // From the bottom up, the frame's bottom leaves room for the margin, the horizontal title's
  // line, a gap, a line of tick numbers, the tick gap and the tick length.
  const double bottom = page.height - MarginMm * mm - lineHeight(horizontalTitle) - GapMm * mm -
                        lineHeight(tickSample) - tickGap - tickLength;
  // On the left the turned vertical title takes its line height as width; the loop below adds the
  // width of the tick numbers.
  const double leftFixed = MarginMm * mm + lineHeight(verticalTitle) + GapMm * mm + tickGap + tickLength;

  // What the scale must show: every shown mark, the origin, the ellipses.
  Range xs, ys;
  // The origin always lies in the range, which also keeps both ranges non-empty, so Span and
  // Centre stay finite.
  xs.Take(0);
  ys.Take(0);
  auto takeMark = [&](const FigureMark& mark) {
    xs.Take(mark.x);
    ys.Take(mark.y);
    for (const ConfidenceEllipse& e : mark.ellipses) {
      // An ellipse's reach along an axis is its radius times the standard deviation on that axis,
      // whatever its tilt; a negative variance counts as zero.
      const double rx = e.radius * std::sqrt(std::max(0.0, e.varianceX));
      const double ry = e.radius * std::sqrt(std::max(0.0, e.varianceY));
      xs.Take(e.centreX - rx);
      xs.Take(e.centreX + rx);
      ys.Take(e.centreY - ry);
      ys.Take(e.centreY + ry);
    }
  };
  for (const FigureMark& mark : content.stimuli) takeMark(mark);
  if (showSubjects)
    for (const FigureMark& mark : content.subjects) takeMark(mark);
  // Room inside the frame for a label on either side of an outermost mark.
  const double labelHeight = lineHeight(extent("Xg", StimulusLabelPoints));
  // An outermost mark stays at least one circle radius plus one and a half label lines inside the
  // frame, when the frame is large enough.
  const double inset = stimulusRadius + 1.5 * labelHeight;

  // The frame's left side waits for the widest tick number, which waits for
  // the scale: a few rounds settle it.
  double tickWidth = extent("-0.0", TickPoints).width;
  double rightMargin = MarginMm * mm + tickWidth / 2;
  for (int round = 0; round < 4; ++round) {
    layout.frame = {leftFixed + tickWidth, top, page.width - rightMargin, bottom};
    const double frameWidth = std::max(layout.frame.right - layout.frame.left, 1e-9);
    const double frameHeight = std::max(layout.frame.bottom - layout.frame.top, 1e-9);
    // The insets never take more than half the frame, so a small page still keeps room for the
    // marks.
    const double usableWidth = std::max(frameWidth - 2 * inset, frameWidth / 2);
    const double usableHeight = std::max(frameHeight - 2 * inset, frameHeight / 2);
    // A zero span, with all marks on the origin's line, counts as a span of 1 score.
    const double spanX = xs.Span() > 0 ? xs.Span() : 1;
    const double spanY = ys.Span() > 0 ? ys.Span() : 1;
    // One scale for both axes keeps distances alike across and up; the tighter of the two
    // directions decides it.
    layout.unitsPerScore = std::min(usableWidth / spanX, usableHeight / spanY);
    const double u = layout.unitsPerScore;
    // The range's centre lands on the frame's centre; y is added because scores grow upward while
    // the page's y grows downward.
    layout.origin = {(layout.frame.left + layout.frame.right) / 2 - xs.Centre() * u,
                     (layout.frame.top + layout.frame.bottom) / 2 + ys.Centre() * u};
    const double lowX = (layout.frame.left - layout.origin.x) / u;
    const double highX = (layout.frame.right - layout.origin.x) / u;
    const double lowY = (layout.origin.y - layout.frame.bottom) / u;
    const double highY = (layout.origin.y - layout.frame.top) / u;

    // This step puts ticks about TickSpacingMm apart on the page; smaller steps are tried while
    // either axis has fewer than two ticks.
    double stepSize = NiceStep(TickSpacingMm * mm / u);
    std::vector<long long> across, up;
    for (int tries = 0; tries < 6; ++tries) {
      across = Multiples(lowX, highX, stepSize);
      up = Multiples(lowY, highY, stepSize);
      if (across.size() >= 2 && up.size() >= 2) break;
      stepSize = NextSmallerStep(stepSize);
    }
    layout.tickStep = stepSize;
    layout.horizontalTicks.clear();
    layout.verticalTicks.clear();
    layout.horizontalTickTexts.clear();
    layout.verticalTickTexts.clear();
    for (long long k : across) {
      // Tick texts are built from the integer multiple rather than from this product, so they
      // never show rounding.
      layout.horizontalTicks.push_back(static_cast<double>(k) * stepSize);
      layout.horizontalTickTexts.push_back(TickText(k, stepSize));
    }
    double widest = 0;
    for (long long k : up) {
      layout.verticalTicks.push_back(static_cast<double>(k) * stepSize);
      layout.verticalTickTexts.push_back(TickText(k, stepSize));
      widest = std::max(widest, extent(layout.verticalTickTexts.back(), TickPoints).width);
    }
    double lastHalf = 0;
    if (!layout.horizontalTickTexts.empty())
      lastHalf = extent(layout.horizontalTickTexts.back(), TickPoints).width / 2;
    // Up to half of the last horizontal number can stick out past its tick, which may sit at the
    // frame's right edge.
    const double newRight = MarginMm * mm + lastHalf;
    // The widths are compared exactly, so the loop stops once a round changes neither of them.
    if (widest == tickWidth && newRight == rightMargin) break;
    tickWidth = widest;
    rightMargin = newRight;
  }
  const FigureBox& frame = layout.frame;
  const double u = layout.unitsPerScore;

  std::vector<FigureItem>& items = layout.items;
  // Guides through the origin, where it lies inside the frame.
  const double guide = GuideWidthMm * mm;
  // The comparisons are strict, so an origin on the frame's edge or outside it gets no guide.
  if (layout.origin.y > frame.top && layout.origin.y < frame.bottom)
    items.push_back(FigureLine{{frame.left, layout.origin.y}, {frame.right, layout.origin.y}, guide,
                               FigureGuideColor, true});
  if (layout.origin.x > frame.left && layout.origin.x < frame.right)
    items.push_back(FigureLine{{layout.origin.x, frame.top}, {layout.origin.x, frame.bottom}, guide,
                               FigureGuideColor, true});

  // The ellipses, each stimulus's outlines kept for its label.
  std::vector<std::vector<FigurePoint>> outlines(content.stimuli.size());
  bool anyEllipse = false;
  // A stimulus may have several ellipses, and each one becomes its own item in the stimulus
  // colour.
  for (std::size_t i = 0; i < content.stimuli.size(); ++i)
    for (const ConfidenceEllipse& e : content.stimuli[i].ellipses) {
      const FigureEllipse drawn = EllipseOnPage(e, layout);
      items.push_back(drawn);
      anyEllipse = true;
      // 1° a side: the polygon stays within 0.02% of the radius of the curve.
      const std::vector<FigurePoint> outline = EllipseOutline(drawn, 360);
      std::vector<FigurePoint>& own = outlines[i];
      if (!own.empty()) own.push_back({std::nan(""), std::nan("")});  // a break between two outlines
      own.insert(own.end(), outline.begin(), outline.end());
      // The first point is repeated to close each ring.
      own.push_back(outline.front());
    }

  // Markers: every box is an obstacle for every label.
  std::vector<LabelRequest> requests;
  std::vector<std::size_t> requestMark;  // index into stimuli, then subjects after them
  std::vector<FigureMarker> markers;
  for (std::size_t i = 0; i < content.stimuli.size(); ++i) {
    const FigureMark& mark = content.stimuli[i];
    const FigurePoint at = layout.Map(mark.x, mark.y);
    // Stimulus circles are filled white, while subject squares are filled in their own colour.
    markers.push_back({FigureMarker::Shape::Circle, at, stimulusRadius, markerPen, FigureStimulusColor, FigureWhite});
  }
  std::vector<FigureMarker> subjectMarkers;
  if (showSubjects)
    for (const FigureMark& mark : content.subjects) {
      const FigurePoint at = layout.Map(mark.x, mark.y);
      subjectMarkers.push_back(
          {FigureMarker::Shape::Square, at, subjectHalf, markerPen, FigureSubjectColor, FigureSubjectColor});
    }
  // A marker's box reaches half its pen width beyond its half size, so the box covers the stroke
  // too.
  auto boxOf = [](const FigureMarker& m) {
    const double half = m.halfSize + m.penWidth / 2;
    return FigureBox{m.centre.x - half, m.centre.y - half, m.centre.x + half, m.centre.y + half};
  };
  // markerBoxes holds the stimulus boxes first and the subject boxes after them.
  for (const FigureMarker& m : markers) layout.markerBoxes.push_back(boxOf(m));
  for (const FigureMarker& m : subjectMarkers) layout.markerBoxes.push_back(boxOf(m));

  // There is one LabelText per label request, in the same order, so texts[i] belongs to
  // placements[i].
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
    // An empty label adds neither a request nor a text, which keeps the two lists aligned; such a
    // mark is neither labelled nor listed as unplaced.
    if (mark.label.empty()) return;
    const TextExtent e = extent(mark.label, points);
    // The label must clear the marker's outer half size and, for a stimulus, its ellipse outlines.
    requests.push_back({marker.centre, marker.halfSize + marker.penWidth / 2, e.width, lineHeight(e), std::move(outline)});
    // The size is turned from points to page units, and the ascent later turns the placed box's
    // top into a baseline.
    texts.push_back({mark.label, points * pt, e.ascent, color, stimulus, number});
  };
  // The outlines are moved into the requests, which leaves outlines[i] empty.
  for (std::size_t i = 0; i < markers.size(); ++i)
    request(content.stimuli[i], markers[i], StimulusLabelPoints, FigureBlack, true, static_cast<int>(i + 1),
            std::move(outlines[i]));
  // Subjects get labels only in Labels mode, drawn in the subject colour.
  if (labelSubjects)
    for (std::size_t i = 0; i < subjectMarkers.size(); ++i)
      request(content.subjects[i], subjectMarkers[i], SubjectLabelPoints, FigureSubjectColor, false,
              static_cast<int>(i + 1), {});
  const std::vector<LabelPlacement> placements =
      PlaceLabels(requests, layout.markerBoxes, frame, LabelGapMm * mm, labelHeight / 2);

  const double leaderWidth = LeaderWidthMm * mm;
  // Leader lines enter items before any marker, and subject markers before stimulus markers.
  for (const LabelPlacement& p : placements)
    if (p.leader) items.push_back(FigureLine{p.leaderFrom, p.leaderTo, leaderWidth, FigureGuideColor, false});
  for (const FigureMarker& m : subjectMarkers) items.push_back(m);
  for (const FigureMarker& m : markers) items.push_back(m);
  for (std::size_t i = 0; i < placements.size(); ++i) {
    const LabelText& t = texts[i];
    // A label that PlaceLabels did not place is listed with its kind and its 1-based number
    // instead of being drawn.
    if (!placements[i].placed) {
      layout.unplaced.push_back({t.stimulus, t.number, t.text});
      continue;
    }
    layout.labelBoxes.push_back(placements[i].box);
    items.push_back(FigureText{t.text, t.size, {placements[i].box.left, placements[i].box.top + t.ascent}, false,
                               t.color});
  }

  // The frame over the guides' ends, its ticks and their numbers.
  const double frameWidth = FrameWidthMm * mm;
  items.push_back(FigureRectangle{frame, frameWidth, FigureBlack});
  const double tickSize = TickPoints * pt;
  for (std::size_t i = 0; i < layout.horizontalTicks.size(); ++i) {
    // Tick values map through the origin and the scale; for vertical ticks y is subtracted, since
    // the page's y grows downward.
    const double x = layout.origin.x + layout.horizontalTicks[i] * u;
    items.push_back(FigureLine{{x, frame.bottom}, {x, frame.bottom + tickLength}, frameWidth, FigureBlack, false});
    const TextExtent e = extent(layout.horizontalTickTexts[i], TickPoints);
    // Each horizontal number is centred on its tick, one tick gap below the tick's end.
    items.push_back(FigureText{layout.horizontalTickTexts[i], tickSize,
                               {x - e.width / 2, frame.bottom + tickLength + tickGap + e.ascent}, false,
                               FigureBlack});
  }
  for (std::size_t i = 0; i < layout.verticalTicks.size(); ++i) {
    const double y = layout.origin.y - layout.verticalTicks[i] * u;
    items.push_back(FigureLine{{frame.left - tickLength, y}, {frame.left, y}, frameWidth, FigureBlack, false});
    const TextExtent e = extent(layout.verticalTickTexts[i], TickPoints);
    items.push_back(FigureText{layout.verticalTickTexts[i], tickSize,
                               {frame.left - tickLength - tickGap - e.width, y + (e.ascent - e.descent) / 2},
                               false, FigureBlack});
  }

  // Axis titles centred on the frame: below it, and turned left of it.
  const double titleSize = AxisTitlePoints * pt;
  items.push_back(FigureText{content.horizontalTitle, titleSize,
                             {(frame.left + frame.right - horizontalTitle.width) / 2,
                              page.height - MarginMm * mm - horizontalTitle.descent},
                             false, FigureBlack});
  items.push_back(FigureText{content.verticalTitle, titleSize,
                             {MarginMm * mm + verticalTitle.ascent,
                              (frame.top + frame.bottom + verticalTitle.width) / 2},
                             true, FigureBlack});

  // The legend, flush right above the frame: a sample of each marker, then its name.
  const double legendSize = LegendPoints * pt;
  // The legend is built from right to left starting at the frame's right edge, so it reads
  // stimuli, subjects, then ellipse from left to right.
  double x = frame.right;
  // This is the height where legend markers are centred: (ascent - descent)/2 above the baseline.
  const double legendMiddle = legendBaseline - (legendText.ascent - legendText.descent) / 2;
  auto legendName = [&](const std::string& name) {
    x -= extent(name, LegendPoints).width;
    items.push_back(FigureText{name, legendSize, {x, legendBaseline}, false, FigureBlack});
  };
  auto legendEntry = [&](const std::string& name, const FigureMarker& sample) {
    legendName(name);
    // A marker sits 1 mm left of its name, and 3 mm are left before the next entry.
    x -= 1.0 * mm + sample.halfSize;
    FigureMarker shown = sample;
    shown.centre = {x, legendMiddle};
    items.push_back(shown);
    x -= sample.halfSize + 3.0 * mm;
  };
  if (anyEllipse) {
    // A flat ellipse about a stimulus's circle, as the map shows them.
    legendName(content.ellipseLegend);
    // A level ellipse of 2.6 by 1.4 mm, with a stimulus circle at its centre.
    const double semiA = 2.6 * mm, semiB = 1.4 * mm;
    x -= 1.0 * mm + semiA;
    items.push_back(FigureEllipse{{x, legendMiddle}, semiA, semiB, 0, EllipseWidthMm * mm, FigureStimulusColor});
    items.push_back(FigureMarker{FigureMarker::Shape::Circle, {x, legendMiddle}, stimulusRadius, markerPen,
                                 FigureStimulusColor, FigureWhite});
    x -= semiA + 3.0 * mm;
  }
  if (showSubjects)
    legendEntry(content.subjectLegend, {FigureMarker::Shape::Square, {}, subjectHalf, markerPen, FigureSubjectColor,
                                        FigureSubjectColor});
  legendEntry(content.stimulusLegend,
              {FigureMarker::Shape::Circle, {}, stimulusRadius, markerPen, FigureStimulusColor, FigureWhite});

  // The title goes last in items; its position was fixed when the bands were measured.
  if (!content.title.empty())
    items.push_back(FigureText{content.title, TitlePoints * pt, titleAt, false, FigureBlack});
  return layout;
}

}  // namespace kit::plot
