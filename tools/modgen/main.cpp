// modgen <folder>: writes the demo modules into the folder.
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "modfile.h"
#include "songs.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: modgen <output folder>\n");
    return 2;
  }
  // A song that breaks the format's limits throws, either while it is built or in WriteMod. The
  // run then ends with 1, and files written before it stay.
  try {
    for (const modgen::DemoFile& f : modgen::DemoSongs()) {
      std::vector<uint8_t> bytes = modgen::WriteMod(f.song);
      std::string path = std::string(argv[1]) + "/" + f.fileName;
      // A failed open is not tested here: it leaves the stream in a failed state, so the check
      // after the write catches it too.
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!out) {
        std::fprintf(stderr, "modgen: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "modgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
