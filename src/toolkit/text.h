// The graphics text renderer: text painted into planar display memory
// through the VGA's Set/Reset and Bit Mask registers.
#pragma once
#include <cstdint>
#include <string_view>

namespace quib {

struct Toolkit;

struct FontRefs {
  uint16_t font14Seg = 0, font14Off = 0, gfxSeg = 0, gfxOff = 0;
};

void GetRomFonts(Toolkit& s, uint16_t& font14Seg, uint16_t& font14Off, uint16_t& gfxSeg, uint16_t& gfxOff);
void GetRomFonts(Toolkit& s, FontRefs& refs);
void DrawText8(Toolkit& s, std::string_view text, int& x, int& y, int stepX, int stepY, int colour);
void DrawTextFont(Toolkit& s, uint16_t fontSeg, uint16_t fontOff, std::string_view text, int& x, int& y, int stepX,
                  int stepY, int colour);
uint16_t DoubleBits(int value);
// `text` in the 8 x 16 graphics font at (x, y), a character every `step`
// pixels; the x after it.
int Text16(Toolkit& s, std::string_view text, int x, int y, int colour, int step = 8);

}  // namespace quib
