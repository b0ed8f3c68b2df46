#include "pc/font.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace pc {

namespace {

// Code page 437 as a PC shows it: codes 1-31 and 127 are the symbols the
// display adapter draws for them, not control characters.
constexpr uint16_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Files tried for each cell height, best first. The 8 x 16 default console
// font is the VGA set itself and covers every code; the 8 x 8 and 8 x 14
// sets are gathered from a Latin-1 font with the PC symbols (letters,
// digits, codes 1-31), a Cyrillic PC font (box drawing and shades, which
// sit at the same codes as in 437) and a Greek one (the maths letters).
const char* const kFiles16[] = {"default8x16", "Cyr_a8x16", "iso01.f16", "lat1u-16", "iso07.f16", "lat4u-16"};
const char* const kFiles14[] = {"iso01.f14", "Cyr_a8x14", "lat1u-14", "iso07.f14", "lat4u-14"};
const char* const kFiles8[] = {"iso01.f08", "Cyr_a8x8", "lat1u-08", "iso07.f08", "lat4u-08"};

// What none of those has (a few of 437's symbols: the peseta, the reversed
// not, infinity, intersection, identical-to) is taken by its code from a
// font laid out in a PC code page and carrying no Unicode table. Code page
// 865 (Nordic) is 437 but for three codes, which are never taken from it.
struct CodePageFont {
  const char* file;
  uint8_t differs[3];  // the codes at which its code page is not 437's
};
const CodePageFont kByCode16 = {"cp865-8x16", {0x9B, 0x9D, 0xAF}};
const CodePageFont kByCode14 = {"cp865-8x14", {0x9B, 0x9D, 0xAF}};
const CodePageFont kByCode8 = {"cp865-8x8", {0x9B, 0x9D, 0xAF}};

uint32_t le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void addMapping(PsfFont& f, uint32_t ch, int glyph) { f.unicode.emplace_back(ch, glyph); }

void finishTable(PsfFont& f) {
  // Keep the first glyph named for each character.
  std::stable_sort(f.unicode.begin(), f.unicode.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  auto last =
      std::unique(f.unicode.begin(), f.unicode.end(), [](const auto& a, const auto& b) { return a.first == b.first; });
  f.unicode.erase(last, f.unicode.end());
}

bool parsePsf1(const uint8_t* d, size_t n, PsfFont& f) {
  if (n < 4) return false;
  uint8_t mode = d[2];
  int height = d[3];
  int count = (mode & 0x01) ? 512 : 256;
  if (height < 1 || height > 32) return false;
  size_t glyphBytes = size_t(count) * height;
  if (n - 4 < glyphBytes) return false;
  f.width = 8;
  f.height = height;
  f.count = count;
  f.glyphs.assign(d + 4, d + 4 + glyphBytes);
  if (mode & 0x06) {
    // Per glyph: 16-bit characters, FFFEh before combining sequences (not
    // single characters, so skipped), FFFFh at the end.
    size_t p = 4 + glyphBytes;
    for (int g = 0; g < count && p + 2 <= n; ++g) {
      bool inSequence = false;
      while (p + 2 <= n) {
        uint32_t u = le16(d + p);
        p += 2;
        if (u == 0xFFFF) break;
        if (u == 0xFFFE) {
          inSequence = true;
          continue;
        }
        if (!inSequence) addMapping(f, u, g);
      }
    }
  }
  finishTable(f);
  return true;
}

// One UTF-8 character at d[p..end); 0xFFFFFFFF on a malformed one.
uint32_t utf8At(const uint8_t* d, size_t& p, size_t end) {
  uint8_t b = d[p++];
  int extra;
  uint32_t ch;
  if (b < 0x80) return b;
  if ((b & 0xE0) == 0xC0) {
    extra = 1;
    ch = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    ch = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
    ch = b & 0x07;
  } else
    return 0xFFFFFFFF;
  for (int i = 0; i < extra; ++i) {
    if (p >= end || (d[p] & 0xC0) != 0x80) return 0xFFFFFFFF;
    ch = (ch << 6) | (d[p++] & 0x3F);
  }
  return ch;
}

bool parsePsf2(const uint8_t* d, size_t n, PsfFont& f) {
  if (n < 32) return false;
  uint32_t headerSize = le32(d + 8), flags = le32(d + 12), count = le32(d + 16);
  uint32_t bytesPerGlyph = le32(d + 20), height = le32(d + 24), width = le32(d + 28);
  if (width < 1 || width > 8 || height < 1 || height > 32 || bytesPerGlyph != height) return false;
  if (count < 1 || count > 65536 || headerSize < 32 || headerSize > n) return false;
  uint64_t glyphBytes = uint64_t(count) * bytesPerGlyph;
  if (n - headerSize < glyphBytes) return false;
  f.width = int(width);
  f.height = int(height);
  f.count = int(count);
  f.glyphs.assign(d + headerSize, d + headerSize + glyphBytes);
  if (flags & 1) {
    // Per glyph: UTF-8 characters, FEh before sequences, FFh at the end.
    size_t p = headerSize + size_t(glyphBytes);
    for (uint32_t g = 0; g < count && p < n; ++g) {
      bool inSequence = false;
      while (p < n) {
        uint8_t b = d[p];
        if (b == 0xFF) {
          ++p;
          break;
        }
        if (b == 0xFE) {
          ++p;
          inSequence = true;
          continue;
        }
        uint32_t ch = utf8At(d, p, n);
        if (ch != 0xFFFFFFFF && !inSequence) addMapping(f, ch, int(g));
      }
    }
  }
  finishTable(f);
  return true;
}

// Fills `out` (256 glyphs of `height` rows) from the listed files, each code
// from the first file that has its character, then what is still missing
// from the code-page font by its code. Returns the codes not found.
int buildSet(const std::string& dir, const char* const* files, size_t nfiles, const CodePageFont& byCode, int height,
             std::vector<uint8_t>& out, bool& anyFile) {
  out.assign(size_t(256) * height, 0);
  bool found[256] = {};
  found[0] = true;  // code 0 is blank on every PC
  for (size_t i = 0; i < nfiles; ++i) {
    std::vector<uint8_t> bytes;
    if (!ReadMaybeGzip(dir + "/" + files[i] + ".psf.gz", bytes)) continue;
    PsfFont font;
    if (!ParsePsf(bytes.data(), bytes.size(), font) || font.height != height) continue;
    anyFile = true;
    for (int c = 1; c < 256; ++c) {
      if (found[c]) continue;
      int g = font.glyphFor(kCp437[c]);
      if (g < 0) continue;
      std::memcpy(&out[size_t(c) * height], &font.glyphs[size_t(g) * height], height);
      found[c] = true;
    }
  }
  std::vector<uint8_t> bytes;
  PsfFont font;
  if (ReadMaybeGzip(dir + "/" + byCode.file + ".psf.gz", bytes) && ParsePsf(bytes.data(), bytes.size(), font) &&
      font.height == height && font.count >= 256) {
    anyFile = true;
    for (int c = 1; c < 256; ++c) {
      if (found[c] || std::count(std::begin(byCode.differs), std::end(byCode.differs), c)) continue;
      std::memcpy(&out[size_t(c) * height], &font.glyphs[size_t(c) * height], height);
      found[c] = true;
    }
  }
  return int(std::count(std::begin(found), std::end(found), false));
}

}  // namespace

uint32_t Cp437ToUnicode(uint8_t code) { return kCp437[code]; }

int PsfFont::glyphFor(uint32_t ch) const {
  auto it = std::lower_bound(unicode.begin(), unicode.end(), ch, [](const auto& e, uint32_t c) { return e.first < c; });
  if (it == unicode.end() || it->first != ch || it->second >= count) return -1;
  return it->second;
}

bool ParsePsf(const uint8_t* data, size_t size, PsfFont& out) {
  out = PsfFont{};
  if (size >= 2 && data[0] == 0x36 && data[1] == 0x04) return parsePsf1(data, size, out);
  if (size >= 4 && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A && data[3] == 0x86)
    return parsePsf2(data, size, out);
  return false;
}

bool ReadMaybeGzip(const std::string& path, std::vector<uint8_t>& out, size_t limit) {
  out.clear();
  // gzread passes a file that is not compressed through unchanged.
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[16384];
  bool ok = true;
  for (;;) {
    int got = gzread(f, buf, sizeof buf);
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    if (out.size() + size_t(got) > limit) {
      ok = false;
      break;
    }
    out.insert(out.end(), buf, buf + got);
  }
  gzclose(f);
  if (!ok) out.clear();
  return ok;
}

BiosFonts LoadBiosFonts(const std::string& dir) {
  BiosFonts fonts;
  fonts.missing8 = buildSet(dir, kFiles8, std::size(kFiles8), kByCode8, 8, fonts.f8, fonts.anyFile);
  fonts.missing14 = buildSet(dir, kFiles14, std::size(kFiles14), kByCode14, 14, fonts.f14, fonts.anyFile);
  fonts.missing16 = buildSet(dir, kFiles16, std::size(kFiles16), kByCode16, 16, fonts.f16, fonts.anyFile);
  return fonts;
}

}  // namespace pc
