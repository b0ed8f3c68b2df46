// libFuzzer target for QUIB.CFG: whatever bytes the file holds, loading it
// gives seven values, saving them writes a file, and loading that file gives
// the same seven values back, byte for byte (commas, quotes, blanks and all).
// Saving the values read back again writes the very same file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/state.h"
#include "fuzz_support.h"
#include "settings/config.h"

namespace {

std::vector<std::string> Values(const quib::Settings& t) {
  return {t.modPath, t.frequency, t.interrupt, t.dmaBuffer, t.sbType, t.sbProFilter, t.spectrumAnalyzer};
}

std::string Show(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& x : v) {
    out += '[';
    for (unsigned char c : x) {
      if (c >= 32 && c < 127) {
        out += static_cast<char>(c);
      } else {
        static const char hex[] = "0123456789ABCDEF";
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    out += "] ";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = fuzz::ScratchDir("cfg");
  fuzz::EmptyFolder(root);
  std::filesystem::create_directories(root + "/QUIB");
  fuzz::WriteHostFile(root + "/QUIB/QUIB.CFG", std::string(reinterpret_cast<const char*>(data), size));

  pc::Machine m(pc::MachineConfig{}, nullptr);
  m.dos.mount('C', root, false);
  quib::State s(m, "");
  const char kFile[] = "C:\\QUIB\\QUIB.CFG";

  s.settings.modPath = "C:\\";
  quib::LoadSettings(s, kFile);
  const std::vector<std::string> first = Values(s.settings);
  quib::BuildPlayerOptions(s);

  FUZZ_CHECK(quib::SaveSettings(s, kFile), "the file could not be written");
  const std::string written = fuzz::ReadHostFile(root + "/QUIB/QUIB.CFG");
  FUZZ_CHECK(written == quib::SettingsFileText(s.settings), "the file holds other bytes than the writer's text");

  s.settings = quib::Settings{};
  s.settings.modPath = "unchanged";
  quib::LoadSettings(s, kFile);
  const std::vector<std::string> second = Values(s.settings);
  FUZZ_CHECK(first == second, "read " + Show(first) + "\n  back " + Show(second));

  FUZZ_CHECK(quib::SaveSettings(s, kFile), "the second save failed");
  FUZZ_CHECK(fuzz::ReadHostFile(root + "/QUIB/QUIB.CFG") == written, "a second save wrote other bytes");
  return 0;
}
