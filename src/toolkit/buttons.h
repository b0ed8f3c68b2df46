// Buttons (BUTTON, BUTPLACE) and the hit table.
#pragma once
#include <string_view>

namespace quib {

struct Toolkit;

// The hit table's entries beyond the 96 file cells (1-96, a page's cells
// column by column).
enum HitEntry : int {
  kHitPreviousPage = 97,
  kHitNextPage = 98,
  kHitTitle = 99,     // the "Title" button
  kHitNameBox = 100,  // the name and version box
  kHitPlaySong = 101,
  kHitChangeDirectory = 102,
  kHitSetup = 103,
  kHitHelp = 104,
  kHitQuit = 105,
  kHitNewTune = 106,  // "New background tune"
};

struct ButtonRect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Fills the toolkit's hit table with the main screen's entries.
void FillHitRects(Toolkit& s);
void PlaceButton(Toolkit& s, int x, int y, std::string_view label);
void DrawTitleButton(Toolkit& s, int x, int y);
void DrawPressed(Toolkit& s, int index);
void DrawReleased(Toolkit& s, int index);
bool PointInRect(const Toolkit& s, int x, int y, int index);

}  // namespace quib
