// A headless machine for running WOWII: drive C on a temporary folder with
// the demo modules in C:\MODS, keys typed at chosen emulated times, the
// mixer's output collected, and the text screen looked at while it plays.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace playertest {

class RigHost : public pc::Host {
 public:
  // Keys to store in the BIOS buffer at emulated times (µs).
  std::multimap<uint64_t, pc::Key> keys;
  // Called at every pump, with the machine (to look at the screen).
  std::function<void(pc::Machine&)> watch;

  bool pump(pc::Machine& m) override {
    uint64_t now = m.clock.now();
    while (!keys.empty() && keys.begin()->first <= now) {
      m.bios.storeKey(keys.begin()->second);
      keys.erase(keys.begin());
    }
    if (watch) watch(m);
    return true;
  }
  uint64_t nextDue() const override { return keys.empty() ? UINT64_MAX : keys.begin()->first; }
};

struct Rig {
  std::filesystem::path dir;
  RigHost host;
  pc::Machine m;
  std::vector<int16_t> sound;  // every mixed frame, interleaved L R

  Rig();
  ~Rig();
  // Runs WOWII with the tail; its exit code.
  int run(const std::string& tail);
  // Writes a file into the drive.
  void put(const std::string& name, const std::string& bytes);
  // Emulated seconds since power-on.
  double seconds() const { return m.clock.now() / 1e6; }
  // Saves the screen as a PNG in the build's test output folder.
  std::string screenshot(const std::string& name);
};

// The demo modules' folder of this build.
std::filesystem::path DemoDir();
// libopenmpt's length of a module file, in seconds.
double ModuleSeconds(const std::filesystem::path& file);

}  // namespace playertest
