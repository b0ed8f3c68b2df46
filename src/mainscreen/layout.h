// The main screen's fixed parts and the looks of the file cells.
#pragma once
#include <string_view>

namespace quib {

struct State;
struct Toolkit;

// The main screen's colours, set once at start-up: dark blue background,
// grey-blue faces, red tags, white light edges; the other twelve entries
// keep the VGA's.
void SetStartupPalette(Toolkit& s);
void DrawMainFrame(State& s, std::string_view path);
void DrawFileGrid(Toolkit& s);
// Cell looks on HitRects entry `cell` (1-96); the grid and the cells need
// only the toolkit's hit table and fonts.
void DrawEmptyCell(Toolkit& s, int cell);
void DrawUntaggedCell(Toolkit& s, int cell, std::string_view name);
void DrawTaggedCell(Toolkit& s, int cell, std::string_view name);
// Tagging or untagging a cell already on the screen (no fill).
void PaintTagged(Toolkit& s, int cell, std::string_view name);
void PaintUntagged(Toolkit& s, int cell, std::string_view name);

}  // namespace quib
