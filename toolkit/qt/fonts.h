#pragma once

#include <QFont>
#include <QString>

#include <cstddef>

class QPaintDevice;

namespace kit::toolkit {

// The windows name their fonts "ＭＳ Ｐゴシック" and "ＭＳ ゴシック", the faces
// their fixed sizes and places were measured in; the IPA Gothic faces stand in
// for them ("ＭＳ Ｐゴシック" proportional, "ＭＳ ゴシック"
// fixed-pitch). Call once after the application object exists.
void RegisterFontSubstitutes();

// The face of every window's texts and controls, in both programs.
inline const QString WindowFace = QStringLiteral("ＭＳ Ｐゴシック");

// The font `family` whose character cell (ascent + descent) is `cellHeight`
// pixels of `device` (the screen when null). Where no pixel size gives that
// height exactly, the largest one whose cell does not exceed it.
// Each answer is found once per family, cell height and vertical resolution of
// the device, and kept for the life of the process.
QFont FontWithCellHeight(const QString& family, int cellHeight, QPaintDevice* device = nullptr);

// How many answers FontWithCellHeight keeps: the tests' view of what it shares.
std::size_t KeptCellHeightFonts();

}  // namespace kit::toolkit
