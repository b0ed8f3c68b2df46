// The video BIOS character sets, built from the console fonts of the
// console-data package.
//
// A real VGA carries its 8 x 8, 8 x 14 and 8 x 16 glyphs in ROM, in code page
// 437 order. We have no ROM image of our own, so when the program is built
// the glyphs are taken from the PSF console fonts (gzip-compressed PSF1 or
// PSF2 files) and compiled in: each code page 437 code is translated to its
// Unicode character and looked up in the font's Unicode table, trying a short
// list of files of the right cell height in turn, and what they all lack is
// taken by its code from a font laid out in a code page that agrees with 437
// there. A glyph no file has stays blank; a build without the package has
// every glyph blank, and the program says so once on standard error.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pc {

// The Unicode character shown for a code page 437 code on a PC screen,
// including the symbols of codes 1-31 and 127 (U+0000 for code 0).
uint32_t Cp437ToUnicode(uint8_t code);

// One parsed PSF font: glyphs of one byte per row (width at most 8).
struct PsfFont {
  int width = 0, height = 0, count = 0;
  std::vector<uint8_t> glyphs;  // count * height bytes
  // Unicode character -> glyph index, first mapping of each character
  // kept, sorted by character.
  std::vector<std::pair<uint32_t, int>> unicode;
  // The glyph index for a character, or -1.
  int glyphFor(uint32_t ch) const;
};

// Parses PSF1 or PSF2 data (already inflated). False for anything that is
// not a well-formed PSF font of width 1-8; no read ever leaves `data`.
bool ParsePsf(const uint8_t* data, size_t size, PsfFont& out);

// Reads a whole file, inflating it when it is gzip-compressed. At most
// `limit` bytes; false when the file cannot be read or is larger.
bool ReadMaybeGzip(const std::string& path, std::vector<uint8_t>& out, size_t limit = 1 << 20);

struct BiosFonts {
  std::vector<uint8_t> f8, f14, f16;  // 256 glyphs each: 2048, 3584, 4096 bytes
  // Codes 1-255 whose character no file had (their glyphs are blank).
  int missing8 = 255, missing14 = 255, missing16 = 255;
  bool anyFile = false;  // at least one font file was read
};

// Builds the three sets from the PSF files in `dir`. Never fails: what
// cannot be found stays blank.
BiosFonts LoadBiosFonts(const std::string& dir);

// The sets built into the program: LoadBiosFonts run over the package's
// files when the program was built (tools/fontgen), so running needs no
// font files.
BiosFonts BuiltinBiosFonts();

// The built-in sets, made once per process (they never change), with one
// warning on standard error when the build found no font file.
const BiosFonts& InstalledBiosFonts();

}  // namespace pc
