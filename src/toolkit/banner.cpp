// $GFV: block letters. Each character of a string is blown up from the
// video BIOS's 8 x 16 graphics font and set on a small raised tile (light
// grey with a white top and right edge), so a word reads as a row of
// lettered blocks.
#include "toolkit/banner.h"

#include "pc/machine.h"
#include "toolkit/display.h"
#include "toolkit/text.h"
#include "toolkit/toolkit.h"

namespace quib {

namespace {

constexpr int kGlyphBytes = 16;

// The 16 row bytes of character `c` in the graphics font, straight from the
// video BIOS's memory (nullptr if the font is not where the BIOS said).
const uint8_t* Glyph(Toolkit& s, const FontRefs& refs, unsigned char c) {
  const auto off = static_cast<uint16_t>(refs.gfxOff + kGlyphBytes * c);
  return s.m.vga.rom(pc::FarAddress{refs.gfxSeg, off}, kGlyphBytes);
}

// A horizontal line drawn with a 16-bit pattern: pixel x + k is set when bit
// 15 - k of `pattern` is 1 and left as it is otherwise. Runs of set bits go
// out as one line each.
void DrawLinePattern(Toolkit& s, int x, int y, uint16_t pattern, int colour) {
  int k = 0;
  while (k < 16) {
    if (!(pattern & (0x8000u >> k))) {
      ++k;
      continue;
    }
    const int first = k;
    while (k < 16 && (pattern & (0x8000u >> k))) ++k;
    DrawLine(s, x + first, y, x + k - 1, y, colour);
  }
}

// The tile: fill, then the top line, then the right line.
void DrawTile(Toolkit& s, int x, int y, int width, int height) {
  FillBox(s, x, y + 1, x + width - 1, y + height, 7);
  DrawLine(s, x + 1, y, x + width, y, 15);
  DrawLine(s, x + width, y, x + width, y + height - 1, 15);
}

// Glyph rows 1-15 with every font pixel a 3 x 3 square, rows `pitch`
// pixels apart (2: neighbouring rows overlap by a line; 3: they abut).
void DrawSquares(Toolkit& s, const uint8_t* glyph, int x, int y, int pitch, int colour) {
  if (glyph == nullptr) return;
  for (int r = 1; r < kGlyphBytes; ++r) {
    const uint8_t b = glyph[r];
    for (int f = 0; f < 8; ++f) {
      if (b & (0x80 >> f)) FillBox(s, x + 2 + 3 * f, y + pitch * r, x + 4 + 3 * f, y + pitch * r + 2, colour);
    }
  }
}

// Dots and tall letters share the 28-pixel-wide tile; only its height and
// the row pitch differ.
void BannerSquares(Toolkit& s, std::string_view text, int& x, int& y, int stepX, int stepY, int colour, int tileHeight,
                   int pitch) {
  FontRefs refs;
  GetRomFonts(s, refs);
  for (char ch : text) {
    DrawTile(s, x, y, 27, tileHeight);
    DrawSquares(s, Glyph(s, refs, static_cast<unsigned char>(ch)), x, y, pitch, colour);
    x += stepX;
    y += stepY;
  }
}

}  // namespace

void BannerDoubled(Toolkit& s, std::string_view text, int& x, int& y, int stepX, int stepY, int colour) {
  FontRefs refs;
  GetRomFonts(s, refs);
  for (char ch : text) {
    DrawTile(s, x, y, 18, 32);
    if (const uint8_t* glyph = Glyph(s, refs, static_cast<unsigned char>(ch))) {
      // Each font row twice as wide and drawn on two lines: a font pixel
      // becomes 2 x 2. Row 15 lands one line below the tile.
      for (int r = 0; r < kGlyphBytes; ++r) {
        const uint16_t w = DoubleBits(glyph[r]);
        if (w == 0) continue;
        DrawLinePattern(s, x + 2, y + 2 + 2 * r, w, colour);
        DrawLinePattern(s, x + 2, y + 3 + 2 * r, w, colour);
      }
    }
    x += stepX;
    y += stepY;
  }
}

void BannerDots(Toolkit& s, std::string_view text, int& x, int& y, int stepX, int stepY, int colour) {
  BannerSquares(s, text, x, y, stepX, stepY, colour, 32, 2);
}

void BannerTall(Toolkit& s, std::string_view text, int& x, int& y, int stepX, int stepY, int colour) {
  BannerSquares(s, text, x, y, stepX, stepY, colour, 45, 3);
}

}  // namespace quib
