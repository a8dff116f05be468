#pragma once

#include <QFont>

#include "plot/figure_layout.h"

class QPainter;

namespace kit::plot {

// The face of every text of the figure: IPA P Gothic, proportional, which
// holds Latin, Greek and Japanese alike.
inline constexpr const char* FigureFontFamily = "IPAPGothic";

// The figure's face at `size` page units (the em), as a whole pixel size of
// the device the page units are pixels of.
QFont FigureFont(double size);

// Text extents through QFontMetricsF in FigureFont: what PaintFigure draws.
class QtFigureTextMeasure final : public FigureTextMeasure {
 public:
  TextExtent Measure(const std::string& text, double size) override;
};

// Paints the layout's items in their order with `painter`, whose device
// pixels are the layout's page units: lines and outlines as vectors, texts
// as text (the turned one by turning the painter), on a white page.
void PaintFigure(QPainter& painter, const FigureLayout& layout);

}  // namespace kit::plot
