// Placeholder until the adapter is written; delete this file when it is.
#include "pc/vga.h"

namespace pc {
// The static keeps the returned reference valid for the whole run. Its sixteen entries are all
// zero, so resetPalette() turns every colour black.
const Palette& DefaultPalette() { static Palette p{}; return p; }
// Each font is sized for 256 glyphs at one byte a row: 256 x 14 = 3584 for the 8 x 14 one. The
// glyph pointers therefore cover a full table, though every glyph is blank.
Vga::Vga() { for (auto& p : planes_) p.assign(kPlaneSize, 0); text_.resize(kTextCols * kTextRows); font8_.assign(2048, 0); font14_.assign(3584, 0); font16_.assign(4096, 0); }
void Vga::setMode(VideoMode m) { mode_ = m; }
// The index wraps as in paletteEntry(): 17 sets entry 1.
void Vga::setPaletteEntry(int i, Rgb6 c) { palette_[i & 15] = c; }
void Vga::resetPalette() { palette_ = DefaultPalette(); }
FarAddress Vga::fontAddress(int) const { return {}; }
const uint8_t* Vga::rom(FarAddress, size_t) const { return nullptr; }
void Vga::teletype(uint8_t, uint8_t) {}
void Vga::setCursor(int c, int r) { curCol_ = c; curRow_ = r; }
void Vga::clearScreen() {}
Vga::Cell Vga::cell(int, int) const { return {}; }
void Vga::setCell(int, int, Cell) {}
std::string Vga::rowText(int) const { return {}; }
bool Vga::handlesPort(uint16_t p) const { return p >= 0x3C0 && p <= 0x3DF; }
void Vga::out8(uint16_t, uint8_t) {}
uint8_t Vga::in8(uint16_t) { return 0; }
uint8_t Vga::readMem(uint32_t) { return 0; }
void Vga::writeMem(uint32_t, uint8_t) {}
void Vga::putPixel(int, int, uint8_t) {}
uint8_t Vga::pixel(int, int) const { return 0; }
void Vga::fillRect(int, int, int, int, uint8_t) {}
// The size is 640 x 480 in either mode, and `out` is refilled with 307 200 black pixels.
void Vga::render(std::vector<uint32_t>& out, int& w, int& h, const Palette*) const { w = 640; h = 480; out.assign(w * h, 0); }
std::deque<Palette> Vga::takePaletteHistory() { return {}; }
}  // namespace pc
