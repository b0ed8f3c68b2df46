// Display primitives: the graphics and text modes, the palette, lines,
// boxes and saved screen blocks.
#pragma once
#include <cstdint>
#include <vector>

namespace quib {

struct State;

// A saved copy of a screen rectangle.
struct BlockImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // palette indices, row by row
};

void SetGraphicsMode(State& s);
void SetTextMode(State& s);
void ClearScreen(State& s);
int32_t PaletteValue(int red, int green, int blue);
void SetPaletteEntry(State& s, int index, int32_t value);
void ResetPalette(State& s);
void DrawLine(State& s, int x1, int y1, int x2, int y2, int colour);
void DrawBox(State& s, int x1, int y1, int x2, int y2, int colour);
void FillBox(State& s, int x1, int y1, int x2, int y2, int colour);
// A bevel: four lines on one rectangle, the top and left edges in one
// colour, the bottom and right edges in another (light over dark looks
// raised, dark over light sunken).
void DrawBevel(State& s, int x1, int y1, int x2, int y2, int topLeft, int bottomRight);
BlockImage SaveBlock(State& s, int x1, int y1, int x2, int y2);
void RestoreBlock(State& s, int x, int y, const BlockImage& image);

}  // namespace quib
