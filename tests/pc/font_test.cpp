// The video BIOS fonts: read from the console fonts, in code page 437, and
// reachable through the far addresses that interrupt 10h hands out.
#include "pc/font.h"

#include <gtest/gtest.h>

#include <cstring>

#include "pc/vga.h"

namespace {

using pc::FarAddress;
using pc::Vga;

struct FontCase {
  const char* name;
  int height;
  const uint8_t* (Vga::*table)() const;
};
const FontCase kFonts[] = {
    {"8x8", 8, &Vga::font8x8},
    {"8x14", 14, &Vga::font8x14},
    {"8x16", 16, &Vga::font8x16},
};

const uint8_t* glyph(const Vga& v, const FontCase& f, int code) { return (v.*f.table)() + code * f.height; }
int setBits(const uint8_t* g, int h) {
  int n = 0;
  for (int r = 0; r < h; ++r) n += __builtin_popcount(g[r]);
  return n;
}

TEST(VgaFonts, StandardGlyphsInEveryFont) {
  Vga v;
  for (const FontCase& f : kFonts) {
    SCOPED_TRACE(f.name);
    for (int code : {int('A'), int('z'), int('0'), int('~'), 1, 26, 27, 127})
      EXPECT_GT(setBits(glyph(v, f, code), f.height), 0) << code;
    EXPECT_EQ(setBits(glyph(v, f, 0), f.height), 0);
    EXPECT_EQ(setBits(glyph(v, f, ' '), f.height), 0);
    // Right and left arrows: different shapes.
    EXPECT_NE(std::memcmp(glyph(v, f, 26), glyph(v, f, 27), f.height), 0);
    EXPECT_NE(std::memcmp(glyph(v, f, 'A'), glyph(v, f, 'B'), f.height), 0);
  }
}

TEST(VgaFonts, EightBySixteenIsCodePage437) {
  Vga v;
  const uint8_t* f = v.font8x16();
  const uint8_t* block = f + 0xDB * 16;
  for (int r = 0; r < 16; ++r) EXPECT_EQ(block[r], 0xFF) << r;
  // Light shade: a sparse pattern whose neighbouring rows differ.
  const uint8_t* shade = f + 0xB0 * 16;
  EXPECT_GT(setBits(shade, 16), 10);
  EXPECT_LT(setBits(shade, 16), 64);
  EXPECT_NE(shade[0], shade[1]);
  // The three shades get darker in turn.
  EXPECT_LT(setBits(f + 0xB0 * 16, 16), setBits(f + 0xB1 * 16, 16));
  EXPECT_LT(setBits(f + 0xB1 * 16, 16), setBits(f + 0xB2 * 16, 16));
  // 0xC9, the double-line top-left corner: the two vertical strokes run
  // to the bottom edge, the horizontal ones to the right edge; nothing
  // reaches the top or the left edge.
  const uint8_t* corner = f + 0xC9 * 16;
  EXPECT_EQ(corner[15], corner[14]);
  EXPECT_GE(__builtin_popcount(corner[15]), 2);
  EXPECT_EQ(corner[15] & 0x81, 0);
  EXPECT_EQ(corner[0], 0);
  int toRight = 0, toLeft = 0;
  for (int r = 0; r < 16; ++r) {
    toRight += corner[r] & 1;
    toLeft += corner[r] >> 7;
  }
  EXPECT_EQ(toRight, 2);
  EXPECT_EQ(toLeft, 0);
  // 0xCD, the double horizontal line: two full-width rows.
  int fullRows = 0;
  for (int r = 0; r < 16; ++r) fullRows += f[0xCD * 16 + r] == 0xFF;
  EXPECT_EQ(fullRows, 2);
}

TEST(VgaFonts, FontAddressesAndRomBounds) {
  Vga v;
  const FarAddress low = v.fontAddress(3);
  EXPECT_EQ(low.segment, 0xF000);
  EXPECT_EQ(low.offset, 0xFA6E);
  struct Case {
    int bh;
    const uint8_t* table;
    size_t size;
  };
  const Case cases[] = {
      {1, v.font8x16(), 4096}, {6, v.font8x16(), 4096},       {2, v.font8x14(), 3584},
      {3, v.font8x8(), 1024},  {4, v.font8x8() + 1024, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bh);
    FarAddress a = v.fontAddress(c.bh);
    EXPECT_EQ(v.rom(a, c.size), c.table);
    EXPECT_EQ(v.rom(a, c.size + 1), nullptr);  // one byte past the table
    FarAddress last{a.segment, uint16_t(a.offset + c.size - 1)};
    EXPECT_EQ(v.rom(last, 1), c.table + c.size - 1);
    // A range that starts before the table is not inside it (even where
    // another table ends right there).
    FarAddress before{a.segment, uint16_t(a.offset - 1)};
    EXPECT_EQ(v.rom(before, 2), nullptr);
  }
  // The same byte by another segment:offset spelling.
  FarAddress g = v.fontAddress(6);
  FarAddress other{uint16_t(g.segment + 1), uint16_t(g.offset + 'A' * 16 - 16)};
  EXPECT_EQ(v.rom(other, 16), v.font8x16() + 'A' * 16);
  EXPECT_EQ(v.rom(FarAddress{0xA000, 0}, 1), nullptr);
  EXPECT_EQ(v.rom(FarAddress{0xFFFF, 0xFFFF}, 4), nullptr);
}

TEST(VgaFonts, MissingPackageGivesBlankFonts) {
  pc::BiosFonts f = pc::LoadBiosFonts("/nonexistent-font-dir");
  EXPECT_FALSE(f.anyFile);
  EXPECT_EQ(f.f8.size(), 2048u);
  EXPECT_EQ(f.f14.size(), 3584u);
  EXPECT_EQ(f.f16.size(), 4096u);
  EXPECT_EQ(setBits(f.f16.data(), 4096), 0);
}

// The program carries the loader's sets over the build machine's font
// files, byte for byte, and the adapter shows those.
TEST(VgaFonts, BuiltInSetsAreTheLoadersOverThePackage) {
  const pc::BiosFonts loaded = pc::LoadBiosFonts(QUIB_FONT_DIR);
  const pc::BiosFonts& built = pc::InstalledBiosFonts();
  EXPECT_EQ(built.f8, loaded.f8);
  EXPECT_EQ(built.f14, loaded.f14);
  EXPECT_EQ(built.f16, loaded.f16);
  EXPECT_EQ(built.missing8, loaded.missing8);
  EXPECT_EQ(built.missing14, loaded.missing14);
  EXPECT_EQ(built.missing16, loaded.missing16);
  EXPECT_EQ(built.anyFile, loaded.anyFile);
  Vga v;
  EXPECT_EQ(std::memcmp(v.font8x16(), built.f16.data(), 4096), 0);
  EXPECT_EQ(std::memcmp(v.font8x8(), built.f8.data(), 2048), 0);
}

// PSF1 of two 2-row glyphs with a Unicode table: glyph 0 is 'B' and, through
// a combining sequence, "e + acute"; glyph 1 is 'A'.
std::vector<uint8_t> smallPsf1() {
  return {0x36, 0x04, 0x02, 2,                                     // magic, mode: has table, 2-byte rows
          0x11, 0x22, 0x33, 0x44,                                  // glyph 0 and 1 bitmaps
          'B',  0,    0xFE, 0xFF, 'e', 0, 0x01, 0x03, 0xFF, 0xFF,  // glyph 0
          'A',  0,    0xFF, 0xFF};
}

TEST(VgaFonts, PsfParserReadsTablesAndRejectsDamage) {
  std::vector<uint8_t> psf = smallPsf1();
  // Mode 02h announces a table but only 256 glyphs; give it 256 of them.
  psf.insert(psf.begin() + 8, size_t(254) * 2, 0);
  pc::PsfFont f;
  ASSERT_TRUE(pc::ParsePsf(psf.data(), psf.size(), f));
  EXPECT_EQ(f.height, 2);
  EXPECT_EQ(f.count, 256);
  EXPECT_EQ(f.glyphFor('B'), 0);
  EXPECT_EQ(f.glyphFor('A'), 1);
  EXPECT_EQ(f.glyphFor('e'), -1);  // only part of a sequence
  EXPECT_EQ(f.glyphs[2], 0x33);
  // Cut anywhere inside the glyphs: refused; cut inside the table: no read
  // past the end.
  for (size_t n = 0; n < psf.size(); ++n) {
    pc::PsfFont g;
    bool ok = pc::ParsePsf(psf.data(), n, g);
    EXPECT_EQ(ok, n >= 4 + 512) << n;
  }
  const uint8_t junk[] = {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0,
                          0xFF, 0xFF, 0xFF, 0x7F, 8, 0, 0, 0, 8,  0, 0, 0, 8, 0, 0, 0};
  pc::PsfFont g;
  EXPECT_FALSE(pc::ParsePsf(junk, sizeof junk, g));  // absurd glyph count
}

TEST(VgaFonts, Psf2ParserReadsUtf8Tables) {
  // Two glyphs of 2 rows, 6 pixels wide; glyph 0 is U+2554 (UTF-8, three
  // bytes) followed by a sequence, glyph 1 is 'x'.
  std::vector<uint8_t> psf = {0x72, 0xB5, 0x4A, 0x86, 0,    0,    0,    0,    32,  0,    0,    0,    1,   0,   0, 0,
                              2,    0,    0,    0,    2,    0,    0,    0,    2,   0,    0,    0,    6,   0,   0, 0,
                              0xFC, 0x84, 0x48, 0x30, 0xE2, 0x95, 0x94, 0xFE, 'a', 0xCC, 0x81, 0xFF, 'x', 0xFF};
  pc::PsfFont f;
  ASSERT_TRUE(pc::ParsePsf(psf.data(), psf.size(), f));
  EXPECT_EQ(f.width, 6);
  EXPECT_EQ(f.glyphFor(0x2554), 0);
  EXPECT_EQ(f.glyphFor('x'), 1);
  EXPECT_EQ(f.glyphFor('a'), -1);
  EXPECT_EQ(f.glyphs[3], 0x30);
  for (size_t n = 0; n < psf.size(); ++n) {
    pc::PsfFont g;
    EXPECT_EQ(pc::ParsePsf(psf.data(), n, g), n >= 36) << n;
  }
  // A truncated multi-byte character at the very end is dropped, not read past.
  std::vector<uint8_t> cut(psf.begin(), psf.begin() + 38);
  pc::PsfFont g;
  ASSERT_TRUE(pc::ParsePsf(cut.data(), cut.size(), g));
  EXPECT_EQ(g.glyphFor(0x2554), -1);
}

TEST(VgaFonts, Cp437Table) {
  EXPECT_EQ(pc::Cp437ToUnicode(1), 0x263Au);
  EXPECT_EQ(pc::Cp437ToUnicode(26), 0x2192u);
  EXPECT_EQ(pc::Cp437ToUnicode(27), 0x2190u);
  EXPECT_EQ(pc::Cp437ToUnicode('A'), uint32_t('A'));
  EXPECT_EQ(pc::Cp437ToUnicode(127), 0x2302u);
  EXPECT_EQ(pc::Cp437ToUnicode(0xC9), 0x2554u);
  EXPECT_EQ(pc::Cp437ToUnicode(0xE1), 0x00DFu);
}

}  // namespace

