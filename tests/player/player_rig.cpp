/*
 * Sets up a throwaway drive C, runs the player on it and gathers its sound and screen for the
 * tests. The constructor must finish copying and mounting before a run; later runs on one Rig
 * continue the same clock and sound buffer.
 */
#include "player_rig.h"

#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <random>
#include <sstream>

#include "host/png.h"
#include "player/wowii.h"

namespace playertest {

namespace fs = std::filesystem;

fs::path DemoDir() { return fs::path(QUIB_DATA_DIR) / "demo"; }

double ModuleSeconds(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> data((std::istreambuf_iterator<char>(in)), {});
  // Takes libopenmpt's messages, which would otherwise go to std::clog.
  std::ostringstream log;
  openmpt::module mod(data, log);
  return mod.get_duration_seconds();
}

// The player's own samples: the output's coupling would blur where they end.
Rig::Rig() : m(pc::MachineConfig{.acCoupled = false}, &host) {
  // A random suffix keeps test processes running side by side out of each other's folders.
  std::random_device rd;
  dir = fs::temp_directory_path() / ("wowii-test-" + std::to_string(rd()));
  fs::create_directories(dir / "MODS");
  for (const auto& e : fs::directory_iterator(DemoDir())) fs::copy_file(e.path(), dir / "MODS" / e.path().filename());
  m.dos.mount('C', dir.string(), false);
  m.vga.setMode(pc::VideoMode::Text80x25);
  // A frame is two samples, so 100 frames append 200 values. The captured pointer ties the sink to
  // this Rig's address.
  m.mixer.sink = [this](const int16_t* p, size_t frames) { sound.insert(sound.end(), p, p + frames * 2); };
}

Rig::~Rig() {
  // With an error code, a failed removal cannot throw out of the destructor.
  std::error_code ec;
  fs::remove_all(dir, ec);
}

int Rig::run(const std::string& tail) {
  m.dos.commandTail = tail;
  m.dos.stdoutToNul = true;  // as the batch line's ">nul" leaves it
  try {
    return player::WowiiMain(m, tail);
  } catch (const pc::ProgramExit& e) {
    return e.code;
  }
}

void Rig::put(const std::string& name, const std::string& bytes) {
  std::ofstream out(dir / name, std::ios::binary);
  out << bytes;
}

std::string Rig::screenshot(const std::string& name) {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  m.vga.render(px, w, h);
  fs::path out = fs::path(QUIB_DATA_DIR).parent_path().parent_path() / "test-output";
  fs::create_directories(out);
  std::string path = (out / name).string();
  WritePng(path, px, w, h);
  return path;
}

}  // namespace playertest
