#pragma once

#include <QByteArray>
#include <QImage>

namespace kit::orvik {

// `image` (QImage::Format_RGB32, every pixel opaque) as the bytes of a PNG
// file: 8-bit RGB, not interlaced, its resolution from the image's dots per
// metre as a pHYs chunk, as Qt's own writer records it. The rows go
// unfiltered and are deflated at zlib's fastest level with run-length
// matching: a figure is mostly runs of white, and choosing a filter for each
// row and searching matches far back cost several times the time for a file
// a fifth smaller. The same image always gives the same bytes. Throws toolkit::KitError when the image
// is of another format or libpng fails.
QByteArray PngBytes(const QImage& image);

}  // namespace kit::orvik
