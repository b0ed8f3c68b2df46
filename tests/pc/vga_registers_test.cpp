// The planar memory behind the Sequencer and Graphics Controller registers.
#include <gtest/gtest.h>

#include "pc/vga.h"

namespace {

using pc::Vga;
using pc::VideoMode;

struct Adapter {
  Vga vga;
  Adapter() { vga.setMode(VideoMode::Graphics640x480); }
  void seq(uint8_t index, uint8_t value) {
    vga.out8(0x3C4, index);
    vga.out8(0x3C5, value);
  }
  void gc(uint8_t index, uint8_t value) {
    vga.out8(0x3CE, index);
    vga.out8(0x3CF, value);
  }
  // The colours of the eight pixels of one display byte, left to right.
  std::string byteColours(int x, int y) const {
    std::string s;
    for (int i = 0; i < 8; ++i) s += "0123456789ABCDEF"[vga.pixel(x + i, y)];
    return s;
  }
};

TEST(VgaRegisters, ModeSetGivesDefaultsAndReadsBack) {
  Adapter a;
  EXPECT_EQ(a.vga.seqReg(2), 0x0F);
  EXPECT_EQ(a.vga.gcReg(8), 0xFF);
  for (int i : {0, 1, 3, 4, 5}) EXPECT_EQ(a.vga.gcReg(i), 0) << i;
  a.gc(1, 0x0F);
  a.seq(2, 0x05);
  a.vga.out8(0x3CE, 1);
  EXPECT_EQ(a.vga.in8(0x3CF), 0x0F);
  EXPECT_EQ(a.vga.in8(0x3CE), 1);
  a.vga.out8(0x3C4, 2);
  EXPECT_EQ(a.vga.in8(0x3C5), 0x05);
  a.vga.setMode(VideoMode::Graphics640x480);
  EXPECT_EQ(a.vga.gcReg(1), 0);
  EXPECT_EQ(a.vga.seqReg(2), 0x0F);
}

TEST(VgaRegisters, MapMaskChoosesThePlanesWritten) {
  Adapter a;
  // Plain CPU data to planes 0 and 2 only: colour 5 where the bits are set.
  a.seq(2, 0x05);
  a.vga.writeMem(0, 0xF0);
  EXPECT_EQ(a.byteColours(0, 0), "55550000");
  // Now plane 1 alone: plane 0 and 2 keep their bits.
  a.seq(2, 0x02);
  a.vga.writeMem(0, 0x3C);
  EXPECT_EQ(a.byteColours(0, 0), "55772200");
  // Read Map Select picks the plane a read returns.
  for (int plane = 0; plane < 4; ++plane) {
    a.gc(4, uint8_t(plane));
    uint8_t expected[] = {0xF0, 0x3C, 0xF0, 0x00};
    EXPECT_EQ(a.vga.readMem(0), expected[plane]) << plane;
  }
}

TEST(VgaRegisters, SetResetReplacesCpuDataInEnabledPlanes) {
  Adapter a;
  // Planes 0 and 1 from Set/Reset (colour bits 1 and 0 of 0Eh: 0 and 1),
  // planes 2 and 3 from the CPU byte.
  a.gc(0, 0x0E);
  a.gc(1, 0x03);
  a.vga.writeMem(80, 0x0F);
  // Pixels 0-3: plane 1 set only -> 2; pixels 4-7: plane 1 + CPU planes 2,3 -> 14.
  EXPECT_EQ(a.byteColours(0, 1), "2222EEEE");
}

TEST(VgaRegisters, BitMaskKeepsLatchedPixels) {
  Adapter a;
  // A byte of colours 1,2,3,...: painted pixel by pixel.
  for (int i = 0; i < 8; ++i) a.vga.putPixel(8 + i, 10, uint8_t(i + 1));
  const std::string before = a.byteColours(8, 10);
  ASSERT_EQ(before, "12345678");
  // Read to load the latches, then write colour 12 through mask 0x81.
  a.gc(1, 0x0F);
  a.gc(0, 12);
  a.gc(8, 0x81);
  uint32_t at = 10 * 80 + 1;
  (void)a.vga.readMem(at);
  a.vga.writeMem(at, 0xFF);
  EXPECT_EQ(a.byteColours(8, 10), "C234567C");
  // Without a fresh read the latches still hold the old byte: a second
  // write with another mask brings the old colours back outside it.
  a.gc(8, 0x10);
  a.vga.writeMem(at, 0x00);
  EXPECT_EQ(a.byteColours(8, 10), "123C5678");
}

// The text renderer's pattern: Enable Set/Reset on all planes, Set/Reset
// the colour, Graphics Controller index left at the Bit Mask, then per
// display byte a mask written to 3CFh, a read and a write.
void paintRow(Adapter& a, int x, int y, uint8_t bits, uint8_t colour) {
  a.seq(2, 0x0F);
  a.gc(1, 0x0F);
  a.gc(0, colour);
  a.vga.out8(0x3CE, 8);
  uint16_t window = uint16_t(bits << 8 >> (x & 7));
  uint32_t at = uint32_t(y * 80 + (x >> 3));
  for (int half = 0; half < 2; ++half) {
    a.vga.out8(0x3CF, half ? uint8_t(window) : uint8_t(window >> 8));
    (void)a.vga.readMem(at + half);
    a.vga.writeMem(at + half, 0xFF);
  }
  a.gc(1, 0);
  a.gc(8, 0xFF);
}

TEST(VgaRegisters, RendererPatternPaintsOnlyTheGlyphBits) {
  Adapter a;
  a.vga.fillRect(0, 0, 31, 3, 9);
  paintRow(a, 3, 0, 0xE7, 4);  // ###..### from x = 3: three bits spill
  EXPECT_EQ(a.byteColours(0, 0), "99944499");
  EXPECT_EQ(a.byteColours(8, 0), "44499999");
  // Painted again in another colour at the same place: only the new colour.
  paintRow(a, 3, 0, 0xE7, 14);
  EXPECT_EQ(a.byteColours(0, 0), "999EEE99");
  // Byte-aligned: the spill byte is touched with mask 0 and keeps its pixels.
  paintRow(a, 16, 1, 0x81, 2);
  EXPECT_EQ(a.byteColours(16, 1), "29999992");
  EXPECT_EQ(a.byteColours(24, 1), "99999999");
  // Ordinary writes work again afterwards.
  a.vga.writeMem(2 * 80, 0xFF);
  EXPECT_EQ(a.byteColours(0, 2), "FFFFFFFF");
}

TEST(VgaRegisters, OffsetsPastTheWindowAreHarmless) {
  Adapter a;
  a.vga.fillRect(0, 0, 639, 479, 6);
  const uint64_t changes = a.vga.changeCount();
  for (uint32_t off : {65536u, 70000u, 0xFFFFFFFFu}) {
    a.vga.writeMem(off, 0x00);
    EXPECT_EQ(a.vga.readMem(off), 0xFF) << off;
  }
  EXPECT_EQ(a.vga.changeCount(), changes);
  EXPECT_EQ(a.vga.pixel(0, 0), 6);
  EXPECT_EQ(a.vga.pixel(639, 479), 6);
  // The memory past the visible picture but inside the window is kept.
  a.vga.writeMem(65535, 0x5A);
  EXPECT_EQ(a.vga.readMem(65535), 0x5A);
  EXPECT_EQ(a.vga.pixel(639, 479), 6);
}

TEST(VgaRegisters, DacPortsSetAndReadPaletteEntries) {
  Adapter a;
  a.vga.out8(0x3C8, 3);
  for (uint8_t v : {10, 20, 30, 1, 2, 3}) a.vga.out8(0x3C9, v);  // entries 3 and 4
  EXPECT_EQ(a.vga.paletteEntry(3), (pc::Rgb6{10, 20, 30}));
  EXPECT_EQ(a.vga.paletteEntry(4), (pc::Rgb6{1, 2, 3}));
  a.vga.out8(0x3C7, 4);
  EXPECT_EQ(a.vga.in8(0x3C9), 1);
  EXPECT_EQ(a.vga.in8(0x3C9), 2);
  EXPECT_EQ(a.vga.in8(0x3C9), 3);
  // Entries past the sixteen are accepted and change nothing we show.
  a.vga.out8(0x3C8, 200);
  for (int i = 0; i < 3; ++i) a.vga.out8(0x3C9, 63);
  EXPECT_EQ(a.vga.palette()[8], pc::DefaultPalette()[8]);
}

TEST(VgaRegisters, StatusRetraceBitAlternates) {
  Adapter a;
  uint8_t first = a.vga.in8(0x3DA) & 8, second = a.vga.in8(0x3DA) & 8;
  EXPECT_NE(first, second);
}

}  // namespace
