// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "toolkit/display.h"

namespace quib {

// The drawing calls here do nothing, so the screen stays as it was.
void SetGraphicsMode(State& s) {}
void SetTextMode(State& s) {}
void ClearScreen(State& s) {}
// Every colour comes back as 0.
int32_t PaletteValue(int red, int green, int blue) { return {}; }
void SetPaletteEntry(State& s, int index, int32_t value) {}
void ResetPalette(State& s) {}
void DrawLine(State& s, int x1, int y1, int x2, int y2, int colour) {}
void DrawBox(State& s, int x1, int y1, int x2, int y2, int colour) {}
void FillBox(State& s, int x1, int y1, int x2, int y2, int colour) {}
// The image comes back with width and height 0 and no pixels, which display.cpp's RestoreBlock
// would skip.
BlockImage SaveBlock(State& s, int x1, int y1, int x2, int y2) { return {}; }
void RestoreBlock(State& s, int x, int y, const BlockImage& image) {}

}  // namespace quib
