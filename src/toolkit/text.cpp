// The graphics text renderer. Glyphs come from the video BIOS fonts and are
// painted straight into the planes at A000h: with Set/Reset enabled on all
// four planes every byte written takes the colour in the bits that the Bit
// Mask lets through, and the latches (loaded by reading the byte first)
// keep the old colour in all the others. So text never paints a
// background.
#include "toolkit/text.h"

#include "pc/machine.h"
#include "toolkit/toolkit.h"

namespace quib {

namespace {

constexpr uint16_t kSeqIndex = 0x3C4, kSeqData = 0x3C5;
constexpr uint16_t kGcIndex = 0x3CE, kGcData = 0x3CF;
constexpr uint8_t kMapMask = 2;
constexpr uint8_t kSetReset = 0, kEnableSetReset = 1, kBitMask = 8;

constexpr int kScreenWidth = 640, kScreenHeight = 480, kBytesPerLine = 80;

// Sequencer and Graphics Controller set up for painting in one colour; the
// GC index is left on the Bit Mask so that each later byte sent to 3CFh is
// a mask.
void BeginPaint(Toolkit& s, int colour) {
  s.m.out8(kSeqIndex, kMapMask);
  s.m.out8(kSeqData, 0x0F);
  s.m.out8(kGcIndex, kEnableSetReset);
  s.m.out8(kGcData, 0x0F);
  s.m.out8(kGcIndex, kSetReset);
  s.m.out8(kGcData, static_cast<uint8_t>(colour));
  s.m.out8(kGcIndex, kBitMask);
}

// Back to the VGA defaults that ordinary drawing expects.
void EndPaint(Toolkit& s) {
  s.m.out8(kGcIndex, kEnableSetReset);
  s.m.out8(kGcData, 0);
  s.m.out8(kGcIndex, kBitMask);
  s.m.out8(kGcData, 0xFF);
}

// One read-modify-write of a display byte under a bit mask: the read loads
// the latches, the write puts the Set/Reset colour where the mask is set.
void MaskedWrite(Toolkit& s, uint32_t address, uint8_t mask) {
  s.m.out8(kGcData, mask);
  const uint8_t old = s.m.vga.readMem(address);
  s.m.vga.writeMem(address, old);
}

// Paints one 8-pixel-wide glyph of `rows` rows with its top-left corner at
// (x, y). A row lands on the display byte at y * 80 + (x >> 3) and, shifted
// right by x & 7, spills into the next byte; the spill byte goes first.
// A glyph that would not lie wholly on the screen is not painted: its spill
// would land at the start of the next line, or outside display memory.
void PaintGlyph(Toolkit& s, const uint8_t* glyph, int rows, int x, int y) {
  if (glyph == nullptr) return;
  if (x < 0 || x > kScreenWidth - 8 || y < 0 || y > kScreenHeight - rows) return;
  uint32_t address = static_cast<uint32_t>(y * kBytesPerLine + (x >> 3));
  const int shift = x & 7;
  for (int r = 0; r < rows; ++r) {
    const uint16_t window = static_cast<uint16_t>((glyph[r] << 8) >> shift);
    MaskedWrite(s, address + 1, static_cast<uint8_t>(window & 0xFF));
    MaskedWrite(s, address, static_cast<uint8_t>(window >> 8));
    address += kBytesPerLine;
  }
}

// The 8 x 8 glyph of `c`: codes 0-127 from the fixed table at F000:FA6E,
// 128-255 from the table of the upper half (the one interrupt 1Fh points
// to), so every byte of a MOD file's sample names has a glyph.
const uint8_t* Glyph8(Toolkit& s, uint8_t c) {
  const pc::FarAddress base = s.m.vga.fontAddress(c < 128 ? 3 : 4);
  const uint16_t off = static_cast<uint16_t>(base.offset + 8 * (c & 0x7F));
  return s.m.vga.rom(pc::FarAddress{base.segment, off}, 8);
}

}  // namespace

void GetRomFonts(Toolkit& s, uint16_t& font14Seg, uint16_t& font14Off, uint16_t& gfxSeg, uint16_t& gfxOff) {
  const pc::FarAddress f14 = s.m.vga.fontAddress(2);
  const pc::FarAddress gfx = s.m.vga.fontAddress(1);
  font14Seg = f14.segment;
  font14Off = f14.offset;
  gfxSeg = gfx.segment;
  gfxOff = gfx.offset;
}

void GetRomFonts(Toolkit& s, FontRefs& refs) {
  GetRomFonts(s, refs.font14Seg, refs.font14Off, refs.gfxSeg, refs.gfxOff);
}

void DrawText8(Toolkit& s, std::string_view text, int& x, int& y, int stepX, int stepY, int colour) {
  BeginPaint(s, colour);
  int cx = x, cy = y;
  for (char ch : text) {
    PaintGlyph(s, Glyph8(s, static_cast<uint8_t>(ch)), 8, cx, cy);
    cx += stepX;
    cy += stepY;
  }
  EndPaint(s);
  x = cx;
  y = cy;
}

void DrawTextFont(Toolkit& s, uint16_t fontSeg, uint16_t fontOff, std::string_view text, int& x, int& y, int stepX,
                  int stepY, int colour) {
  BeginPaint(s, colour);
  int cx = x, cy = y;
  for (char ch : text) {
    const uint16_t off = static_cast<uint16_t>(fontOff + 16 * static_cast<uint8_t>(ch));
    PaintGlyph(s, s.m.vga.rom(pc::FarAddress{fontSeg, off}, 16), 16, cx, cy);
    cx += stepX;
    cy += stepY;
  }
  EndPaint(s);
  x = cx;
  y = cy;
}

uint16_t DoubleBits(int value) {
  uint16_t result = 0;
  for (int k = 0; k < 8; ++k)
    if (value & (1 << k)) result |= static_cast<uint16_t>(3u << (2 * k));
  return result;
}

int Text16(Toolkit& s, std::string_view text, int x, int y, int colour, int step) {
  DrawTextFont(s, s.fontRefs.gfxSeg, s.fontRefs.gfxOff, text, x, y, step, 0, colour);
  return x;
}

}  // namespace quib
