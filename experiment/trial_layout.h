#pragma once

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

// The left edge of something `width` wide centred on `centre`: centre - width div 2.
constexpr int CentredLeft(int centre, int width) { return centre - width / 2; }

// "To the nearest": the product is formed in 80-bit extended precision from the
// extended constant, and a half goes to the even neighbour.
int ScaledToNearest(int size, long double factor);

}  // namespace kit::experiment
