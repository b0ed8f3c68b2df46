// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "toolkit/text.h"

namespace quib {

void GetRomFonts(State& s, uint16_t& font14Seg, uint16_t& font14Off, uint16_t& gfxSeg, uint16_t& gfxOff) {}
void GetRomFonts(State& s, FontRefs& refs) {}
void DrawText8(State& s, std::string_view text, int& x, int& y, int stepX, int stepY, int colour) {}
void DrawTextFont(State& s, uint16_t fontSeg, uint16_t fontOff, std::string_view text, int& x, int& y, int stepX, int stepY, int colour) {}
uint16_t DoubleBits(int value) { return {}; }

}  // namespace quib
