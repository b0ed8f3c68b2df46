#include "host/icon_art.h"

#include <algorithm>

namespace host {

namespace {

// The title screen's colours, 6-bit DAC values widened as the window does.
constexpr uint32_t Rgb6(int r, int g, int b) {
  auto w = [](int v) { return uint32_t((v << 2) | (v >> 4)); };
  return (w(r) << 16) | (w(g) << 8) | w(b);
}
constexpr uint32_t kScreen = Rgb6(0, 0, 33);  // colour 0 of the program's palette
constexpr uint32_t kTile = Rgb6(63, 63, 63);  // colour 7
constexpr uint32_t kEdge = Rgb6(45, 50, 55);  // colour 15, the tile's top and right line
constexpr uint32_t kLetter = Rgb6(42, 0, 0);  // colour 4, the name's colour on the title

}  // namespace

std::vector<uint32_t> IconPixels(int size, const uint8_t* glyph) {
  if (size < 16 || size % 16 != 0) return {};
  // One glyph pixel is one unit, a sixteenth of the icon, as one glyph
  // pixel is a 3 x 3 square on the title; the tile's lines are a third of
  // a unit, as they are one pixel there.
  const int u = size / 16, line = std::max(1, u / 3);
  std::vector<uint32_t> px(size_t(size) * size, kScreen);
  auto fill = [&](int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = std::max(0, y0); y < std::min(size, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(size, x1); ++x) px[size_t(y) * size + x] = c;
  };
  // The tile: filled below its top line and left of its right line.
  fill(2 * u, u + line, 14 * u, 15 * u, kTile);
  fill(2 * u + line, u, 14 * u + line, u + line, kEdge);
  fill(14 * u, u, 14 * u + line, 15 * u - line, kEdge);
  // The letter: its seven columns centred on the tile, font row r at unit r.
  const int left = 4 * u + u / 2;
  for (int r = 0; r < 16; ++r)
    for (int f = 0; f < 8; ++f)
      if (glyph[r] & (0x80 >> f)) fill(left + f * u, r * u, left + (f + 1) * u, (r + 1) * u, kLetter);
  return px;
}

}  // namespace host
