// A headless machine for running WOWII: drive C on a temporary folder with
// the demo modules in C:\MODS, keys typed at chosen emulated times, the
// mixer's output collected, and the text screen looked at while it plays.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "support/timed_host.h"

namespace playertest {

struct Rig {
  std::filesystem::path dir;
  // Keys at emulated times (host.key), and host.watch to look at the screen
  // at every poll; the session never ends by itself.
  testsupport::TimedHost host;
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
