// The character sets the program carries; the data itself is generated at
// build time (BuiltinBiosFonts, tools/fontgen).
#include <cstdio>

#include "pc/font.h"

namespace pc {

const BiosFonts& InstalledBiosFonts() {
  // Read-only once built: every adapter in the process shares the same ROM.
  static const BiosFonts fonts = [] {
    BiosFonts f = BuiltinBiosFonts();
    if (!f.anyFile)
      std::fprintf(stderr,
                   "quib: built without the console fonts (install the console-data package and build again); "
                   "text will be blank\n");
    return f;
  }();
  return fonts;
}

}  // namespace pc
