// fontgen DIR OUT.cpp: the video BIOS character sets, loaded from the console
// fonts in DIR by the machine's own loader, written out as a C++ source that
// defines pc::BuiltinBiosFonts. The program then carries its glyphs and
// needs no font files to run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/font.h"

namespace {

void WriteArray(std::ostringstream& out, const char* name, const std::vector<uint8_t>& bytes) {
  out << "const uint8_t " << name << "[" << bytes.size() << "] = {";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) out << "\n   ";
    char hex[8];
    std::snprintf(hex, sizeof hex, " 0x%02X,", bytes[i]);
    out << hex;
  }
  out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fontgen FONT_DIR OUT.cpp\n");
    return 2;
  }
  const std::string dir = argv[1];
  pc::BiosFonts f = pc::LoadBiosFonts(dir);
  if (!f.anyFile) std::fprintf(stderr, "fontgen: no console fonts in %s; the built-in glyphs will be blank\n", argv[1]);
  std::ostringstream out;
  out << "// The video BIOS character sets, made by fontgen from the console fonts in\n"
      << "// " << dir << " when the program was built.\n"
      << "#include \"pc/font.h\"\n\nnamespace pc {\n\nnamespace {\n\n";
  WriteArray(out, "kFont8", f.f8);
  WriteArray(out, "kFont14", f.f14);
  WriteArray(out, "kFont16", f.f16);
  out << "\n}  // namespace\n\n"
      << "BiosFonts BuiltinBiosFonts() {\n"
      << "  BiosFonts f;\n"
      << "  f.f8.assign(kFont8, kFont8 + sizeof kFont8);\n"
      << "  f.f14.assign(kFont14, kFont14 + sizeof kFont14);\n"
      << "  f.f16.assign(kFont16, kFont16 + sizeof kFont16);\n"
      << "  f.missing8 = " << f.missing8 << ";\n"
      << "  f.missing14 = " << f.missing14 << ";\n"
      << "  f.missing16 = " << f.missing16 << ";\n"
      << "  f.anyFile = " << (f.anyFile ? "true" : "false") << ";\n"
      << "  return f;\n"
      << "}\n\n}  // namespace pc\n";
  // Written whole, then renamed: an interrupted build never leaves half a file.
  const std::string tmp = std::string(argv[2]) + ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary);
    o << out.str();
    if (!o) {
      std::fprintf(stderr, "fontgen: cannot write %s\n", tmp.c_str());
      return 1;
    }
  }
  // std::filesystem's rename replaces a file already there on Windows too
  // (std::rename refuses there: the second build of the fonts failed).
  std::error_code ec;
  std::filesystem::rename(tmp, argv[2], ec);
  if (ec) {
    std::fprintf(stderr, "fontgen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
