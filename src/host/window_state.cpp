#include "host/window_state.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/host_path.h"
#include "host/host_os.h"

namespace host {

namespace {

// The first line names what the file is, so that another format later (or
// another program's file) is never read as this one.
const char kHeading[] = "quib window 1";

// Sizes the window cannot have (its minimum is 320 x 240) are not a state
// that was kept. (Whether a place is on a display is the window's to see.)
constexpr int kMinW = 320, kMinH = 240, kMaxSide = 1 << 15;

}  // namespace

bool LoadWindowState(const std::string& file, WindowState& state) {
  std::ifstream in(common::HostPath(file));
  std::string heading, rest;
  if (!std::getline(in, heading) || heading != kHeading) return false;
  WindowState s;
  int fullscreen = 0;
  if (!(in >> s.x >> s.y >> s.w >> s.h >> fullscreen) || (in >> rest)) return false;
  if (s.w < kMinW || s.h < kMinH || s.w > kMaxSide || s.h > kMaxSide || fullscreen < 0 || fullscreen > 1) return false;
  s.fullscreen = fullscreen == 1;
  state = s;
  return true;
}

bool SaveWindowState(const std::string& file, const WindowState& state) {
  std::error_code ec;
  const std::filesystem::path path = common::HostPath(file);
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // Two sessions may close at once: each writes a file of its own.
  const std::string temp = file + ".new" + std::to_string(os::ProcessId());
  {
    std::ofstream out(common::HostPath(temp), std::ios::trunc);
    out << kHeading << "\n"
        << state.x << " " << state.y << " " << state.w << " " << state.h << " " << (state.fullscreen ? 1 : 0) << "\n";
    out.flush();
    if (!out) {
      std::filesystem::remove(common::HostPath(temp), ec);
      return false;
    }
  }
  if (!os::RenameReplacing(temp, file)) {
    std::filesystem::remove(common::HostPath(temp), ec);
    return false;
  }
  return true;
}

}  // namespace host
