#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plot/plot_surface.h"

namespace kit::plot {

// A surface that writes what it is asked to do into a log, one line per call,
// with the pen, brush or font each drawing call is made in. Texts measure as
// a fixed-pitch face would: height = the font height, width = half the height
// per half-width cell (ASCII) and twice that per other character. SetPixel
// goes into `pixels`, a run of them is one log line with its count. Bitmaps
// log into the same log, indented, and read back pixel (x, y) as the colour
// {x, y, BitmapBlue} so that a copy shows where each pixel came from.
class RecordingSurface : public PlotBitmap {
 public:
  static constexpr std::uint8_t BitmapBlue = 0x5A;
  // Colours that no drawing sets, standing for the platform's defaults.
  static constexpr PlotColor StartPen{0x11, 0x22, 0x33};
  static constexpr PlotColor StartText{0x44, 0x55, 0x66};

  RecordingSurface() : log_(std::make_shared<std::vector<std::string>>()) {}

  const std::vector<std::string>& Log() const { return *log_; }
  void Note(const std::string& line) { log_->push_back(prefix_ + line); }
  void ClearLog() { log_->clear(); }

  std::map<std::pair<int, int>, PlotColor> pixels;
  PlotColor penColor = StartPen;
  int penWidth = 1;
  PlotBrushStyle brushStyle = PlotBrushStyle::Solid;
  PlotColor brushColor = clWhite;
  int fontHeight = 12;
  std::string fontName = "default face";
  PlotColor fontColor = StartText;

  static std::string Name(PlotColor color) {
    if (color == clBlack) return "black";
    if (color == clBlue) return "blue";
    if (color == clWhite) return "white";
    if (color == StartPen) return "start pen";
    if (color == StartText) return "start text";
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", color.red, color.green, color.blue);
    return hex;
  }

  void SetPenColor(PlotColor color) override {
    penColor = color;
    Note("pen color " + Name(color));
  }
  void SetPenWidth(int width) override {
    penWidth = width;
    Note("pen width " + std::to_string(width));
  }
  void SetBrushStyle(PlotBrushStyle style) override {
    brushStyle = style;
    Note(style == PlotBrushStyle::Clear ? "brush clear" : "brush solid");
  }
  void SetBrushColor(PlotColor color) override {
    brushColor = color;
    Note("brush color " + Name(color));
  }
  void SetFontHeight(int cellHeight) override {
    fontHeight = cellHeight;
    Note("font height " + std::to_string(cellHeight));
  }
  int FontHeight() const override { return fontHeight; }
  void SetFontName(const std::string& name) override {
    fontName = name;
    Note("font name " + name);
  }
  std::string FontName() const override { return fontName; }
  void SetFontColor(PlotColor color) override {
    fontColor = color;
    Note("font color " + Name(color));
  }

  int TextWidth(const std::string& text) override {
    int cells = 0;
    for (unsigned char byte : text) {
      if (byte < 0x80) cells += 1;
      else if (byte >= 0xC0) cells += 2;  // the lead byte of a wider character
    }
    return cells * (fontHeight / 2);
  }
  int TextHeight(const std::string&) override { return fontHeight; }

  void Ellipse(int x1, int y1, int x2, int y2) override { Note("Ellipse" + Box(x1, y1, x2, y2) + InPen()); }
  void Rectangle(int x1, int y1, int x2, int y2) override {
    Note("Rectangle" + Box(x1, y1, x2, y2) + InPen());
  }
  void TextOut(int x, int y, const std::string& text) override {
    Note("TextOut(" + std::to_string(x) + ", " + std::to_string(y) + ", \"" + text + "\") in " +
         Name(fontColor) + " " + std::to_string(fontHeight) + " " + fontName);
  }
  void MoveTo(int x, int y) override { Note("MoveTo(" + std::to_string(x) + ", " + std::to_string(y) + ")"); }
  void LineTo(int x, int y) override {
    Note("LineTo(" + std::to_string(x) + ", " + std::to_string(y) + ")" + InPen());
  }
  void SetPixel(int x, int y, PlotColor color) override {
    pixels[{x, y}] = color;
    const std::string run = prefix_ + "SetPixel x";
    if (!log_->empty() && log_->back().starts_with(run)) {
      log_->back() = run + std::to_string(std::stoi(log_->back().substr(run.size())) + 1);
    } else {
      log_->push_back(run + "1");
    }
  }

  std::unique_ptr<PlotBitmap> CreateBitmap(int width, int height) override {
    Note("CreateBitmap(" + std::to_string(width) + ", " + std::to_string(height) + ")");
    auto bitmap = std::make_unique<RecordingSurface>();
    bitmap->log_ = log_;
    bitmap->prefix_ = prefix_ + "  bitmap: ";
    bitmap->width_ = width;
    bitmap->height_ = height;
    return bitmap;
  }

  PlotColor GetPixel(int x, int y) const override {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
      log_->push_back(prefix_ + "GetPixel outside the bitmap");
      return clWhite;
    }
    return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), BitmapBlue};
  }

 private:
  static std::string Box(int x1, int y1, int x2, int y2) {
    return "(" + std::to_string(x1) + ", " + std::to_string(y1) + ", " + std::to_string(x2) + ", " +
           std::to_string(y2) + ")";
  }
  std::string InPen() const {
    return " pen " + Name(penColor) + "/" + std::to_string(penWidth) +
           (brushStyle == PlotBrushStyle::Clear ? " clear" : " filled " + Name(brushColor));
  }
  std::shared_ptr<std::vector<std::string>> log_;
  std::string prefix_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace kit::plot
