#include "host/screenshot_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/host_path.h"
#include "host/host_os.h"

namespace host {

namespace {

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(common::HostPath(path), ec);
}

// The pictures folder of the desktop's user-dirs.dirs: a line
// XDG_PICTURES_DIR="$HOME/Pictures" or "/an/absolute/path"; empty if none.
std::string FromUserDirs(const std::string& file, const std::string& home) {
  std::ifstream in(common::HostPath(file));
  std::string line;
  const std::string key = "XDG_PICTURES_DIR=\"";
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    const size_t end = value.rfind('"');
    if (end == std::string::npos) return "";
    value.resize(end);
    if (value.compare(0, 5, "$HOME") == 0) return home.empty() ? "" : home + value.substr(5);
    return value.empty() || value[0] != '/' ? "" : value;
  }
  return "";
}

}  // namespace

std::string PicturesDir(const char* xdgPictures, const char* home, const char* configHome) {
  if (xdgPictures && IsFolder(xdgPictures)) return xdgPictures;
  const std::string h = home ? home : "";
  const std::string config = configHome && *configHome ? configHome : h.empty() ? "" : h + "/.config";
  if (!config.empty()) {
    const std::string named = FromUserDirs(config + "/user-dirs.dirs", h);
    if (IsFolder(named)) return named;
  }
  if (home && *home && IsFolder(std::string(home) + "/Pictures")) return std::string(home) + "/Pictures";
  // The home folder, never the current one (under `make run` that was the
  // source tree); without $HOME, the account's.
  if (home && *home) return home;
  return os::AccountHome();
}

bool ReserveShotFile(const std::string& dir, std::time_t when, std::string& path, std::string& error) {
  std::tm t{};
  os::LocalTime(when, t);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
  // Made new: a name another session took a moment ago is never reused.
  for (int n = 1; n < 10000; ++n) {
    const std::string name = dir + "/quib-" + stamp + "-" + std::to_string(n) + ".png";
    if (os::CreateNewFile(name)) {
      path = name;
      return true;
    }
    if (errno != EEXIST) {
      error = std::strerror(errno);
      return false;
    }
  }
  error = "every name is taken";
  return false;
}

}  // namespace host
