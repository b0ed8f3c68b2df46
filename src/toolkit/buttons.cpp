// BUTPLACE and BUTTON: bevelled push buttons with a red first letter, and
// the table of the main screen's clickable rectangles.
#include "toolkit/buttons.h"

#include <string>

#include "pc/machine.h"
#include "toolkit/display.h"
#include "toolkit/text.h"
#include "toolkit/toolkit.h"

namespace quib {

namespace {

void Bevel(Toolkit& s, const ButtonRect& r, int topLeft, int bottomRight) {
  DrawBevel(s, r.x1, r.y1, r.x2, r.y2, topLeft, bottomRight);
}

// The table's entries run from 0 to 106; the two draw calls ignore any other index and PointInRect
// answers false.
bool ValidIndex(int index) { return index >= 0 && index < 107; }

}  // namespace

void FillHitRects(Toolkit& s) {
  auto& h = s.hitRects;
  h[0] = ButtonRect{};
  // The file cells, column by column: 12 rows of 25 pixels, 27 apart.
  for (int column = 1; column <= 8; ++column) {
    for (int row = 1; row <= 12; ++row) {
      // Column 2, row 3 is entry 15: x 83 to 158, y 84 to 108.
      ButtonRect& r = h[12 * (column - 1) + row];
      r.x1 = column == 1 ? 6 : 79 * (column - 1) + 4;
      r.y1 = 30 + 27 * (row - 1);
      r.x2 = 79 * column;
      r.y2 = r.y1 + 24;
    }
  }
  h[kHitPreviousPage] = {5, 364, 20, 381};
  h[kHitNextPage] = {39, 364, 54, 381};
  h[kHitTitle] = {5, 5, 57, 17};
  h[kHitNameBox] = {503, 3, 635, 17};
  // The button entries cover the inner frame PlaceButton draws, not the whole button: a
  // four-letter label placed at 308, 400 has w = 47, so its frame is 312 to 351 by 404 to 421, as
  // in kHitHelp.
  h[kHitPlaySong] = {5, 404, 84, 421};
  h[kHitChangeDirectory] = {99, 404, 234, 421};
  h[kHitSetup] = {249, 404, 296, 421};
  h[kHitHelp] = {312, 404, 351, 421};
  h[kHitQuit] = {369, 404, 408, 421};
  h[kHitNewTune] = {5, 454, 164, 471};
}

void PlaceButton(Toolkit& s, int x, int y, std::string_view label) {
  const int w = 8 * static_cast<int>(label.size()) + 15;
  FillBox(s, x, y, x + w, y + 25, 15);
  DrawBox(s, x + 4, y + 4, x + w - 4, y + 21, 1);
  Bevel(s, ButtonRect{x, y, x + w, y + 25}, 7, 8);
  // Grey over the frame's top and left edges leaves colour 1 on the bottom and right ones.
  DrawLine(s, x + 5, y + 4, x + w - 5, y + 4, 7);
  DrawLine(s, x + 4, y + 4, x + 4, y + 21, 7);
  int tx = x + 9, ty = y + 6;
  DrawTextFont(s, s.fontRefs.gfxSeg, s.fontRefs.gfxOff, label.substr(0, 1), tx, ty, 8, 0, 4);
  // Carries on from tx, ty as the red first letter left them. The size test also matters for an
  // empty label, where substr(1) would throw.
  if (label.size() > 1) DrawTextFont(s, s.fontRefs.gfxSeg, s.fontRefs.gfxOff, label.substr(1), tx, ty, 8, 0, 0);
}

// Only the button follows x and y. At 1, 1 the white fill ends at 241, 21, just where the fixed
// field's outer bevel does.
void DrawTitleButton(Toolkit& s, int x, int y) {
  FillBox(s, x, y, x + 240, y + 20, 15);
  DrawBox(s, x + 4, y + 4, x + 56, y + 16, 1);
  // The title field beside the button sits at fixed places on the screen.
  Bevel(s, ButtonRect{62, 1, 241, 21}, 7, 0);
  Bevel(s, ButtonRect{64, 4, 238, 18}, 0, 7);
  Bevel(s, ButtonRect{x, y, x + 60, y + 20}, 7, 8);
  DrawLine(s, x + 5, y + 4, x + 55, y + 4, 7);
  DrawLine(s, x + 4, y + 4, x + 4, y + 16, 7);
  int tx = x + 8, ty = y + 7;
  DrawText8(s, "T", tx, ty, 8, 0, 4);
  DrawText8(s, "itle", tx, ty, 8, 0, 0);
}

// Redraws just the entry's outline, dark over light; the label inside stays untouched.
void DrawPressed(Toolkit& s, int index) {
  if (ValidIndex(index)) Bevel(s, s.hitRects[index], 0, 7);
}

void DrawReleased(Toolkit& s, int index) {
  if (ValidIndex(index)) Bevel(s, s.hitRects[index], 7, 0);
}

bool PointInRect(const Toolkit& s, int x, int y, int index) {
  if (!ValidIndex(index)) return false;
  const ButtonRect& r = s.hitRects[index];
  // Edges count as inside; the gaps between file cells, such as x 80 to 82, belong to no cell.
  return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
}

}  // namespace quib