namespace {

// Every code 1-255 has its glyph in every set: the 8 x 8 and 8 x 14 sets
// too, whose Unicode-tabled sources lack a few of code page 437's symbols
// (9E peseta, A9 reversed not, EC infinity, EF intersection, F0 identical
// to), which a code-page font without a table holds at those codes.
TEST(VgaFonts, EveryCodeHasItsGlyphInEverySet) {
  const pc::BiosFonts& fonts = pc::InstalledBiosFonts();
  EXPECT_EQ(fonts.missing8, 0);
  EXPECT_EQ(fonts.missing14, 0);
  EXPECT_EQ(fonts.missing16, 0);
  Vga v;
  struct Symbol {
    int code;
    int minRowsInked;  // of the 8 x 8 glyph
  } symbols[] = {{0x9E, 7}, {0xA9, 3}, {0xEC, 4}, {0xEF, 6}, {0xF0, 3}};
  for (const FontCase& f : kFonts) {
    SCOPED_TRACE(f.name);
    for (const Symbol& sym : symbols) {
      const uint8_t* g = glyph(v, f, sym.code);
      int rows = 0;
      for (int r = 0; r < f.height; ++r) rows += g[r] != 0;
      EXPECT_GE(rows, sym.minRowsInked) << std::hex << sym.code;
    }
    // "Identical to": three bars, each a full row, with gaps between.
    const uint8_t* same = glyph(v, f, 0xF0);
    int bars = 0;
    for (int r = 0; r < f.height; ++r) bars += __builtin_popcount(same[r]) >= 6 && (r == 0 || same[r - 1] == 0);
    EXPECT_EQ(bars, 3);
    // And they are not one another.
    for (const Symbol& a : symbols)
      for (const Symbol& b : symbols)
        if (a.code < b.code) {
          EXPECT_NE(std::memcmp(glyph(v, f, a.code), glyph(v, f, b.code), f.height), 0) << a.code << " " << b.code;
        }
  }
  // The sets' other codes are unchanged by the fill: 9B (cent) is not the
  // code page font's o-slash.
  const uint8_t* cent = glyph(v, kFonts[0], 0x9B);
  const uint8_t* o = glyph(v, kFonts[0], 'o');
  EXPECT_NE(std::memcmp(cent, o, 8), 0);
}

}  // namespace
