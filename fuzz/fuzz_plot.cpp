// Fuzzed scores, counts, dimensions and surface sizes through the plot's
// scale, clamping, geometry and drawing, on a surface that checks every call
// instead of drawing: a refusal (KitError) is the answer to a plot that cannot
// be drawn; any other exception, an out-of-range pixel write on a bitmap, or
// a sanitizer's report is a finding. NaN, infinities, huge and tiny values
// come straight from the bytes.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "analysis/workspace.h"
#include "fuzz/finding.h"
#include "plot/draw_plot.h"
#include "plot/plot_geometry.h"
#include "plot/plot_state.h"
#include "plot/plot_surface.h"
#include "toolkit/errors.h"

namespace {

// Reads the fuzzer's bytes front to back; past the end everything is 0.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  template <typename T>
  T Next() {
    T value{};
    const std::size_t take = std::min(sizeof(T), size_ - used_);
    std::memcpy(&value, data_ + used_, take);
    used_ += take;
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// Measures texts as a fixed-pitch face of the current height would and keeps
// the calls' state; a bitmap refuses a pixel outside itself.
class CheckingSurface : public kit::plot::PlotBitmap {
 public:
  CheckingSurface(int width, int height) : width_(width), height_(height) {}

  void SetPenColor(kit::plot::PlotColor) override {}
  void SetPenWidth(int width) override {
    if (width < 1) Finding("pen width " + std::to_string(width));
  }
  void SetBrushStyle(kit::plot::PlotBrushStyle) override {}
  void SetBrushColor(kit::plot::PlotColor) override {}
  void SetFontHeight(int cellHeight) override { fontHeight_ = cellHeight; }
  int FontHeight() const override { return fontHeight_; }
  void SetFontName(const std::string& name) override { fontName_ = name; }
  std::string FontName() const override { return fontName_; }
  void SetFontColor(kit::plot::PlotColor) override {}
  int TextWidth(const std::string& text) override {
    return static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(text.size()) * fontHeight_ / 2, 1 << 24));
  }
  int TextHeight(const std::string&) override { return fontHeight_; }
  void Ellipse(int, int, int, int) override {}
  void Rectangle(int, int, int, int) override {}
  void TextOut(int, int, const std::string&) override {}
  void MoveTo(int, int) override {}
  void LineTo(int, int) override {}
  void SetPixel(int x, int y, kit::plot::PlotColor) override {
    if (bitmap_ && (x < 0 || y < 0 || x >= width_ || y >= height_))
      Finding("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") outside a bitmap of " +
              std::to_string(width_) + " x " + std::to_string(height_));
  }
  std::unique_ptr<kit::plot::PlotBitmap> CreateBitmap(int width, int height) override {
    if (width < 0 || height < 0) Finding("bitmap of " + std::to_string(width) + " x " + std::to_string(height));
    auto bitmap = std::make_unique<CheckingSurface>(width, height);
    bitmap->bitmap_ = true;
    return bitmap;
  }
  kit::plot::PlotColor GetPixel(int x, int y) const override {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
      Finding("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") read outside a bitmap of " +
              std::to_string(width_) + " x " + std::to_string(height_));
    return kit::plot::clWhite;
  }

 private:
  int width_;
  int height_;
  bool bitmap_ = false;
  int fontHeight_ = 12;
  std::string fontName_ = "default";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes bytes(data, size);
  static kit::analysis::AnalysisWorkspace workspace;
  workspace = kit::analysis::AnalysisWorkspace{};
  workspace.StimulusCount = bytes.Next<std::uint8_t>() % (kit::analysis::MaxStimuli + 1);
  workspace.SubjectCount = bytes.Next<std::uint8_t>() % (kit::analysis::MaxSubjects + 1);
  workspace.SolutionCount = bytes.Next<std::uint8_t>() % (kit::analysis::MaxStimuli + 1);
  const int dim1 = bytes.Next<std::int32_t>();
  const int dim2 = bytes.Next<std::int32_t>();
  // Surfaces up to the largest export; the page basis as a printer page.
  const int width = 1 + bytes.Next<std::uint16_t>() % 16384;
  const int height = 1 + bytes.Next<std::uint16_t>() % 16384;
  const kit::plot::RadiusBasis basis =
      bytes.Next<std::uint8_t>() % 2 ? kit::plot::RadiusBasis::SmallerHalfSide : kit::plot::RadiusBasis::HalfHeight;
  for (int k = 1; k <= workspace.SolutionCount; ++k) {
    for (int i = 1; i <= workspace.StimulusCount; ++i) workspace.StimulusScores(i, k) = bytes.Next<long double>();
    for (int s = 1; s <= workspace.SubjectCount; ++s) workspace.SubjectScores(s, k) = bytes.Next<long double>();
  }
  for (int i = 1; i <= workspace.StimulusCount; ++i)
    workspace.StimulusLabels(i) =
        kit::analysis::ShortLabel{bytes.Next<std::uint8_t>() % 3, {bytes.Next<char>(), bytes.Next<char>()}};
  for (int s = 1; s <= workspace.SubjectCount; ++s)
    workspace.SubjectLabels(s) =
        kit::analysis::ShortLabel{bytes.Next<std::uint8_t>() % 3, {bytes.Next<char>(), bytes.Next<char>()}};

  const kit::plot::PlotState state = kit::plot::RequestedPlotState(workspace, dim1, dim2);
  CheckingSurface surface(width, height);
  const kit::plot::PlotGeometry geometry = kit::plot::MakePlotGeometry(surface, width, height, basis);
  try {
    kit::plot::DrawPlot(surface, geometry, state, workspace, basis == kit::plot::RadiusBasis::HalfHeight ? 1 : 3, {});
  } catch (const kit::toolkit::KitError&) {
    // A plot that cannot be drawn is refused with its message.
  } catch (const std::exception& error) {
    Finding(std::string("exception other than a refusal: ") + error.what());
  }
  return 0;
}
