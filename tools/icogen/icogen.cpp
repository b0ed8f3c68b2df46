// icogen FONT_DIR OUT.ico: the program's icon as a Windows icon file, for
// the Windows build's program and installer: the same picture as the icon
// theme's (tools/icongen), at the sizes Windows shows (the Start menu, the
// desktop, Explorer's large view).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/icon_art.h"
#include "pc/font.h"

namespace {

constexpr int kSizes[] = {16, 32, 48, 256};

void put16(std::string& out, uint32_t v) {
  out += char(v & 0xFF);
  out += char(v >> 8 & 0xFF);
}

void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// One image of the file: a 32-bit bitmap (bottom row first, blue first),
// then the transparency mask every icon bitmap carries, all clear (the
// icon is opaque; the alpha bytes say so too).
std::string Bitmap(const std::vector<uint32_t>& rgb, int size) {
  std::string out;
  put32(out, 40);
  put32(out, uint32_t(size));
  put32(out, uint32_t(size) * 2);  // the colours and the mask
  put16(out, 1);
  put16(out, 32);
  for (int i = 0; i < 6; ++i) put32(out, 0);
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) put32(out, 0xFF000000u | rgb[size_t(y) * size + x]);
  const int maskRowBytes = (size + 31) / 32 * 4;
  out.append(size_t(maskRowBytes) * size, '\0');
  return out;
}

std::string IconFile(const uint8_t* glyph) {
  std::vector<std::string> images;
  for (int size : kSizes) images.push_back(Bitmap(host::IconPixels(size, glyph), size));
  std::string out;
  put16(out, 0);
  put16(out, 1);  // an icon, not a cursor
  put16(out, uint32_t(images.size()));
  uint32_t offset = 6 + 16 * uint32_t(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const int size = kSizes[i];
    out += char(size >= 256 ? 0 : size);  // 0 stands for 256
    out += char(size >= 256 ? 0 : size);
    out += '\0';  // no palette
    out += '\0';
    put16(out, 1);
    put16(out, 32);
    put32(out, uint32_t(images[i].size()));
    put32(out, offset);
    offset += uint32_t(images[i].size());
  }
  for (const std::string& image : images) out += image;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: icogen FONT_DIR OUT.ico\n");
    return 2;
  }
  const pc::BiosFonts fonts = pc::LoadBiosFonts(argv[1]);
  if (!fonts.anyFile) std::fprintf(stderr, "icogen: no console fonts in %s; the icon has no letter\n", argv[1]);
  const uint8_t* glyph = &fonts.f16[size_t(uint8_t(host::kIconLetter)) * 16];
  const std::string bytes = IconFile(glyph);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "icogen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
