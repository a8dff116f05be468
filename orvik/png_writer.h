#pragma once

#include <QByteArray>
#include <QImage>

namespace kit::orvik {

// `image` (QImage::Format_RGB32, every pixel opaque) as the bytes of a PNG
// file: 8-bit RGB, not interlaced, its resolution from the image's dots per
// metre as a pHYs chunk (none when the image has none). Each row is filtered
// by its left neighbour (Sub) and the whole deflated at zlib's fastest level
// with run-length matching: a figure is mostly white, and choosing a filter a
// row and searching matches far back cost more than they save. The same
// image always gives the same bytes. Throws toolkit::KitError when the image
// is of another format or libpng fails.
QByteArray PngBytes(const QImage& image);

}  // namespace kit::orvik
