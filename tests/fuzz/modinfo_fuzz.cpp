// libFuzzer target for the MOD header reader: a file of any bytes and any
// length (or a folder, or nothing, where the catalogue says a module is)
// gives the title, the 31 sample names, the slot count and the song length
// of the bytes it holds, zeros for what it does not hold, and its title in
// the title field.
//
// The first input byte picks the case: 0-249 a file of the other bytes,
// 250-252 a folder of that name, 253-255 a name that has no file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "catalogue/modinfo.h"
#include "flow/state.h"
#include "fuzz_support.h"
#include "toolkit/buttons.h"
#include "toolkit/display.h"
#include "toolkit/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string& root = fuzz::ScratchDir("modinfo");
  std::filesystem::create_directories(root + "/MODS");
  const std::string host = root + "/MODS/SONG.MOD";
  if (mode < 250) {
    fuzz::WriteHostFile(host, bytes);
  } else if (mode < 253) {
    std::filesystem::create_directories(host);
  }

  pc::Machine m(pc::MachineConfig{}, nullptr);
  m.dos.mount('C', root, false);
  quib::State s(m, "");
  quib::SetGraphicsMode(s);
  quib::GetRomFonts(s, s.fontRefs);
  quib::FillHitRects(s);
  s.settings.modPath = "C:\\MODS\\";
  s.modList = {"", "SONG"};
  s.fileCount = 1;

  // Values left by a file read before must all be replaced.
  s.modTitle[1] = "stale title";
  for (auto& n : s.instrumentNames) n = "stale";
  s.patternCount = 999;

  FUZZ_CHECK(quib::ReadModInfo(s, 1), "index 1 of 1 is beyond the list");

  // What the reader must have made of the bytes.
  const std::string file = mode < 250 ? bytes : std::string();
  auto at = [&](size_t offset, size_t n) {
    std::string b(n, '\0');
    for (size_t i = 0; i < n && offset + i < file.size(); ++i) b[i] = file[offset + i];
    return b;
  };
  FUZZ_CHECK(s.modTitle[1] == at(0, 20), "title");
  for (int k = 1; k <= 31; ++k)
    FUZZ_CHECK(s.instrumentNames[k] == at(20 + 30 * (k - 1), 22), "sample name " + std::to_string(k));
  const char tag = at(1080, 1)[0];
  const int slots = (tag == 'M' || tag == 'F') ? 31 : 15;
  FUZZ_CHECK(s.instrumentCount == slots, "slot count");
  FUZZ_CHECK(s.patternCount == static_cast<uint8_t>(at(slots == 31 ? 950 : 470, 1)[0]), "song length");
  if (mode < 250) FUZZ_CHECK(s.modFileSize == static_cast<int32_t>(file.size()), "file size");

  // Indexes outside the list are refused.
  for (int index : {0, 2, -1}) {
    FUZZ_CHECK(!quib::ReadModInfo(s, index), "index " + std::to_string(index) + " read");
  }
  return 0;
}
