// Buttons (BUTTON, BUTPLACE) and the hit table.
#pragma once
#include <string_view>

namespace quib {

struct State;

// The hit table's entries beyond the 96 file cells (1-96, a page's cells
// column by column).
enum HitEntry : int {
  kHitPreviousPage = 97,
  kHitNextPage = 98,
  kHitTitle = 99,  // the "Title" button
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

// Fills State::hitRects with the table of the main screen.
void FillHitRects(State& s);
void PlaceButton(State& s, int x, int y, std::string_view label);
void DrawTitleButton(State& s, int x, int y);
void DrawPressed(State& s, int index);
void DrawReleased(State& s, int index);
bool PointInRect(const State& s, int x, int y, int index);

}  // namespace quib
