// Display primitives over the VGA: the two modes, the palette, lines,
// boxes and saved screen blocks. Pixels go through the adapter's per-pixel
// path, which clips at the screen's edges by itself; the text renderer is
// the only code that programs the VGA's write registers.
#include "toolkit/display.h"

#include <algorithm>
#include <cstdlib>

#include "pc/machine.h"
#include "toolkit/toolkit.h"

namespace quib {

void SetGraphicsMode(Toolkit& s) { s.m.vga.setMode(pc::VideoMode::Graphics640x480); }

void SetTextMode(Toolkit& s) {
  // Mode 3 comes up blank, light grey on black, cursor at the top left.
  s.m.vga.setMode(pc::VideoMode::Text80x25);
  s.m.vga.setCursor(0, 0);
}

void ClearScreen(Toolkit& s) { s.m.vga.clearScreen(); }

int32_t PaletteValue(int red, int green, int blue) { return red + 256 * green + 65536 * blue; }

void SetPaletteEntry(Toolkit& s, int index, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  pc::Rgb6 c{static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF),
             static_cast<uint8_t>((v >> 16) & 0xFF)};
  s.m.vga.setPaletteEntry(index & 15, c);
}

void ResetPalette(Toolkit& s) { s.m.vga.resetPalette(); }

void DrawLine(Toolkit& s, int x1, int y1, int x2, int y2, int colour) {
  const uint8_t c = static_cast<uint8_t>(colour & 15);
  if (y1 == y2 || x1 == x2) {
    // The program's own lines are all straight: one filled run.
    s.m.vga.fillRect(x1, y1, x2, y2, c);
    return;
  }
  // Any other slope: Bresenham, both end points included.
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  for (;;) {
    s.m.vga.putPixel(x, y, c);
    if (x == x2 && y == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void DrawBox(Toolkit& s, int x1, int y1, int x2, int y2, int colour) {
  DrawLine(s, x1, y1, x2, y1, colour);
  DrawLine(s, x1, y2, x2, y2, colour);
  DrawLine(s, x1, y1, x1, y2, colour);
  DrawLine(s, x2, y1, x2, y2, colour);
}

void FillBox(Toolkit& s, int x1, int y1, int x2, int y2, int colour) {
  s.m.vga.fillRect(x1, y1, x2, y2, static_cast<uint8_t>(colour & 15));
}

void DrawBevel(Toolkit& s, int x1, int y1, int x2, int y2, int topLeft, int bottomRight) {
  DrawLine(s, x1, y1, x2, y1, topLeft);
  DrawLine(s, x1, y1, x1, y2, topLeft);
  DrawLine(s, x1, y2, x2, y2, bottomRight);
  DrawLine(s, x2, y1, x2, y2, bottomRight);
}

BlockImage SaveBlock(Toolkit& s, int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  BlockImage image;
  image.width = x2 - x1 + 1;
  image.height = y2 - y1 + 1;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  // Pixels off the screen read as 0 and are put back nowhere, so a block
  // that reaches past an edge is still saved and restored safely.
  size_t at = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) image.pixels[at++] = s.m.vga.pixel(x, y);
  return image;
}

void RestoreBlock(Toolkit& s, int x, int y, const BlockImage& image) {
  if (image.width <= 0 || image.height <= 0) return;
  if (image.pixels.size() < static_cast<size_t>(image.width) * image.height) return;
  size_t at = 0;
  for (int row = 0; row < image.height; ++row)
    for (int col = 0; col < image.width; ++col) s.m.vga.putPixel(x + col, y + row, image.pixels[at++]);
}

}  // namespace quib
