// icongen FONT_DIR OUT_DIR: the program's icon as OUT_DIR/<size>x<size>/
// apps/quib.png at every size of the icon theme, drawn from the letter of
// the 8 x 16 console font the program itself uses.
#include <cstdio>
#include <filesystem>
#include <string>

#include "host/icon_art.h"
#include "host/png.h"
#include "pc/font.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: icongen FONT_DIR OUT_DIR\n");
    return 2;
  }
  const pc::BiosFonts fonts = pc::LoadBiosFonts(argv[1]);
  if (!fonts.anyFile) std::fprintf(stderr, "icongen: no console fonts in %s; the icon has no letter\n", argv[1]);
  const uint8_t* glyph = &fonts.f16[size_t(uint8_t(host::kIconLetter)) * 16];
  for (int size : host::kIconSizes) {
    const std::string s = std::to_string(size);
    const std::filesystem::path dir = std::filesystem::path(argv[2]) / (s + "x" + s) / "apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string file = (dir / "quib.png").string();
    if (!WritePng(file, host::IconPixels(size, glyph), size, size)) {
      std::fprintf(stderr, "icongen: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
