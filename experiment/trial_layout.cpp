#include "experiment/trial_layout.h"

#include "toolkit/rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kit::experiment {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the layout rounds 80-bit products; long double must be the extended type");

int ScaledToNearest(int size, long double factor) {
  return toolkit::RoundToInt(static_cast<long double>(size) * factor);
}

TrialLayout ComputeTrialLayout(int clientWidth, int clientHeight) {
  TrialLayout layout;
  layout.LeftX = clientWidth / 3;
  layout.RightX = 2 * layout.LeftX;
  layout.CentreY = clientHeight / 2;
  layout.ButtonTop = ScaledToNearest(clientHeight, 0.8L);
  return layout;
}

int NameFontHeight(int clientHeight) { return ScaledToNearest(clientHeight, 0.1L); }

int NameRoom(const TrialLayout& layout) { return layout.LeftX - layout.LeftX / 8; }

int PictureLabelHeight(int nameHeight) { return std::max(nameHeight / 3, 12); }

int PictureMargin(int nameHeight) { return std::max(nameHeight / 4, 4); }

int PictureBoxWidth(int clientWidth, int nameHeight) {
  return std::max(clientWidth / 3 - 2 * PictureMargin(nameHeight), 1);
}

namespace {

// Whether `c` is drawn a full em wide: the wide and fullwidth blocks of East
// Asian scripts (Hangul jamo, CJK punctuation to Yi, Hangul syllables, the
// compatibility ideographs and forms, the fullwidth forms, the supplementary
// ideographic planes). Halfwidth katakana are not.
bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

int EstimatedTextWidth(std::string_view utf8, int cellHeight) {
  // In hundredths of the cell height.
  long long width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    width += IsWide(c) ? 100 : 55;
    i += length;
  }
  return static_cast<int>((width * cellHeight + 99) / 100);
}

}  // namespace kit::experiment
