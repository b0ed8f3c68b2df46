// Display primitives: the graphics and text modes, the palette, lines,
// boxes and saved screen blocks.
#pragma once
#include <cstdint>
#include <vector>

namespace quib {

struct Toolkit;

// A saved copy of a screen rectangle.
struct BlockImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // palette indices, row by row
};

void SetGraphicsMode(Toolkit& s);
void SetTextMode(Toolkit& s);
void ClearScreen(Toolkit& s);
int32_t PaletteValue(int red, int green, int blue);
void SetPaletteEntry(Toolkit& s, int index, int32_t value);
void ResetPalette(Toolkit& s);
void DrawLine(Toolkit& s, int x1, int y1, int x2, int y2, int colour);
void DrawBox(Toolkit& s, int x1, int y1, int x2, int y2, int colour);
void FillBox(Toolkit& s, int x1, int y1, int x2, int y2, int colour);
// A bevel: four lines on one rectangle, the top and left edges in one
// colour, the bottom and right edges in another (light over dark looks
// raised, dark over light sunken).
void DrawBevel(Toolkit& s, int x1, int y1, int x2, int y2, int topLeft, int bottomRight);
BlockImage SaveBlock(Toolkit& s, int x1, int y1, int x2, int y2);
void RestoreBlock(Toolkit& s, int x, int y, const BlockImage& image);

}  // namespace quib
