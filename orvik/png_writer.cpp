#include "orvik/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <new>

#include "toolkit/errors.h"

namespace kit::orvik {

namespace {

// libpng reports an error by a long jump back into WriteRows, whose frame
// holds nothing with a destructor; a warning says nothing a caller could act
// on.
[[noreturn]] void Failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Warned(png_structp, png_const_charp) {}

void Append(png_structp png, png_bytep data, std::size_t length) {
  auto* bytes = static_cast<QByteArray*>(png_get_io_ptr(png));
  bool appended = true;
  try {
    bytes->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
  } catch (const std::bad_alloc&) {
    appended = false;
  }
  if (!appended) png_error(png, "out of memory");
}

void Flush(png_structp) {}

// The header, the resolution, the rows and the end; false when libpng failed.
// RGB32 rows are B, G, R, 0xFF bytes in memory on a little-endian machine
// (the 32-bit value 0xFFRRGGBB): libpng takes them as BGR with a filler byte
// after each pixel and writes RGB.
bool WriteRows(png_structp png, png_infop info, const QImage& image) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0)
    png_set_pHYs(png, info, static_cast<png_uint_32>(image.dotsPerMeterX()),
                 static_cast<png_uint_32>(image.dotsPerMeterY()), PNG_RESOLUTION_METER);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "RGB32 rows are read as B, G, R, filler");
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < image.height(); ++y) png_write_row(png, image.constScanLine(y));
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

QByteArray PngBytes(const QImage& image) {
  if (image.format() != QImage::Format_RGB32 || image.isNull())
    throw toolkit::KitError("PNG の画像を作れませんでした");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Failed, Warned);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  QByteArray bytes;
  bool written = false;
  if (info != nullptr) {
    png_set_write_fn(png, &bytes, Append, Flush);
    written = WriteRows(png, info, image);
  }
  png_destroy_write_struct(&png, &info);
  if (!written) throw toolkit::KitError("PNG の画像を作れませんでした");
  return bytes;
}

}  // namespace kit::orvik
