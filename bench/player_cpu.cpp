// How much host CPU WOWII takes per second of music it plays, headless:
// mixing with libopenmpt, the rate conversion, the filter, the analyser and
// the screen redrawn 25 times a second. Prints one line per demo module.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "pc/machine.h"
#include "player/wowii.h"

namespace fs = std::filesystem;

int main() {
  fs::path demo = fs::path(QUIB_DATA_DIR) / "demo";
  const char* options[] = {" /H:22000 /I:7 /B:31000 /PRO", " /H:44100 /I:7 /B:31000 /PRO /FLT /S",
                           " /H:8000 /I:7 /B:4000 /SB"};
  std::printf("%-34s %-40s %10s %10s %8s\n", "module", "options", "music s", "cpu ms", "x real");
  for (const auto& e : fs::directory_iterator(demo)) {
    for (const char* opt : options) {
      pc::Machine m(pc::MachineConfig{}, nullptr);
      m.dos.mount('C', demo.string(), true);
      std::string dosName;
      // The DOS name of the host file (long names have an alias).
      pc::FindBuffer dta;
      for (uint16_t r = m.dos.findFirst("C:\\*.MOD", 0, dta); r == 0; r = m.dos.findNext(dta)) {
        auto host = m.dos.hostPath("C:\\" + dta.name());
        if (host && fs::path(*host).filename() == e.path().filename()) dosName = dta.name();
      }
      if (dosName.empty()) continue;
      auto t0 = std::chrono::steady_clock::now();
      player::WowiiMain(m, "C:\\" + dosName + opt);
      double cpu = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      double music = m.clock.now() / 1e6;
      std::printf("%-34s %-40s %10.1f %10.1f %8.0f\n", e.path().filename().string().c_str(), opt, music, cpu,
                  music * 1000 / cpu);
    }
  }
  return 0;
}
