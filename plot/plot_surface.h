#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kit::plot {

// What the joint plot draws on: a window's client area, an image, a printer
// page. A surface has a current pen, brush and font that stay as last set,
// across calls and across drawings; the plot relies on that (a second drawing
// starts in the colours the first one left). Coordinates are pixels of the
// surface, the origin at its top left; texts are UTF-8.

struct PlotColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend constexpr bool operator==(const PlotColor&, const PlotColor&) = default;
};

inline constexpr PlotColor clBlack{0, 0, 0};
inline constexpr PlotColor clBlue{0, 0, 255};
inline constexpr PlotColor clWhite{255, 255, 255};

// Clear: shapes stay unfilled and text has no background box. Solid: shapes are
// filled with the brush colour.
enum class PlotBrushStyle { Clear, Solid };

class PlotBitmap;

class PlotSurface {
 public:
  virtual ~PlotSurface() = default;

  virtual void SetPenColor(PlotColor color) = 0;
  virtual void SetPenWidth(int width) = 0;
  virtual void SetBrushStyle(PlotBrushStyle style) = 0;
  virtual void SetBrushColor(PlotColor color) = 0;

  // The font height is a positive cell height (ascent + descent) in pixels of
  // the surface; the name is the face name the programs use ("ＭＳ ゴシック").
  virtual void SetFontHeight(int cellHeight) = 0;
  virtual int FontHeight() const = 0;
  virtual void SetFontName(const std::string& name) = 0;
  virtual std::string FontName() const = 0;
  virtual void SetFontColor(PlotColor color) = 0;

  // Extent of `text` in pixels in the current font.
  virtual int TextWidth(const std::string& text) = 0;
  virtual int TextHeight(const std::string& text) = 0;

  // The shape inscribed in the box with corners (x1, y1) and (x2, y2),
  // outlined with the pen, filled when the brush is solid.
  virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
  virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
  // `text` in the font colour, the top left of its first cell at (x, y).
  virtual void TextOut(int x, int y, const std::string& text) = 0;
  virtual void MoveTo(int x, int y) = 0;
  // A line with the pen from the current point to (x, y), which becomes current.
  virtual void LineTo(int x, int y) = 0;
  virtual void SetPixel(int x, int y, PlotColor color) = 0;
  // The block of `bitmap` `width` x `height` pixels from (left, top), turned a
  // quarter left onto the surface: its pixel (left + i, top + j) lands at
  // (x + j, bottom - i). Its top row becomes the leftmost column, read upward
  // from `bottom`; every pixel is copied, white ones too. Here one SetPixel a
  // pixel, in that order (i outer, j inner); a surface that can move a whole
  // image at once does so, with the same pixels.
  virtual void DrawTurned(const PlotBitmap& bitmap, int left, int top, int width, int height, int x, int bottom);

  // A fresh off-screen surface of width x height pixels, never shown, with the
  // platform's default pen, brush and font.
  virtual std::unique_ptr<PlotBitmap> CreateBitmap(int width, int height) = 0;
};

// An off-screen surface whose pixels can be read back.
class PlotBitmap : public PlotSurface {
 public:
  // The colour of the pixel at (x, y), 0 <= x < width, 0 <= y < height.
  virtual PlotColor GetPixel(int x, int y) const = 0;
};

inline void PlotSurface::DrawTurned(const PlotBitmap& bitmap, int left, int top, int width, int height, int x,
                                    int bottom) {
  for (int i = 0; i < width; ++i)
    for (int j = 0; j < height; ++j) SetPixel(x + j, bottom - i, bitmap.GetPixel(left + i, top + j));
}

}  // namespace kit::plot
