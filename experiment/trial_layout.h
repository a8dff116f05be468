#pragma once

#include <string_view>

namespace kit::experiment {

// Where a trial is drawn in the experiment window, in pixels of its client
// area; computed once when the run starts, from the client size the window has
// after it was maximised.
struct TrialLayout {
  int LeftX = 0;      // centre of the left name: ClientWidth div 3
  int RightX = 0;     // centre of the right name: 2 * LeftX, so 800 gives 532, not 533
  int CentreY = 0;    // the names are centred on this line: ClientHeight div 2
  int ButtonTop = 0;  // top of both response buttons: ClientHeight * 0.8 to the nearest
};

// Both dimensions are non-negative.
TrialLayout ComputeTrialLayout(int clientWidth, int clientHeight);

// The cell height of the names: ClientHeight * 0.1 to the nearest (565 gives
// 56, 605 gives 60, 615 gives 62). Taken afresh each time a pair is shown.
int NameFontHeight(int clientHeight);

// The widest a name is drawn at its full height: 7/8 of the distance between
// the two centres (LeftX), so two names keep at least an eighth of it between
// them and both stay clear of the edges. A wider name is drawn smaller, and
// the other name of its pair at the same size.
int NameRoom(const TrialLayout& layout);

// A stimulus with a picture, when the names are `nameHeight` high: the label
// beneath the picture, the margin around it, and the width of the box the
// picture is fitted to (a third of the client width less a margin each side),
// which its label must fit as well.
int PictureLabelHeight(int nameHeight);
int PictureMargin(int nameHeight);
int PictureBoxWidth(int clientWidth, int nameHeight);

// A guess, without any font, at how wide `utf8` is drawn in type of
// `cellHeight` pixels: a wide (East Asian) character takes the whole height,
// any other 0.55 of it. Enough to warn of a label that will be drawn smaller.
int EstimatedTextWidth(std::string_view utf8, int cellHeight);

// The left edge of something `width` wide centred on `centre`: centre - width div 2.
constexpr int CentredLeft(int centre, int width) { return centre - width / 2; }

// "To the nearest": the product is formed in 80-bit extended precision from the
// extended constant, and a half goes to the even neighbour.
int ScaledToNearest(int size, long double factor);

}  // namespace kit::experiment
